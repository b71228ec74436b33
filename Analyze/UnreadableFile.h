#pragma once
// Test support: a file that a directory listing shows but that cannot be
// opened for reading while this object lives (on POSIX a link to nothing,
// which no permission lets anyone open, root included; on Windows a file
// held open with no sharing).

#include <string>

class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& path);
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;
    ~UnreadableFile();

private:
    void* handle = nullptr;
};
