#pragma once
// Progress: the one-line counter on standard error, rewritten in place with
// "\r": the phase of the run, the files done out of those found and the
// rate since the phase began ("dependencies: 1200 / 40000 files, 3100
// files/s"); and the messages about files that could not be read, written on
// lines of their own above it.
//
// A disabled Progress (standard error is not a terminal) shows no counter
// but still writes the messages. show() redraws at most every 100 ms (ten
// times a second) and whenever the count is complete; begin() starts a
// phase, whose first show() is drawn at once; clear() erases the counter,
// so what follows starts on a clean line. The clock is injectable, so that
// the redraw rule and the rate can be checked without waiting. One thread
// at a time uses it: the merge stage during a pass, the main thread between
// passes.

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace Analyze {

class Progress {
public:
    using Clock = std::chrono::steady_clock;
    // The tree is walked while the type pass analyses what it found, so
    // those two share one phase.
    enum class Phase { WalkingAndTypes, Dependencies, Writing };

    Progress(std::ostream& err, bool enabled, std::function<Clock::time_point()> now = Clock::now)
        : err(err), enabled(enabled), now(std::move(now)), phaseStart(this->now())
    {
    }

    void begin(Phase phase);
    void show(std::size_t done, std::size_t found);
    // `line` (without its line end) on a line of its own.
    void message(const std::string& line);
    void clear();

private:
    void draw(const std::string& text);

    std::ostream& err;
    bool enabled;
    std::function<Clock::time_point()> now;
    Phase phase = Phase::WalkingAndTypes;
    Clock::time_point phaseStart;
    bool drawnInPhase = false;
    std::size_t shownLength = 0;
    Clock::time_point lastShown{};
};

} // namespace Analyze
