#include "Preprocessor/WalksInProgress.h"

#include <algorithm>

namespace Preprocessor {

bool WalksInProgress::claim(const std::string& header)
{
    std::lock_guard<std::mutex> lock(mutex);
    return claimed.emplace(header, Claim{++claims, {}}).second;
}

void WalksInProgress::release(const std::string& header)
{
    std::vector<std::function<void()>> then;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto held = claimed.find(header);
        if (held == claimed.end())
            return;
        then = std::move(held->second.then);
        claimed.erase(held);
    }
    freed.notify_all();
    for (const std::function<void()>& f : then)
        f();
}

void WalksInProgress::whenWalked(const std::string& header, std::function<void()> then)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto held = claimed.find(header);
        if (held != claimed.end()) {
            held->second.then.push_back(std::move(then));
            return;
        }
    }
    then();
}

void WalksInProgress::waitForWalk(const std::string& header)
{
    std::unique_lock<std::mutex> lock(mutex);
    const auto held = claimed.find(header);
    if (held == claimed.end())
        return;
    const std::uint64_t claim = held->second.number;
    freed.wait(lock, [&] {
        const auto now = claimed.find(header);
        return now == claimed.end() || now->second.number != claim;
    });
}

namespace {

thread_local BusyHeaders::Mode busyMode = BusyHeaders::Walk;
thread_local const std::vector<std::string>* walkedAnywayHere = nullptr;

} // namespace

BusyHeaders::BusyHeaders(Mode mode, const std::vector<std::string>* walkedAnyway)
    : previous(busyMode), previousWalked(walkedAnywayHere)
{
    busyMode = mode;
    walkedAnywayHere = walkedAnyway;
}

BusyHeaders::~BusyHeaders()
{
    busyMode = previous;
    walkedAnywayHere = previousWalked;
}

BusyHeaders::Mode BusyHeaders::current(const std::string& header)
{
    if (busyMode != Walk && walkedAnywayHere &&
        std::find(walkedAnywayHere->begin(), walkedAnywayHere->end(), header) != walkedAnywayHere->end())
        return Walk;
    return busyMode;
}

} // namespace Preprocessor
