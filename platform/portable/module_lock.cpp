// The module lock on POSIX: a mutex, and a per-thread flag that tells a call
// from the thread that holds it.
#include <pthread.h>

#include "../module_lock.h"

namespace platform {

namespace {
pthread_mutex_t moduleMutex = PTHREAD_MUTEX_INITIALIZER;
thread_local bool heldByThisThread = false;
}  // namespace

void SetUpModuleLock() {}  // statically initialised

void TearDownModuleLock() {}

bool EnterModuleLock() {
    if (heldByThisThread) return false;
    pthread_mutex_lock(&moduleMutex);
    heldByThisThread = true;
    return true;
}

void LeaveModuleLock() {
    heldByThisThread = false;
    pthread_mutex_unlock(&moduleMutex);
}

}  // namespace platform
