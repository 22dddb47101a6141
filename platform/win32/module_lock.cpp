// The module lock on Windows: a critical section, set up once with the calls
// that Windows XP has (no condition variables, slim locks or one-time
// initialisation objects), and the id of the thread that holds it, since a
// critical section lets its owner enter again.
#include <windows.h>

#include "../module_lock.h"

namespace platform {

namespace {

CRITICAL_SECTION moduleSection;

// 0: not set up, 1: being set up by one thread, 2: ready.
volatile LONG sectionState = 0;

// The thread inside the lock, 0 when none. Only the holder stores its own id,
// so a thread that reads its own id here is the holder; any other value means
// it is not.
volatile LONG holderThread = 0;

LONG CurrentThread() { return static_cast<LONG>(GetCurrentThreadId()); }

}  // namespace

void SetUpModuleLock() {
    if (InterlockedCompareExchange(&sectionState, 0, 0) == 2) return;
    if (InterlockedCompareExchange(&sectionState, 1, 0) == 0) {
        InitializeCriticalSection(&moduleSection);
        InterlockedExchange(&sectionState, 2);
        return;
    }
    while (InterlockedCompareExchange(&sectionState, 0, 0) != 2) Sleep(0);
}

void TearDownModuleLock() {
    if (InterlockedCompareExchange(&sectionState, 0, 2) == 2) DeleteCriticalSection(&moduleSection);
}

bool EnterModuleLock() {
    SetUpModuleLock();
    if (InterlockedCompareExchange(&holderThread, 0, 0) == CurrentThread()) return false;
    EnterCriticalSection(&moduleSection);
    InterlockedExchange(&holderThread, CurrentThread());
    return true;
}

void LeaveModuleLock() {
    InterlockedExchange(&holderThread, 0);
    LeaveCriticalSection(&moduleSection);
}

}  // namespace platform
