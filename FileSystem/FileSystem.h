#pragma once
// The file-system library: paths (Path), directory listings and operations
// (Directory, DirectorySearch), entry snapshots (FileInfo), and text and
// binary files (File, Block). Built on the file API of Platform/FileApi.h.

#include "FileSystem/Directory.h"
#include "FileSystem/File.h"
#include "FileSystem/FileInfo.h"
#include "FileSystem/Path.h"
