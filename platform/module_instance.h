// The module's instance handle on Windows (its HINSTANCE), through which the
// dialog, the string resources and the module's own path are found. The
// DLL's entry keeps it when the module is loaded; a program that links the
// module's code without that entry keeps its own (GetModuleHandle(nullptr)),
// where it links the resources too. The portable build has none.
#pragma once

namespace platform {

void KeepModuleInstance(void* instance);
void* ModuleInstance();

}  // namespace platform
