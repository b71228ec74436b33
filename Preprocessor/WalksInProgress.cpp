/*
 * Each header's claim sits in one of 64 locked maps: claim() inserts it, release() erases it, then
 * wakes waiters and runs the callbacks whenWalked() left on it. BusyHeaders is separate from those
 * maps: it keeps its mode in thread-local variables, so it affects its own thread only.
 */
#include "Preprocessor/WalksInProgress.h"

#include <algorithm>

namespace Preprocessor {

WalksInProgress::Stripe& WalksInProgress::stripeOf(const std::string& header)
{
    static_assert(stripeCount == 64, "the top six bits of the hash");
    // The product's top six bits give an index from 0 to 63; another stripeCount needs another
    // shift.
    return stripes[std::hash<std::string>{}(header) * std::size_t(0x9E3779B97F4A7C15ull) >>
                   (sizeof(std::size_t) * 8 - 6)];
}

bool WalksInProgress::claim(const std::string& header)
{
    Stripe& s = stripeOf(header);
    std::lock_guard<std::mutex> lock(s.mutex);
    // A held header keeps its claim and callbacks, as emplace does not overwrite. Numbers never
    // repeat within a stripe.
    return s.claimed.emplace(header, Claim{++s.claims, {}}).second;
}

void WalksInProgress::release(const std::string& header)
{
    Stripe& s = stripeOf(header);
    std::vector<std::function<void()>> then;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto held = s.claimed.find(header);
        if (held == s.claimed.end())
            return;
        // Moved out under the lock but run after it, so a callback may use this stripe again
        // without deadlock.
        then = std::move(held->second.then);
        s.claimed.erase(held);
    }
    // Waiters for different headers share this condition variable, so all must wake and recheck.
    s.freed.notify_all();
    for (const std::function<void()>& f : then)
        f();
}

void WalksInProgress::whenWalked(const std::string& header, std::function<void()> then)
{
    Stripe& s = stripeOf(header);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto held = s.claimed.find(header);
        if (held != s.claimed.end()) {
            held->second.then.push_back(std::move(then));
            return;
        }
    }
    then();
}

void WalksInProgress::waitForWalk(const std::string& header)
{
    Stripe& s = stripeOf(header);
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto held = s.claimed.find(header);
    if (held == s.claimed.end())
        return;
    // Copied because the entry may be gone after the wait. If claim 7 is released and the header
    // reclaimed as 8, the waiter still returns.
    const std::uint64_t claim = held->second.number;
    s.freed.wait(lock, [&] {
        const auto now = s.claimed.find(header);
        return now == s.claimed.end() || now->second.number != claim;
    });
}

namespace {

thread_local BusyHeaders::Mode busyMode = BusyHeaders::Walk;
thread_local const std::vector<std::string>* walkedAnywayHere = nullptr;

} // namespace

// The old values are saved before the body overwrites them, so objects nest and must end in
// reverse order. The list is not copied and must outlive the object.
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
