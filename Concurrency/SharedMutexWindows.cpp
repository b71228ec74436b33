/*
 * Forwards each lock call to a slim reader-writer lock built in the object's own bytes, exclusive
 * for writers and shared for readers.
 */
#include "Concurrency/SharedMutex.h"

#include "Platform/LeanWindows.h"

#include <new>

namespace Concurrency {

namespace {

SRWLOCK* of(unsigned char* native) { return std::launder(reinterpret_cast<SRWLOCK*>(native)); }

} // namespace

static_assert(sizeof(SRWLOCK) <= 64, "the lock fits its room");

// A slim reader-writer lock needs no release.
SharedMutex::SharedMutex() { InitializeSRWLock(new (native) SRWLOCK); }
SharedMutex::~SharedMutex() = default;
void SharedMutex::lock() { AcquireSRWLockExclusive(of(native)); }
void SharedMutex::unlock() { ReleaseSRWLockExclusive(of(native)); }
void SharedMutex::lock_shared() { AcquireSRWLockShared(of(native)); }
// A shared hold must end here, not in unlock(): the system has a separate release for each mode.
void SharedMutex::unlock_shared() { ReleaseSRWLockShared(of(native)); }

} // namespace Concurrency
