#pragma once
// How the file API hands a string back through a caller's buffer.

#include "Platform/FileApi.h"

#include <string>

// Writes `text` with its terminator when it fits: returns its length; else
// writes nothing and returns the size needed, terminator included.
DWORD deliverText(const std::string& text, DWORD nBufferLength, LPSTR lpBuffer);
