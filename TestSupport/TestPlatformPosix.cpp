// Test support, POSIX: no Wine here.
#include "TestSupport/TestPlatform.h"

#include <cstdlib>
#include <filesystem>

bool runningUnderWine()
{
    return false;
}

std::string linuxPathOf(const std::string&)
{
    return {};
}

bool setSystemAttributes(const std::string&, std::uint32_t)
{
    return false;
}

bool makeDirectoryLink(const std::string& target, const std::string& link)
{
    std::error_code error;
    // The target is stored in the link as given, so a relative one counts from the link's own
    // folder and need not exist yet. A failure, such as a name already taken, lands in `error` and
    // yields false.
    std::filesystem::create_directory_symlink(target, link, error);
    return !error && std::filesystem::is_symlink(link, error);
}

bool makeEntryNamed(const std::string&, const std::u16string&, bool)
{
    return false;
}

// Directories must be open to the removal; remove_all never follows a link.
void removeTestTree(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The walk yields a folder before it enters it, so the rights added in the body are in place
    // when the increment opens that folder. Links are skipped because fs::permissions would follow
    // them and change their target.
    for (fs::recursive_directory_iterator it(path, ignored), end; it != end; it.increment(ignored))
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), it->is_directory(ignored) ? fs::perms::owner_all : fs::perms::owner_write,
                            fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

void setEnvironment(const std::string& name, const char* value)
{
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}
