// BlockingQueue hand-offs between several producer and several consumer
// threads, for the two element types the program queues: log texts and work
// items. Items per second are hand-offs over wall-clock time.

#include "Threads/BlockingQueue.h"
#include "Threads/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A text of the length of an analysis line, too long for the short-string buffer.
std::string sampleValue(std::string*)
{
    return "\n  analyzing file \"/tmp/tree/core_12/detail_345/parser_6789.cpp\" on thread 140234567890";
}

// A per-file item as the pass posts it: a pointer and a copy of a path.
WorkItem sampleValue(WorkItem*)
{
    static int owner = 0;
    return [object = &owner, path = std::string("/tmp/tree/core_12/detail_345/parser_6789.cpp")] {
        return object != nullptr && !path.empty();
    };
}

// Arguments: producers P, consumers C, run on P + C threads. Per iteration each
// producer enqueues C items and each consumer dequeues P, so every run puts in
// exactly what it takes out and no consumer is left waiting.
template <typename T>
void BM_QueueHandOff(benchmark::State& state)
{
    static BlockingQueue<T> queue;
    const auto producers = static_cast<int>(state.range(0));
    const auto consumers = static_cast<int>(state.range(1));
    const bool isProducer = state.thread_index() < producers;
    const T value = sampleValue(static_cast<T*>(nullptr));
    for (auto _ : state) {
        if (isProducer) {
            for (int i = 0; i < consumers; ++i)
                queue.enqueue(value);
        } else {
            for (int i = 0; i < producers; ++i)
                benchmark::DoNotOptimize(queue.dequeue());
        }
    }
    if (!isProducer)
        state.SetItemsProcessed(state.iterations() * producers);
}

} // namespace

// One each; a few of each; many writers and one taker (a Logger's queue); one
// poster and eight takers (the pool's queue while the search posts).
#define QUEUE_CONFIGS(T)                                                                      \
    BENCHMARK_TEMPLATE(BM_QueueHandOff, T)->Args({1, 1})->Threads(2)->UseRealTime();          \
    BENCHMARK_TEMPLATE(BM_QueueHandOff, T)->Args({4, 4})->Threads(8)->UseRealTime();          \
    BENCHMARK_TEMPLATE(BM_QueueHandOff, T)->Args({7, 1})->Threads(8)->UseRealTime();          \
    BENCHMARK_TEMPLATE(BM_QueueHandOff, T)->Args({1, 8})->Threads(9)->UseRealTime();

QUEUE_CONFIGS(std::string)
QUEUE_CONFIGS(WorkItem)
