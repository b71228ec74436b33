#pragma once
// Test support: bounds the time of one part of a test. A Watchdog that is
// still alive at its deadline names what ran too long on standard error and
// ends the test process at once with status 1, so that a hang fails the test
// instead of stalling the suite. Destroying it in time stops its thread and
// changes nothing else. One owner; not for sharing between threads.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : what(std::move(what)), deadline(std::chrono::steady_clock::now() + limit), thread([this] { watch(); })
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
        if (!stopped.wait_until(l, deadline, [this] { return done; })) {
            std::fprintf(stderr, "watchdog: %s did not end in time\n", what.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

    const std::string what;
    const std::chrono::steady_clock::time_point deadline;
    std::mutex m;
    std::condition_variable stopped;
    bool done = false;
    std::thread thread; // last: starts once the rest is ready
};
