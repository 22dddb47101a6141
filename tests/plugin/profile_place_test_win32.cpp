// The profile lies beside the DLL wherever the DLL lies: in a folder whose
// name the ANSI code page cannot spell, and at a path of MAX_PATH characters
// or more. Each case copies the built DLL there, stores a choice by hand
// beside it, checks that the dialog opens with that choice, makes another
// one and finds it in the same file, while the Windows folder's profile stays
// as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_user.h"
#include "resources/resource_ids.h"

namespace dialog_test {
namespace {

// Chinese and Greek: no character of either is in the Western code page.
const wchar_t kUnspellableFolder[] = L"\u56fe\u50cf\u6a21\u5757 \u03a9\u03bc\u03ad\u03b3\u03b1";

struct PlaceCase {
    const char* name;
    bool unspellableFolder;
    std::size_t dllPathLength;  // 0: as long as the folders make it
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

const PlaceCase kCases[] = {
    {"UnspellableFolder", true, 0},
    {"Path258", false, 258},  // the profile's path, two shorter, fits MAX_PATH
    {"Path260", false, 260},  // the DLL's path fills MAX_PATH, the profile's does not
    {"Path300", false, 300},  // neither fits
    {"UnspellableFolderPath300", true, 300},
};

std::wstring Prefixed(const std::wstring& path) { return L"\\\\?\\" + path; }

std::wstring ProgramFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size())
        path.resize(path.size() * 2);
    std::wstring program(path.data(), length);
    return program.substr(0, program.rfind(L'\\') + 1);
}

// The whole file, or nothing when it cannot be read.
std::string ReadWhole(const std::wstring& path) {
    HANDLE file = CreateFileW(Prefixed(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Prefixed(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const BOOL written =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(file);
    return written && put == bytes.size();
}

std::wstring WindowsFolderProfile() {
    wchar_t folder[MAX_PATH] = {};
    GetWindowsDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\RUZEDA.INI";
}

class ProfilePlaceTest : public ::testing::TestWithParam<PlaceCase> {
protected:
    void SetUp() override {
        root_ = ProgramFolder() + L"profile_place." + std::to_wstring(GetCurrentProcessId());
        std::wstring folder = root_ + L"\\";
        ASSERT_TRUE(MakeFolder(folder));
        if (GetParam().unspellableFolder) {
            ASSERT_TRUE(MakeFolder(folder += std::wstring(kUnspellableFolder) + L"\\"));
        }
        const std::size_t wanted = GetParam().dllPathLength;
        const std::size_t dllName = std::wstring(L"REVIRU32.DLL").size();
        if (wanted != 0) {
            ASSERT_LT(folder.size() + dllName + 2, wanted) << "the build folder is too deep";
            // Folders of up to 100 characters, separators included in what
            // is left, and never a single character left for the last one.
            for (std::size_t left = wanted - dllName - folder.size(); left > 0;) {
                std::size_t name = left - 1 > 100 ? 100 : left - 1;
                if (left - (name + 1) == 1) --name;
                ASSERT_TRUE(MakeFolder(folder += std::wstring(name, L'a') + L"\\"));
                left -= name + 1;
            }
        }
        folder_ = folder;
        dll_ = folder + L"REVIRU32.DLL";
        if (wanted != 0) {
            ASSERT_EQ(dll_.size(), wanted);
        }
        ASSERT_TRUE(CopyFileW(Prefixed(ProgramFolder() + L"REVIRU32.DLL").c_str(),
                              Prefixed(dll_).c_str(), FALSE))
            << "error " << GetLastError();
        library_ = LoadLibraryW(dll_.c_str());
        ASSERT_NE(library_, nullptr) << "error " << GetLastError();
        module_.library = library_;
        module_.setSaveOption = reinterpret_cast<decltype(module_.setSaveOption)>(
            reinterpret_cast<void*>(GetProcAddress(library_, MAKEINTRESOURCEA(11))));
        ASSERT_NE(module_.setSaveOption, nullptr);
        windowsProfileBefore_ = ReadWhole(WindowsFolderProfile());
    }

    void TearDown() override {
        if (library_ != nullptr) FreeLibrary(library_);
        DeleteFileW(Prefixed(folder_ + L"RUZEDA.INI").c_str());
        DeleteFileW(Prefixed(dll_).c_str());
        for (std::wstring folder : made_) RemoveDirectoryW(Prefixed(folder).c_str());
    }

    bool MakeFolder(const std::wstring& folder) {
        if (!CreateDirectoryW(Prefixed(folder).c_str(), nullptr)) return false;
        made_.insert(made_.begin(), folder);
        return true;
    }

    // The path the module itself is given by the system.
    std::wstring LoadedPath() const {
        std::vector<wchar_t> path(1024);
        const DWORD length =
            GetModuleFileNameW(library_, path.data(), static_cast<DWORD>(path.size()));
        return std::wstring(path.data(), length);
    }

    std::wstring root_, folder_, dll_;
    std::vector<std::wstring> made_;  // deepest first
    HMODULE library_ = nullptr;
    ModuleCopy module_;
    std::string windowsProfileBefore_;
};

TEST_P(ProfilePlaceTest, DialogReadsAndWritesTheProfileBesideTheDll) {
    ASSERT_EQ(LoadedPath(), dll_) << "another copy of the module was loaded";
    const std::wstring profile = folder_ + L"RUZEDA.INI";
    ASSERT_TRUE(WriteWhole(profile, "[PNG]\r\nQUALITY=1\r\nINTERLACE=1\r\n"));

    Seen seen;
    const UserScript user{{IDC_QUALITY_BEST_SPEED, IDC_INTERLACE}, Leave::OkButton};
    ASSERT_EQ(RunDialog(module_, user, seen), 1);
    EXPECT_EQ(seen.opened, (Checks{false, true, false, true})) << "the stored choice was not read";
    EXPECT_EQ(seen.beforeLeaving, (Checks{false, false, true, false}));

    const std::string stored = ReadWhole(profile);
    EXPECT_NE(stored.find("QUALITY=2"), std::string::npos) << stored;
    EXPECT_NE(stored.find("INTERLACE=0"), std::string::npos) << stored;
    EXPECT_EQ(ReadWhole(WindowsFolderProfile()), windowsProfileBefore_)
        << "the Windows folder's profile changed";
}

INSTANTIATE_TEST_SUITE_P(Places, ProfilePlaceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace dialog_test
