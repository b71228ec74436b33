#pragma once
// SharedMutex: a reader-writer lock, many readers or one writer, for
// std::shared_lock, std::unique_lock and std::lock_guard. Each platform's
// own: the standard one over POSIX threads; on Windows the system's slim
// reader-writer lock, because the standard one of the MinGW runtime (over
// its emulation of POSIX threads) was seen to let a reader in while a writer
// held the lock.

#include <cstddef>

namespace Concurrency {

class SharedMutex {
public:
    SharedMutex();
    ~SharedMutex();
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    // The platform's lock lives here, made and destroyed in place.
    alignas(std::max_align_t) unsigned char native[64];
};

} // namespace Concurrency
