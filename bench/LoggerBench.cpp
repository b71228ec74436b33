// Logger::write into a stream that discards everything, so only the Logger's
// own costs show: the copy and the queue on the writers' side, the dequeue and
// the insertion on the logger thread's side.

#include "Logger/Logger.h"

#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

NullBuffer nullBuffer;
std::ostream nullStream(&nullBuffer);
Logger benchLog;

const std::string analysisLine =
    "\n  analyzing file \"/tmp/tree/core_12/detail_345/parser_6789.cpp\" on thread 140234567890";

// What a writer pays per text, on 1 to 8 writer threads at once. The logger
// thread drains the texts after the timed loop.
void BM_LoggerWrite(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        benchLog.attach(&nullStream);
        benchLog.start();
    }
    for (auto _ : state)
        benchLog.write(analysisLine);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        benchLog.stop();
}
BENCHMARK(BM_LoggerWrite)->ThreadRange(1, 8)->UseRealTime()->MinTime(0.2);

// Texts per second through the whole Logger: start, a batch of writes, and a
// stop that returns once the logger thread has inserted all of them.
void BM_LoggerWriteAndDrain(benchmark::State& state)
{
    const auto batch = state.range(0);
    benchLog.attach(&nullStream);
    for (auto _ : state) {
        benchLog.start();
        for (int64_t i = 0; i < batch; ++i)
            benchLog.write(analysisLine);
        benchLog.stop();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_LoggerWriteAndDrain)->Arg(10000)->UseRealTime();

} // namespace
