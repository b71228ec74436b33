#pragma once
// settlePromise: runs a pass's merge and hands its result, or the exception
// it threw, to the promise the pass's owner waits on. Once the promise is
// set the owner may go on; what is still in flight then ends into queues
// nobody reads.

#include <exception>
#include <future>
#include <utility>

namespace Analyze {

template <class Result, class Collect>
void settlePromise(std::promise<Result>& promise, Collect collect)
{
    Result out;
    try {
        collect(out);
    } catch (...) {
        promise.set_exception(std::current_exception());
        return;
    }
    promise.set_value(std::move(out));
}

} // namespace Analyze
