/*
 * Rewrites one counter line in place and remembers how many characters it holds, so that a shorter
 * text, a message or the end of the counter can blank out the rest. begin() sets the name and
 * start time that the following show() calls use, and only draw() and clear() change the
 * remembered length.
 */
#include "Analyze/Progress.h"

namespace Analyze {

namespace {

constexpr std::chrono::milliseconds redrawInterval(100);

const char* nameOf(Progress::Phase phase)
{
    switch (phase) {
    case Progress::Phase::WalkingAndTypes:
        return "walking, types";
    case Progress::Phase::Dependencies:
        return "dependencies";
    case Progress::Phase::Writing:
        return "writing";
    }
    return "";
}

} // namespace

void Progress::begin(Phase next)
{
    phase = next;
    phaseStart = now();
    drawnInPhase = false;
    if (enabled && phase == Phase::Writing)
        draw("writing the report");
}

void Progress::show(std::size_t done, std::size_t found)
{
    if (!enabled)
        return;
    const auto at = now();
    // After message() or clear() the length is 0, so the next call redraws at once, even within
    // 100 ms.
    if (drawnInPhase && shownLength != 0 && done < found && at - lastShown < redrawInterval)
        return;
    lastShown = at;
    drawnInPhase = true;
    std::string text = std::string(nameOf(phase)) + ": " + std::to_string(done) + " / " + std::to_string(found) + " files";
    const double seconds = std::chrono::duration<double>(at - phaseStart).count();
    // Adding 0.5 rounds to the nearest whole rate: 5 files in 2 s give 3. Zero elapsed time would
    // divide by zero.
    if (seconds > 0 && done != 0)
        text += ", " + std::to_string(static_cast<std::size_t>(done / seconds + 0.5)) + " files/s";
    draw(text);
}

void Progress::draw(const std::string& text)
{
    // Blanks cover what a longer earlier counter left.
    std::string line = "\r" + text;
    if (text.size() < shownLength)
        line.append(shownLength - text.size(), ' ');
    err << line << std::flush;
    shownLength = text.size();
}

void Progress::message(const std::string& line)
{
    clear();
    err << line << '\n' << std::flush;
}

void Progress::clear()
{
    if (shownLength == 0)
        return;
    err << '\r' << std::string(shownLength, ' ') << '\r' << std::flush;
    shownLength = 0;
}

} // namespace Analyze
