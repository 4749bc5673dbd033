// A shared library that loads but has no converter function.
extern "C" __attribute__((visibility("default"))) int notwpconv()
{
    return 0;
}
