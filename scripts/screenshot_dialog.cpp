// Opens the save-options dialog of REVIRU32.DLL for a screenshot: loads the
// DLL given on the command line, calls fioSetSaveOption (ordinal 11) and, once
// the dialog is up, writes its screen rectangle ("W H X Y") to READY_FILE.
// When DONE_FILE appears, it presses Cancel, so the profile stays untouched.
// Run by screenshot-dialog.sh.
#include <windows.h>

#include <cstdio>

namespace {

const char* readyFile;
const char* doneFile;
bool announced = false;

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowA("#32770", "Dialog");
    if (dialog == nullptr) return;
    if (!announced) {
        RECT frame;
        GetWindowRect(dialog, &frame);
        if (FILE* out = std::fopen(readyFile, "w")) {
            std::fprintf(out, "%ld %ld %ld %ld\n", frame.right - frame.left,
                         frame.bottom - frame.top, frame.left, frame.top);
            std::fclose(out);
        }
        announced = true;
        return;
    }
    if (GetFileAttributesA(doneFile) == INVALID_FILE_ATTRIBUTES) return;
    KillTimer(nullptr, timer);
    SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: screenshot_dialog DLL READY_FILE DONE_FILE\n");
        return 2;
    }
    readyFile = argv[2];
    doneFile = argv[3];
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    auto setSaveOption = reinterpret_cast<int(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(11))));
    if (setSaveOption == nullptr) return 1;
    // Let the dialog settle (fonts, first paint) before it is announced.
    SetTimer(nullptr, 0, 500, Tick);
    const int result = setSaveOption();
    std::printf("fioSetSaveOption returned %d\n", result);
    return result == IDCANCEL ? 0 : 1;
}
