#pragma once
// The find record of the Windows layer; included by Platform/FileApi.h only.
// A plain value, filled completely by each find call. The name is UTF-8:
// a name of up to 259 UTF-16 units takes at most three bytes per unit.

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[3 * MAX_PATH];
};
