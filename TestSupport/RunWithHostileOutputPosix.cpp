// POSIX: fork and exec, with the child's standard output set up between the
// two; standard error comes back through a pipe that the parent reads with a
// deadline.
#include "TestSupport/RunWithHostileOutput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs in the child before exec: only async-signal-safe calls.
[[noreturn]] void startChild(const std::string& program, char* const* argv, const HostileRun& run, int errWrite,
                             int brokenPipeWrite)
{
    dup2(errWrite, STDERR_FILENO);
    switch (run.output) {
    case HostileOutput::Discarded: {
        const int fd = open("/dev/null", O_WRONLY);
        dup2(fd, STDOUT_FILENO);
        break;
    }
    case HostileOutput::FullDevice: {
        const int fd = open("/dev/full", O_WRONLY);
        dup2(fd, STDOUT_FILENO);
        break;
    }
    case HostileOutput::Closed:
        close(STDOUT_FILENO);
        break;
    case HostileOutput::BrokenPipeIgnored:
        dup2(brokenPipeWrite, STDOUT_FILENO);
        signal(SIGPIPE, SIG_IGN); // an ignored disposition survives exec
        break;
    }
    if (run.addressSpaceLimit != 0) {
        const rlimit limit{run.addressSpaceLimit, run.addressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    execv(program.c_str(), argv);
    _exit(127);
}

} // namespace

HostileRunResult runWithHostileOutput(const std::string& program, const HostileRun& run)
{
    HostileRunResult result;
    std::vector<std::string> words{program};
    words.insert(words.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    int errPipe[2], outPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        close(errPipe[0]);
        close(errPipe[1]);
        return result;
    }
    // The reader is gone before the child writes its first byte.
    close(outPipe[0]);
    const pid_t child = fork();
    if (child == 0)
        startChild(program, argv.data(), run, errPipe[1], outPipe[1]);
    close(errPipe[1]);
    close(outPipe[1]);
    if (child < 0) {
        close(errPipe[0]);
        return result;
    }
    result.ran = true;

    const auto deadline = std::chrono::steady_clock::now() + run.deadline;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd p{errPipe[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the deadline is checked above
        const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
        if (n <= 0)
            break; // every writer is gone: the child has ended or closed it
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    close(errPipe[0]);
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(raw))
        result.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        result.signal = WTERMSIG(raw);
    return result;
}
