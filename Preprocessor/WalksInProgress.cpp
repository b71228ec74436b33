#include "Preprocessor/WalksInProgress.h"

namespace Preprocessor {

bool WalksInProgress::claim(const std::string& header)
{
    std::lock_guard<std::mutex> lock(mutex);
    return claimed.insert(header).second;
}

void WalksInProgress::release(const std::string& header)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        claimed.erase(header);
    }
    freed.notify_all();
}

void WalksInProgress::waitUntilFree(const std::string& header)
{
    std::unique_lock<std::mutex> lock(mutex);
    freed.wait(lock, [&] { return claimed.count(header) == 0; });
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
