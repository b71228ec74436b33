#pragma once
// GitSnapshot: the tree of one commit, unpacked into a new temporary folder,
// for analysing what a work tree was at an earlier revision without
// touching it: the work tree, the index and the repository's list of work
// trees are left as they are (only read-only commands of git are run).
//
//   top:      git -C FOLDER rev-parse --show-toplevel
//   commit:   git -C TOP rev-parse --verify --quiet --end-of-options REV^{commit}
//             (REV as written; what comes back, 40 or 64 hexadecimal digits,
//             is the only form passed on)
//   the tree: git -C TOP archive --format=tar COMMIT, read through a pipe by
//             TarExtractor (regular files and folders; links are skipped)
//
// git is run as GitRun.h says, without a shell. The folder is removed, with
// all it holds, when the snapshot goes, and at once when taking it fails.
// Move-only; not thread-safe.

#include <memory>
#include <optional>
#include <string>

namespace Rules {

class GitSnapshot {
public:
    // The snapshot of `revision` in the git work tree that holds `folder`;
    // empty, with a reason for a person on `why` ("not in a git work tree",
    // "unknown revision", "git is not installed (...)"), when it cannot be
    // made. `temporary`: where its folder is made (empty: the system's
    // temporary folder).
    static std::optional<GitSnapshot> take(const std::string& folder, const std::string& revision, std::string& why,
                                           const std::string& temporary = std::string());

    GitSnapshot(GitSnapshot&&) noexcept = default;
    GitSnapshot& operator=(GitSnapshot&&) noexcept = default;
    ~GitSnapshot() = default;

    // The work tree's top, as git names it, and the snapshot's, a full path.
    const std::string& workTreeTop() const { return owned->top; }
    const std::string& folder() const { return owned->folder; }
    const std::string& commit() const { return owned->commit; }

    // `path`'s counterpart in the snapshot when `path` (full, or relative to
    // the current folder) lies in the work tree, links resolved; otherwise
    // empty.
    std::optional<std::string> inSnapshot(const std::string& path) const;

private:
    struct Folder {
        std::string top, folder, commit;
        ~Folder(); // removes `folder`
    };
    explicit GitSnapshot(std::unique_ptr<Folder> folder) : owned(std::move(folder)) {}
    std::unique_ptr<Folder> owned;
};

} // namespace Rules
