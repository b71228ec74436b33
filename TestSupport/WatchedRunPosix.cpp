// POSIX: fork and exec, the streams into files; a watchdog thread waits on a
// condition variable for the child's end and kills it when the time is up.
#include "TestSupport/WatchedRun.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <signal.h>
#include <thread>

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

WatchedResult runWatched(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& outputFolder, double seconds, bool asUnprivileged)
{
    WatchedResult result;
    uid_t uid = 0;
    gid_t gid = 0;
    // Only root may change its user, so for other users the flag is dropped here and the child
    // keeps the caller's rights.
    const bool dropRights = asUnprivileged && geteuid() == 0;
    if (dropRights) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || nobody->pw_uid == 0) {
            result.skipped = "running as root and there is no user \"nobody\" to run as";
            return result;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const std::string outPath = outputFolder + "/watched.out", errPath = outputFolder + "/watched.err";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Holds pointers into the strings of `words`, so `words` must not change from here until the
    // exec. Built before the fork because the child may not allocate memory.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    // Opened here, so that a child without rights can still write them.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        if (out >= 0)
            close(out);
        return result;
    }
    // The child's dup2 copies lose the close-on-exec flag, so the program keeps streams 1 and 2
    // while the original descriptors close at the exec.
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        if (dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        // The order matters: setuid comes last, because once root is given up the process may no
        // longer change its groups. If a step fails, the child ends with 126 rather than run the
        // program with root's rights.
        if (dropRights && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(126);
        // Uses the path as it stands, without a PATH search, and returns only on failure; the
        // caller then sees status 127.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    if (child < 0)
        return result;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns false only when the time is up and `done` is still unset; a child that ends
        // early wakes the thread through `ended`.
        if (!ended.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done; })) {
            result.timedOut = true;
            kill(child, SIGKILL);
        }
    });
    int raw = 0;
    // A signal to this process can interrupt the wait, which is then simply repeated.
    while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_one();
    // Joined before `result` is read, since the thread may write timedOut, and before the locals
    // it refers to go away.
    watchdog.join();
    // A child ended by a signal, the watchdog's SIGKILL included, gives -1; what it wrote until
    // then is still read below.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = contentsOf(outPath);
    result.err = contentsOf(errPath);
    return result;
}
