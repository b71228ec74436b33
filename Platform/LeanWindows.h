#pragma once
// Windows: <windows.h> as the platform layer's own sources include it,
// without its rarely used parts and without the min and max macros, which
// would break std::min, std::max and numeric_limits<T>::max().

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
