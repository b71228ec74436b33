// POSIX: the child is started with posix_spawnp and an argument vector;
// only process creation, pipes and waiting belong here.
#include "Rules/GitRun.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; it hands the child the parent's
// environment.
extern char** environ;

namespace Rules {

namespace {

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

GitRun runGit(const std::vector<std::string>& arguments, const GitOutput& output)
{
    GitRun run;
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of children started by other threads; a stray copy of the
    // write end would hold back the end of the output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    std::vector<std::string> words{"git"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in `words`, which must not change until the child is
    // started.
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made as descriptor 1 does not carry the close-on-exec flag, so it stays open in git
    // while the original closes.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, "git", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or read() below would never see the end of the
    // output.
    closeQuietly(pipeEnds[1]);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (spawned != 0) {
        closeQuietly(pipeEnds[0]);
        run.missing = spawned == ENOENT;
        run.why = run.missing ? "git is not installed (no git on PATH)"
                              : std::string("cannot start git: ") + std::strerror(spawned);
        return run;
    }
    run.started = true;

    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !output(buffer, static_cast<std::size_t>(got)))
            break;
    }
    // Closed before waiting: a child still writing into a full pipe would otherwise block for
    // ever, and waitpid with it.
    closeQuietly(pipeEnds[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace Rules
