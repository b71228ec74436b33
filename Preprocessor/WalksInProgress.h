#pragma once
// WalksInProgress: the headers that some unit is walking now because the
// include memo did not hold their effect, so that other units that reach the
// same header meanwhile need not walk it too.
//
// A unit that misses the memo claims the header before it walks it and
// releases the claim when the walk ends (its effect is in the memo then, when
// the memo keeps it). A unit that finds the header claimed by another and
// holds no claim itself may step aside: BusyHeaders decides how, for the
// units the calling thread runs. Only a unit without claims ever waits, so no
// two units wait for each other. A unit that stepped aside can be run again
// when the walk ends (whenWalked()), so that no worker waits for it.
//
// Safe to use from many threads at once.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Preprocessor {

class WalksInProgress {
public:
    // Claims `header` for the caller; false when another holds it.
    bool claim(const std::string& header);
    void release(const std::string& header);
    // Returns once the claim of `header` held when called is released (at
    // once when there is none), even when another claims it again at once:
    // a waiter is not held up by a chain of walks.
    void waitForWalk(const std::string& header);
    // Calls `then` once the claim of `header` held when called is released,
    // on the releasing thread after the release; at once, on this thread,
    // when there is none. `then` should only hand work on (post it).
    void whenWalked(const std::string& header, std::function<void()> then);

private:
    struct Claim {
        std::uint64_t number = 0;
        std::vector<std::function<void()>> then;
    };
    // Cut into stripes by the header's hash, each with its own lock on its
    // own cache line: every worker claims and releases every header it walks
    // (thousands per unit on layered trees), and one lock for all of them
    // kept the workers queued in the kernel.
    struct alignas(64) Stripe {
        std::mutex mutex;
        std::condition_variable freed;
        std::unordered_map<std::string, Claim> claimed;
        std::uint64_t claims = 0;
    };
    static constexpr std::size_t stripeCount = 64;
    Stripe& stripeOf(const std::string& header);
    std::array<Stripe, stripeCount> stripes;
};

// Thrown out of a unit's run when a header it needs is being walked by
// another unit and the thread asked to be told (BusyHeaders::Defer): the
// caller runs the unit again later, when the memo is likely to hold it.
struct HeaderBusy {
    std::string header;
};

// What a unit run on this thread does with a header another unit is walking,
// while an object of this class lives: Defer throws HeaderBusy, Wait waits
// for the walk to end and asks the memo again. Without one, the unit walks
// the header itself (what every run did before claims existed). The headers
// in `walkedAnyway` (the unit stepped aside for them before, and their walk
// left no effect that held for it) are walked whatever the mode.
class BusyHeaders {
public:
    enum Mode { Walk, Wait, Defer };
    explicit BusyHeaders(Mode mode, const std::vector<std::string>* walkedAnyway = nullptr);
    ~BusyHeaders();
    BusyHeaders(const BusyHeaders&) = delete;
    BusyHeaders& operator=(const BusyHeaders&) = delete;

    // The mode for `header`.
    static Mode current(const std::string& header);

private:
    Mode previous;
    const std::vector<std::string>* previousWalked;
};

} // namespace Preprocessor
