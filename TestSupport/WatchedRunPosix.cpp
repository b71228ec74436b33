// POSIX: fork and exec, with everything the child is given (its streams,
// limits and user) set up between the two. The child leads a process group
// of its own, so that the deadline kills whatever it started too. Both
// streams come back through pipes that are read together, so that neither
// can fill and block the child.
#include "TestSupport/WatchedRun.h"

#include "TestSupport/Watchdog.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd; }
    void reset(int to = -1)
    {
        if (fd >= 0)
            close(fd);
        fd = to;
    }

private:
    int fd = -1;
};

// A pipe whose ends are not inherited past exec (the child's copies are
// made with dup2, which inherits).
bool makePipe(Descriptor& readEnd, Descriptor& writeEnd)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
    return true;
}

std::string failure(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// What the child is given, prepared before the fork.
struct ChildSetup {
    int out = -1; // becomes descriptor 1; -1: descriptor 1 is closed
    int err = -1; // becomes descriptor 2
    bool ignoreSigpipe = false;
    rlim_t addressSpaceLimit = 0;
    bool dropRights = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs in the child before exec: only async-signal-safe calls.
[[noreturn]] void startChild(const char* path, char* const* argv, const ChildSetup& setup)
{
    setpgid(0, 0);
    if (dup2(setup.err, STDERR_FILENO) < 0)
        _exit(126);
    if (setup.out >= 0 ? dup2(setup.out, STDOUT_FILENO) < 0 : close(STDOUT_FILENO) != 0 && errno != EBADF)
        _exit(126);
    if (setup.ignoreSigpipe) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN; // an ignored disposition survives exec
        sigaction(SIGPIPE, &ignore, nullptr);
    }
    if (setup.addressSpaceLimit != 0) {
        const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(126);
    }
    if (setup.dropRights && (setgroups(0, nullptr) != 0 || setgid(setup.gid) != 0 || setuid(setup.uid) != 0))
        _exit(126);
    execv(path, argv);
    _exit(127);
}

// Reads both pipes (an invalid one is passed over) until every writer has
// closed them or `stopAt` has passed: a process outside the child's group
// that holds a pipe open cuts the stream there instead of blocking the test.
void readStreams(int outFd, int errFd, std::string& out, std::string& err,
                 std::chrono::steady_clock::time_point stopAt)
{
    pollfd polls[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    char buffer[4096];
    while (polls[0].fd >= 0 || polls[1].fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(stopAt - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        const int ready = poll(polls, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR)
            return;
        for (int i = 0; ready > 0 && i < 2; ++i) {
            if (polls[i].fd < 0 || polls[i].revents == 0)
                continue;
            const ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
            if (n > 0)
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                polls[i].fd = -1; // a negative descriptor is left out of the poll
        }
    }
}

} // namespace

WatchedResult runWatched(const std::string& program, const WatchedRun& run)
{
    WatchedResult result;
    ChildSetup setup;
    if (run.asUnprivileged && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || nobody->pw_uid == 0) {
            result.ending = RunEnding::Unsupported;
            result.notRunWhy = "running as root and there is no user \"nobody\" to run as";
            return result;
        }
        setup.dropRights = true;
        setup.uid = nobody->pw_uid;
        setup.gid = nobody->pw_gid;
    }
    setup.addressSpaceLimit = run.addressSpaceLimit;

    std::vector<std::string> words;
    if (run.commandLine) {
        words = {"/bin/sh", "-c", "'" + program + "' " + *run.commandLine};
    } else {
        words.push_back(program);
        words.insert(words.end(), run.arguments.begin(), run.arguments.end());
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    // Every file is opened here, so that a child without rights can still
    // write it and a failure is the parent's to report.
    Descriptor errRead, errWrite, outRead, outWrite;
    if (!makePipe(errRead, errWrite)) {
        result.notRunWhy = failure("cannot make a pipe");
        return result;
    }
    switch (run.output) {
    case ChildOutput::Collected:
    case ChildOutput::BrokenPipeIgnored:
        if (!makePipe(outRead, outWrite)) {
            result.notRunWhy = failure("cannot make a pipe");
            return result;
        }
        if (run.output == ChildOutput::BrokenPipeIgnored) {
            outRead.reset(); // the reader is gone before the child writes its first byte
            setup.ignoreSigpipe = true;
        }
        break;
    case ChildOutput::IntoFile:
    case ChildOutput::Discarded:
    case ChildOutput::FullDevice: {
        const std::string path = run.output == ChildOutput::IntoFile    ? run.outputFile
                                 : run.output == ChildOutput::Discarded ? "/dev/null"
                                                                        : "/dev/full";
        outWrite.reset(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (outWrite.get() < 0) {
            result.notRunWhy = failure("cannot open " + path);
            return result;
        }
        break;
    }
    case ChildOutput::Closed:
        break;
    }
    setup.out = outWrite.get();
    setup.err = errWrite.get();

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        startChild(argv[0], argv.data(), setup);
    if (child < 0) {
        result.notRunWhy = failure("cannot fork");
        return result;
    }
    // The child does the same; whichever comes first makes the group exist
    // before the watchdog could signal it.
    setpgid(child, child);
    // Only the child holds the write ends now, so the reads end when it does.
    outWrite.reset();
    errWrite.reset();

    bool timedOut = false;
    {
        const Watchdog watchdog(run.deadline, [&] {
            timedOut = true;
            kill(-child, SIGKILL);
        });
        readStreams(outRead.get(), errRead.get(), result.out, result.err,
                    start + run.deadline + std::chrono::seconds(5));
        // Waited for but not reaped: until the watchdog is gone, the child's
        // process id and group must not be free for another process.
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    }
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        result.ending = RunEnding::TimedOut;
    } else if (WIFEXITED(raw)) {
        result.ending = RunEnding::Exited;
        result.status = WEXITSTATUS(raw);
    } else {
        result.ending = RunEnding::Abnormal;
        result.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    }
    return result;
}
