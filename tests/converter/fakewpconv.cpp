// A stand-in for the external converter: appends its seven arguments, one a line, to the
// file named by FAKE_WPCONV_LOG and returns the number in FAKE_WPCONV_RESULT (default 0).
// Built as a shared library for the tests only.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

extern "C" __attribute__((visibility("default"))) int wpconv(const char* sourceFormat, const char* sourceFile,
    const char* targetFormat, const char* targetFile, const char* reserved1, const char* tempFolder,
    const char* reserved2)
{
    if (const char* log = std::getenv("FAKE_WPCONV_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            for (const char* argument :
                {sourceFormat, sourceFile, targetFormat, targetFile, reserved1, tempFolder, reserved2})
                std::fprintf(file, "%s\n", argument);
            std::fclose(file);
        }
    }
    const char* result = std::getenv("FAKE_WPCONV_RESULT");
    return result ? std::atoi(result) : 0;
}
