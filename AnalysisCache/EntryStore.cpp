#include "AnalysisCache/EntryStore.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

namespace AnalysisCache {

namespace fs = std::filesystem;

namespace {

constexpr const char* entrySuffix = ".entry";
constexpr const char* temporarySuffix = ".tmp";

// The size is compared first because the subtraction would wrap around for a string shorter than
// the ending.
bool endsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// random_device may throw where no source of randomness exists; `t` then stays 0 and the clock and
// thread id alone make the token.
std::uint64_t processToken()
{
    std::uint64_t t = 0;
    try {
        std::random_device device;
        t = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
    }
    KeyHasher h;
    h.add(t).add(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    h.add(static_cast<std::uint64_t>(std::hash<std::thread::id>()(std::this_thread::get_id())));
    return h.digest().low;
}

} // namespace

EntryStore::EntryStore(std::string folder, std::uint64_t maxBytes)
    : dir(std::move(folder)), maxBytes(maxBytes), token(processToken())
{
    std::error_code e;
    // The result of creating is not judged by itself: what counts is that the folder is there
    // afterwards, whoever made it.
    fs::create_directories(fs::u8path(dir), e);
    if (!fs::is_directory(fs::u8path(dir), e))
        fail("cannot make the folder" + (e ? ": " + e.message() : std::string()));
}

// In one of 256 subfolders, by the name's first two digits: workers that
// write at once seldom wait on one folder's lock.
std::string EntryStore::pathOf(const Digest& key, EntryKind kind) const
{
    const std::string name = hexText(key);
    const char* prefix = kind == EntryKind::Tree ? "tree-" : kind == EntryKind::Stamps ? "stamps-" : "";
    const std::string file = prefix + name + entrySuffix;
    return (fs::u8path(dir) / fs::u8path(name.substr(0, 2)) / fs::u8path(file)).u8string();
}

std::optional<std::string> EntryStore::read(const Digest& key, EntryKind kind) const
{
    std::ifstream in(fs::u8path(pathOf(key, kind)), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(&bytes[0], size);
    if (in.gcount() != size)
        return std::nullopt;
    return bytes;
}

void EntryStore::write(const Digest& key, const std::string& bytes, EntryKind kind)
{
    if (!writable.load())
        return;
    const std::string final = pathOf(key, kind);
    const std::string temporary =
        final + "." + std::to_string(token) + "-" + std::to_string(written.fetch_add(1)) + temporarySuffix;
    {
        std::ofstream out(fs::u8path(temporary), std::ios::binary | std::ios::trunc);
        if (!out) { // the subfolder's first entry
            std::error_code made;
            fs::create_directories(fs::u8path(temporary).parent_path(), made);
            out.clear();
            out.open(fs::u8path(temporary), std::ios::binary | std::ios::trunc);
        }
        if (out)
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (out)
            out.close();
        if (!out) {
            std::error_code e;
            fs::remove(fs::u8path(temporary), e);
            fail("cannot write an entry");
            return;
        }
    }
    // On Windows an entry that another reader holds open cannot be replaced
    // (POSIX renames over it): after a few tries the entry there is kept,
    // whole as every entry is, and this one dropped; the folder is fine.
    std::error_code e;
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::rename(fs::u8path(temporary), fs::u8path(final), e);
        if (!e)
            return;
        std::this_thread::yield();
    }
    std::error_code ignored;
    fs::remove(fs::u8path(temporary), ignored);
    if (!fs::is_regular_file(fs::u8path(final), ignored))
        fail("cannot write an entry: " + e.message());
}

void EntryStore::markUsed(const Digest& key, EntryKind kind)
{
    std::error_code e;
    fs::last_write_time(fs::u8path(pathOf(key, kind)), fs::file_time_type::clock::now(), e);
}

// One look at each entry's size; the times of use are read only when the
// entries take more than the bound (a run within it, the usual one, pays
// one file status per entry). The subfolders are listed in parallel.
void EntryStore::clean(const RunTasks& run)
{
    struct Held {
        fs::path path;
        std::uint64_t bytes;
        fs::file_time_type used;
    };
    const auto now = fs::file_time_type::clock::now();
    // The folders to list: DIR itself (whatever a run left at the top) and its subfolders.
    std::vector<fs::path> folders{fs::u8path(dir)};
    {
        std::error_code e;
        for (fs::directory_iterator it(fs::u8path(dir), e), end; !e && it != end; it.increment(e)) {
            std::error_code f;
            if (it->is_directory(f))
                folders.push_back(it->path());
        }
    }
    std::vector<std::vector<Held>> found(folders.size());
    std::vector<std::uint64_t> sizes(folders.size(), 0);
    run(folders.size(), [&](std::size_t i) {
        std::error_code e;
        for (fs::directory_iterator it(folders[i], e), end; !e && it != end; it.increment(e)) {
            const std::string name = it->path().filename().u8string();
            std::error_code f;
            if (!it->is_regular_file(f))
                continue;
            if (endsWith(name, temporarySuffix)) {
                const fs::file_time_type time = it->last_write_time(f);
                if (!f && now - time > std::chrono::hours(1))
                    fs::remove(it->path(), f);
                continue;
            }
            if (!endsWith(name, entrySuffix))
                continue;
            const std::uint64_t size = it->file_size(f);
            if (f)
                continue;
            found[i].push_back(Held{it->path(), size, {}});
            sizes[i] += size;
        }
    });
    std::uint64_t total = 0;
    for (const std::uint64_t s : sizes)
        total += s;
    if (total <= maxBytes)
        return;
    std::vector<Held> entries;
    for (std::vector<Held>& f : found)
        for (Held& h : f)
            entries.push_back(std::move(h));
    for (Held& h : entries) {
        std::error_code f;
        h.used = fs::last_write_time(h.path, f);
        if (f)
            h.used = fs::file_time_type::min(); // gone or unreadable: removed first
    }
    std::sort(entries.begin(), entries.end(), [](const Held& a, const Held& b) { return a.used < b.used; });
    for (const Held& h : entries) {
        if (total <= maxBytes / 4 * 3)
            break;
        std::error_code f;
        if (fs::remove(h.path, f))
            total -= h.bytes;
    }
}

void EntryStore::fail(const std::string& why)
{
    // Nothing sets the flag back, so one failure stops writing for this store's lifetime. Later
    // reasons are dropped, as they are often consequences of the first.
    writable.store(false);
    std::lock_guard<std::mutex> lock(problemMutex);
    if (firstProblem.empty())
        firstProblem = why;
}

std::string EntryStore::problem() const
{
    // Returns a copy made under the lock, since a write in another thread may be storing the
    // reason right now.
    std::lock_guard<std::mutex> lock(problemMutex);
    return firstProblem;
}

} // namespace AnalysisCache
