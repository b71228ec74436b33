#include "Analyze/Progress.h"

namespace Analyze {

namespace {
constexpr std::chrono::milliseconds redrawInterval(100);
}

void Progress::show(std::size_t analysed, std::size_t found)
{
    if (!enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (shownLength != 0 && analysed < found && now - lastShown < redrawInterval)
        return;
    lastShown = now;
    const std::string text = std::to_string(analysed) + " / " + std::to_string(found) + " files analysed";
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
