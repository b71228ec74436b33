#include "Preprocessor/WalksInProgress.h"

namespace Preprocessor {

bool WalksInProgress::claim(const std::string& header)
{
    std::lock_guard<std::mutex> lock(mutex);
    return claimed.emplace(header, ++claims).second;
}

void WalksInProgress::release(const std::string& header)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        claimed.erase(header);
    }
    freed.notify_all();
}

void WalksInProgress::waitForWalk(const std::string& header)
{
    std::unique_lock<std::mutex> lock(mutex);
    const auto held = claimed.find(header);
    if (held == claimed.end())
        return;
    const std::uint64_t claim = held->second;
    freed.wait(lock, [&] {
        const auto now = claimed.find(header);
        return now == claimed.end() || now->second != claim;
    });
}

namespace {

thread_local BusyHeaders::Mode busyMode = BusyHeaders::Walk;

} // namespace

BusyHeaders::BusyHeaders(Mode mode) : previous(busyMode)
{
    busyMode = mode;
}

BusyHeaders::~BusyHeaders()
{
    busyMode = previous;
}

BusyHeaders::Mode BusyHeaders::current()
{
    return busyMode;
}

} // namespace Preprocessor
