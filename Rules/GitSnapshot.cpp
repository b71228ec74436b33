/*
 * Makes a copy of one commit's tree in a temporary folder and maps work tree paths into it.
 * GitSnapshot::take asks git for the top folder, then for the commit id, and only then makes the
 * folder and streams git's archive into a TarExtractor. From that point a Folder object owns the
 * path, so each early return removes what was unpacked so far, and success moves the same
 * ownership into the snapshot.
 */
#include "Rules/GitSnapshot.h"

#include "Rules/GitRun.h"
#include "Rules/TarExtract.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

namespace Rules {

namespace fs = std::filesystem;

namespace {

std::string firstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The lengths are those of SHA-1 and SHA-256 ids in hexadecimal. Upper case is refused, as git
// prints ids in lower case.
bool isCommitId(const std::string& text)
{
    return (text.size() == 40 || text.size() == 64) &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A new, empty folder below `parent`, made by this call alone; empty when
// none can be made.
std::string newFolder(const fs::path& parent, std::string& why)
{
    std::random_device random;
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / ("orrisgate-since-" + std::to_string(random()) + std::to_string(random()));
        // create_directory returns true only when this call made the folder. False without an
        // error means that a folder of that name already existed, so another name is tried; an
        // error other than file_exists ends the attempts.
        if (fs::create_directory(candidate, error))
            return candidate.u8string();
        if (error && error != std::errc::file_exists)
            break;
    }
    why = "cannot make a temporary folder in " + parent.u8string() + (error ? ": " + error.message() : "");
    return std::string();
}

// Resolves links for the part of the path that exists and keeps the rest, so a path need not
// exist. If that fails, the path is only made absolute and tidied as text.
fs::path resolved(const std::string& path)
{
    std::error_code error;
    fs::path full = fs::weakly_canonical(fs::absolute(fs::u8path(path), error), error);
    return error ? fs::absolute(fs::u8path(path), error).lexically_normal() : full;
}

} // namespace

GitRun runGit(const std::vector<std::string>& arguments, std::string& text)
{
    return runGit(arguments, [&](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    });
}

// Errors are dropped because a destructor must not throw. The path is empty when newFolder failed,
// and then there is nothing to remove.
GitSnapshot::Folder::~Folder()
{
    std::error_code ignored;
    if (!folder.empty())
        fs::remove_all(fs::u8path(folder), ignored);
}

std::optional<GitSnapshot> GitSnapshot::take(const std::string& folder, const std::string& revision, std::string& why,
                                             const std::string& temporary)
{
    std::string text;
    GitRun run = runGit({"-C", folder, "rev-parse", "--show-toplevel"}, text);
    if (!run.started) {
        why = run.why;
        return std::nullopt;
    }
    const std::string top = firstLine(text);
    if (run.status != 0 || top.empty()) {
        why = "not in a git work tree";
        return std::nullopt;
    }
    text.clear();
    // The suffix makes git follow a tag to its commit and refuse a tree or a file.
    // --end-of-options keeps a revision that starts with a dash from being read as an option.
    run = runGit({"-C", top, "rev-parse", "--verify", "--quiet", "--end-of-options", revision + "^{commit}"}, text);
    const std::string commit = firstLine(text);
    if (!run.started || run.status != 0 || !isCommitId(commit)) {
        why = run.started ? "unknown revision (no commit of this repository has that name)" : run.why;
        return std::nullopt;
    }

    std::error_code error;
    const fs::path parent = temporary.empty() ? fs::temp_directory_path(error) : fs::u8path(temporary);
    if (error) {
        why = "no temporary folder: " + error.message();
        return std::nullopt;
    }
    auto owned = std::make_unique<Folder>();
    owned->top = top;
    owned->commit = commit;
    owned->folder = newFolder(parent, why);
    if (owned->folder.empty())
        return std::nullopt;
    // The temporary folder may itself be reached through a link; the resolved form is what
    // folder() and inSnapshot() hand out.
    owned->folder = resolved(owned->folder).u8string();

    TarExtractor extractor(owned->folder);
    run = runGit({"-C", top, "archive", "--format=tar", commit},
                 [&](const char* data, std::size_t size) { return extractor.feed(data, size); });
    if (!run.started) {
        why = run.why;
        return std::nullopt;
    }
    // Checked before the exit status: when feed() refuses data, reading stops and git may fail on
    // the closed pipe, so its status would hide the real cause.
    if (!extractor.error().empty()) {
        why = "cannot unpack the tree of " + commit + ": " + extractor.error();
        return std::nullopt;
    }
    if (run.status != 0) {
        why = "git archive of " + commit + " failed (status " + std::to_string(run.status) + ")";
        return std::nullopt;
    }
    // Asked only after git exited with 0, so an archive cut short by git is reported as git's
    // failure.
    if (!extractor.finish()) {
        why = "cannot unpack the tree of " + commit + ": " + extractor.error();
        return std::nullopt;
    }
    return GitSnapshot(std::move(owned));
}

std::optional<std::string> GitSnapshot::inSnapshot(const std::string& path) const
{
    // Both sides are resolved so that a link in either does not hide that they share a folder.
    // With top /w, /w/src gives "src" and is mapped, /w gives "." and stands for the snapshot
    // folder itself, and /x gives "../x" and is refused.
    const fs::path relative = resolved(path).lexically_relative(resolved(owned->top));
    // Empty when no relative path exists, for example between two Windows drives.
    if (relative.empty())
        return std::nullopt;
    const auto first = relative.begin();
    if (*first == "..")
        return std::nullopt;
    if (relative == ".")
        return owned->folder;
    return (fs::u8path(owned->folder) / relative).lexically_normal().u8string();
}

} // namespace Rules
