// The module lock on POSIX: a mutex, and the thread that holds it, to tell a
// call from that thread. Only the holder stores its own id, and it marks the
// lock free again before it lets the mutex go, so a thread that finds the
// lock marked held with its own id is the holder; any other reading means it
// is not. Plain statics, no thread-local storage: a library loaded with
// dlopen would take that from the dynamic TLS, which some tools that walk
// every thread's memory (the leak checker of the sanitizers) cannot follow.
#include <pthread.h>

#include <atomic>

#include "../module_lock.h"

namespace platform {

namespace {
pthread_mutex_t moduleMutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> held{false};
std::atomic<pthread_t> holder{};

bool HeldByThisThread() { return held.load() && pthread_equal(holder.load(), pthread_self()); }
}  // namespace

void SetUpModuleLock() {}  // statically initialised

void TearDownModuleLock() {}

bool EnterModuleLock() {
    if (HeldByThisThread()) return false;
    pthread_mutex_lock(&moduleMutex);
    holder.store(pthread_self());
    held.store(true);
    return true;
}

void LeaveModuleLock() {
    held.store(false);
    pthread_mutex_unlock(&moduleMutex);
}

}  // namespace platform
