// orrisgate-sleepcost: what a one-millisecond sleep really takes here.
//
//     orrisgate-sleepcost [THREADS [SLEEPS]]     (defaults: 7 threads, 1000 sleeps each)
//
// THREADS threads sleep for one millisecond SLEEPS times each, all at once, as
// the analyses of a pass do on the free workers. Prints one line:
//
//     sleep_ms=S threads=T sleeps=N min_ms=A max_ms=B
//
// S is the mean time of one sleep over all threads, A and B the means of the
// fastest and slowest thread, in milliseconds.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    const std::size_t threads = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 7;
    const std::size_t sleeps = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
    if (threads == 0 || sleeps == 0) {
        std::cerr << "usage: orrisgate-sleepcost [THREADS [SLEEPS]]\n";
        return 2;
    }

    std::vector<double> meanMs(threads);
    std::vector<std::thread> sleepers;
    for (std::size_t t = 0; t < threads; ++t)
        sleepers.emplace_back([&meanMs, t, sleeps] {
            const auto begin = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < sleeps; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
            meanMs[t] = spent.count() / static_cast<double>(sleeps);
        });
    for (auto& sleeper : sleepers)
        sleeper.join();

    const double mean = std::accumulate(meanMs.begin(), meanMs.end(), 0.0) / static_cast<double>(threads);
    const auto [fastest, slowest] = std::minmax_element(meanMs.begin(), meanMs.end());
    std::cout << "sleep_ms=" << mean << " threads=" << threads << " sleeps=" << sleeps << " min_ms=" << *fastest
              << " max_ms=" << *slowest << "\n";
    return 0;
}
