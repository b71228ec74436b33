#pragma once
// Test support: a fresh temporary folder for one test, removed with all it
// holds when the object goes (permissions that a test took away are given
// back first, so the removal cannot be refused). Paths in and out are UTF-8,
// as the library's are, on Windows too, where the folder's own writes and its
// removal take the long-path form, so that no depth is out of reach.

#include "TestSupport/TestPlatform.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TestFolder {
public:
    TestFolder()
    {
        std::random_device random;
        for (;;) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("orrisgate-test-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                root = std::filesystem::canonical(candidate);
                return;
            }
        }
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder() { removeTestTree(root.u8string()); }

    // The folder's absolute path, links resolved.
    std::string path() const { return root.u8string(); }
    // The absolute path of `relative` inside the folder.
    std::string operator/(const std::string& relative) const
    {
        return (root / std::filesystem::u8path(relative)).make_preferred().u8string();
    }

    // Writes `content` to `relative` in binary, making the directories it needs.
    void write(const std::string& relative, const std::string& content = "") const
    {
        const auto file = reach(root / std::filesystem::u8path(relative));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    void makeDirectory(const std::string& relative) const
    {
        std::filesystem::create_directories(reach(root / std::filesystem::u8path(relative)));
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(reach(root / std::filesystem::u8path(relative)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    // `path` (absolute) as the system reaches it at any depth.
    static std::filesystem::path reach(std::filesystem::path path)
    {
#ifdef _WIN32
        return std::filesystem::path(L"\\\\?\\" + path.make_preferred().lexically_normal().native());
#else
        return path;
#endif
    }

    std::filesystem::path root;
};
