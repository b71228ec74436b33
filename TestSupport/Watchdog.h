#pragma once
// Test support: bounds the time of one part of a test. A Watchdog that is
// still alive at its deadline acts once, on a thread of its own: by default
// it names what ran too long on standard error and ends the test process at
// once with status 1, so that a hang in the test's own process fails the
// test instead of stalling the suite; given an action, it runs that instead
// (the runner of WatchedRun.h kills its child). Destroying it stops its
// thread; once the destructor has returned the action has either run to its
// end or will never run. One owner; not for sharing between threads.
//
//     const Watchdog watchdog("the in-process run", std::chrono::seconds(60));
//     runAnalyze(...);

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::milliseconds limit)
        : Watchdog(limit, [what = std::move(what)] {
              std::fprintf(stderr, "watchdog: %s did not end in time\n", what.c_str());
              std::fflush(stderr);
              std::_Exit(1);
          })
    {
    }
    Watchdog(std::chrono::milliseconds limit, std::function<void()> atDeadline)
        : atDeadline(std::move(atDeadline)), deadline(std::chrono::steady_clock::now() + limit),
          thread([this] { watch(); })
    {
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> l(m);
            done = true;
        }
        stopped.notify_one();
        thread.join();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> l(m);
        if (!stopped.wait_until(l, deadline, [this] { return done; }))
            atDeadline();
    }

    const std::function<void()> atDeadline;
    const std::chrono::steady_clock::time_point deadline;
    std::mutex m;
    std::condition_variable stopped;
    bool done = false;
    std::thread thread; // last: starts once the rest is ready
};
