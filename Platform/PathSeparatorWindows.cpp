// Windows: paths are joined with the backslash, the form full paths take there.
#include "Platform/PathSeparator.h"

const char pathSeparator[] = "\\";
