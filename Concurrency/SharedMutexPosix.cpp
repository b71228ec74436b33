/*
 * Keeps a std::shared_mutex inside the object's raw bytes and forwards each lock call to it
 * through of().
 */
#include "Concurrency/SharedMutex.h"

#include <new>
#include <shared_mutex>

namespace Concurrency {

namespace {

std::shared_mutex& of(unsigned char* native) { return *std::launder(reinterpret_cast<std::shared_mutex*>(native)); }

} // namespace

static_assert(sizeof(std::shared_mutex) <= 64, "the lock fits its room");

SharedMutex::SharedMutex() { new (native) std::shared_mutex(); }
// Nothing ends an object made by placement new on its own, so its destructor is called by hand
// here.
SharedMutex::~SharedMutex() { of(native).~shared_mutex(); }
void SharedMutex::lock() { of(native).lock(); }
void SharedMutex::unlock() { of(native).unlock(); }
void SharedMutex::lock_shared() { of(native).lock_shared(); }
void SharedMutex::unlock_shared() { of(native).unlock_shared(); }

} // namespace Concurrency
