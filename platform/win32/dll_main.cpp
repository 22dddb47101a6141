// The DLL's entry function. The run-time start-up has constructed the
// module-wide objects before it runs; it keeps the instance handle, which the
// dialog and the string resources are loaded through, and sets up the module
// lock before any export can be called.
#include <windows.h>

#include "../module_instance.h"
#include "../module_lock.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        platform::KeepModuleInstance(instance);
        platform::SetUpModuleLock();
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary. At process exit (reserved set) the other
        // threads are gone, perhaps inside the lock, and it is left alone.
        platform::TearDownModuleLock();
    }
    return TRUE;
}
