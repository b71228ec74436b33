#pragma once
// Progress: the one-line counter "N / M files analysed" on standard error,
// rewritten in place with "\r", and the messages about files that could not
// be read, written on lines of their own above it.
//
// A disabled Progress (standard error is not a terminal) shows no counter
// but still writes the messages. show() redraws at most every 100 ms and
// whenever the count is complete; clear() erases the counter, so what
// follows starts on a clean line. One thread at a time uses it: the merge
// stage during a pass, the main thread between passes.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace Analyze {

class Progress {
public:
    Progress(std::ostream& err, bool enabled) : err(err), enabled(enabled) {}

    void show(std::size_t analysed, std::size_t found);
    // `line` (without its line end) on a line of its own.
    void message(const std::string& line);
    void clear();

private:
    std::ostream& err;
    bool enabled;
    std::size_t shownLength = 0;
    std::chrono::steady_clock::time_point lastShown{};
};

} // namespace Analyze
