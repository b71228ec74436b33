#pragma once
// Logger: an asynchronous text logger.
//
// Any thread may write() texts; while the Logger runs, a detached thread of its
// own takes them one at a time, in queue order, and writes each whole into the
// attached stream with one write call, then flushes it, adding nothing between
// texts (an empty text writes nothing). Writers never wait for the stream. A
// Logger that is not running drops every text. stop() queues the stop text
// "quit" (exact match only) and returns once the logger thread has written
// everything queued before it and let go of the Logger. attach() and
// start()/stop() are for one controlling thread.
//
//     MainLog.attach(&std::cout);
//     MainLog.start();
//     MainLog.write("\n  hello");
//     MainLog.stop();            // "\n  hello" is on std::cout now

#include "Threads/BlockingQueue.h"

#include <atomic>
#include <iosfwd>
#include <string>

class Logger {
public:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    // Stops a running Logger, so every text it holds is written first.
    ~Logger();

    // Texts go to `stream`, read afresh for each text; a null stream drops them.
    // Not to be called while the Logger runs.
    void attach(std::ostream* stream);
    // Launches the logger thread unless it runs already.
    void start();
    // Queues a copy of `text` while running; drops it otherwise.
    void write(const std::string& text);
    // Writes `text` (unless empty), then the stop text, and waits for the
    // logger thread to end. Returns at once when the Logger is not running.
    void stop(const std::string& text = "");
    // Writes the title layout of `text` through write().
    void title(const std::string& text, char underline = '-');

private:
    void threadLoop();

    std::ostream* out = nullptr;
    BlockingQueue<std::string> queue;
    std::atomic<bool> running{false};
};

// The two process-wide Loggers: MainLog carries a run's progress and is started
// by main; TraceLog carries the pool's diagnostics and is never started in a run.
extern Logger MainLog;
extern Logger TraceLog;

// `text` straight to standard output with one write call, then flushed.
void writeToStandardOutput(const std::string& text);

// The title layout straight to standard output, not through a Logger, as one
// text: "\n  " text "\n " and the underline repeated text.size() + 2 times.
void title(const std::string& text, char underline);

// The process-wide ExitSpacer's destruction writes "\n\n" to standard output
// (one text, flushed), the last output of every run.
class ExitSpacing {
public:
    ExitSpacing() = default;
    ExitSpacing(const ExitSpacing&) = delete;
    ExitSpacing& operator=(const ExitSpacing&) = delete;
    ~ExitSpacing();
};
extern ExitSpacing ExitSpacer;
