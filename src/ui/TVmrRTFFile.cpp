#include "TVmrRTFFile.h"
