// The DLL's entry function. The run-time start-up has constructed the
// module-wide objects before it runs; it only keeps the instance handle, which
// the dialog and the string resources are loaded through.
#include <windows.h>

#include "../../plugin/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) moduleInstance = instance;
    return TRUE;
}
