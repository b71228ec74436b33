#pragma once
// Test support: a git repository made in a test's temporary folder, with
// commits by a user set on each command (no configuration is read or
// written outside the folder), through runGit.

#include "Rules/GitRun.h"
#include "TestSupport/TestFolder.h"

#include <string>
#include <vector>

// True when a "git" runs from PATH; tests that need one skip otherwise.
inline bool gitAvailable()
{
    std::string version;
    const Rules::GitRun run = Rules::runGit({"--version"}, version);
    return run.started && run.status == 0;
}

class TestGitRepository {
public:
    explicit TestGitRepository(const TestFolder& folder) : tree(folder) { git({"init", "-q"}); }

    // Runs git in the repository; its output, or "ERROR" when it failed.
    std::string git(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"-C", tree.path(), "-c", "user.name=Test", "-c",
                                             "user.email=test@example.invalid", "-c", "commit.gpgsign=false"});
        std::string out;
        const Rules::GitRun run = Rules::runGit(arguments, out);
        return run.started && run.status == 0 ? out : "ERROR";
    }
    // Adds every change and commits it.
    void commit(const std::string& message) const
    {
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
    }

private:
    const TestFolder& tree;
};
