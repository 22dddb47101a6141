// A DLL that imports what Windows XP SP3 lacks, beside one function that XP
// has, so that the import check shows it refuses exactly the former.
#define _WIN32_WINNT 0x0600
#include <windows.h>

using AnyFunction = void (*)();

// Exported, so that every entry stays and each function is imported.
extern "C" __declspec(dllexport) const AnyFunction probeImports[] = {
    reinterpret_cast<AnyFunction>(GetTickCount64),
    reinterpret_cast<AnyFunction>(InitializeSRWLock),
    reinterpret_cast<AnyFunction>(AcquireSRWLockExclusive),
    reinterpret_cast<AnyFunction>(InitializeConditionVariable),
    reinterpret_cast<AnyFunction>(SleepConditionVariableCS),
    reinterpret_cast<AnyFunction>(InitOnceExecuteOnce),
    reinterpret_cast<AnyFunction>(FlsAlloc),
    reinterpret_cast<AnyFunction>(CreateEventExW),
    reinterpret_cast<AnyFunction>(CreateSemaphoreExW),
    reinterpret_cast<AnyFunction>(InitializeCriticalSectionEx),
    reinterpret_cast<AnyFunction>(GetTickCount),
};
