#include "TNoLayout.h"
