#pragma once
// Conversion between the library's 8-bit strings and the 16-bit units of the
// Windows wide API.
//
// The library's strings are UTF-8. Windows names are sequences of 16-bit
// units that need not be valid UTF-16: a lone surrogate is a legal name
// there. Such a unit is carried as the three-byte form of its code point
// (WTF-8), so every name the system gives converts back to the same units.
// Bytes that are not UTF-8 (nor such a surrogate form) become U+FFFD each,
// so converting never fails. Pure functions; any thread.

#include <string>

std::u16string wtf8ToUtf16(const std::string& text);
std::string utf16ToWtf8(const char16_t* units, std::size_t count);
inline std::string utf16ToWtf8(const std::u16string& units)
{
    return utf16ToWtf8(units.data(), units.size());
}
