// The resources inside the built REVIRU32.DLL, as the system finds them:
// dialog 8001 and the four strings in language 1028, decoded from their
// binary form and held against the portable build's tables.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_user.h"
#include "resources/save_options_dialog.h"
#include "resources/string_table.h"

namespace {

// Copies a resource out of the built DLL as raw bytes and walks through it with a Reader, whose
// single position moves on with every value taken. The tests must therefore ask for the fields in
// exactly the order of the binary format, as one read too many or too few shifts everything after
// it. Reading past the end gives zeros instead of failing, so each test finishes by asking
// Overrun().
const WORD kLanguage = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);
// The sublanguage sits above the ten bits of the primary language: 1 << 10 | 4 is 1028.
static_assert(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL) == 1028, "language 1028");

// Gives an empty vector when the module has no such resource in this language, which the callers
// assert against before decoding.
std::vector<BYTE> Resource(HMODULE module, LPCSTR type, unsigned id) {
    HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), kLanguage);
    if (found == nullptr) return {};
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return std::vector<BYTE>(bytes, bytes + SizeofResource(module, found));
}

// Reads the little-endian pieces of a resource in order.
class Reader {
public:
    explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}
    WORD Word() {
        WORD value = 0;
        // Past the end the value stays 0 but the position still advances, which is how Overrun()
        // learns of it.
        if (at_ + 2 <= bytes_.size()) std::memcpy(&value, &bytes_[at_], 2);
        at_ += 2;
        return value;
    }
    DWORD Dword() {
        // Read in a statement of its own, because the two operands of | may be evaluated in either
        // order and the low word comes first in the data.
        const WORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    // A zero-terminated UTF-16 text of ASCII characters.
    std::string Text() {
        std::string text;
        // Word() gives 0 past the end, so a text without its terminator still ends the loop.
        for (WORD c = Word(); c != 0 && at_ <= bytes_.size(); c = Word()) {
            text += static_cast<char>(c);
        }
        return text;
    }
    // A name or an ordinal (0xFFFF, then the number).
    std::string NameOrOrdinal() {
        // Looks ahead without moving, since a text has no marker and its first character would be
        // lost. The words 0xFFFF, 0x0080 give "#128"; a single 0 word is an absent name and gives
        // "".
        if (at_ + 2 <= bytes_.size() && bytes_[at_] == 0xFF && bytes_[at_ + 1] == 0xFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        return Text();
    }
    // Rounds up to a multiple of 4 from the start of the resource: 42 becomes 44, and 44 stays.
    void AlignToDword() { at_ = (at_ + 3) & ~static_cast<std::size_t>(3); }
    bool Overrun() const { return at_ > bytes_.size(); }

private:
    const std::vector<BYTE>& bytes_;
    std::size_t at_ = 0;
};

// Builds the style word expected in the DLL from the portable template: the kind picks the button
// type, and the two flags add the tab stop and the group start.
DWORD ControlStyle(const ControlTemplate& control) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (control.kind) {
        case ControlKind::DefaultPushButton:
            style |= BS_DEFPUSHBUTTON;
            break;
        case ControlKind::PushButton:
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::AutoCheckBox:
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::GroupBox:
            style |= BS_GROUPBOX;
            break;
        case ControlKind::AutoRadioButton:
            style |= BS_AUTORADIOBUTTON;
            break;
    }
    if (control.tabStop) style |= WS_TABSTOP;
    if (control.startsGroup) style |= WS_GROUP;
    return style;
}

TEST(DllResources, DialogIsTheTemplateByteForByte) {
    const dialog_test::ModuleCopy* module = dialog_test::LoadModuleCopy();
    ASSERT_NE(module, nullptr);
    const auto library = static_cast<HMODULE>(module->library);
    const std::vector<BYTE> bytes = Resource(library, MAKEINTRESOURCEA(5), 8001);
    ASSERT_FALSE(bytes.empty()) << "no dialog 8001 in language 1028";

    const DialogTemplate& dialog = kSaveOptionsDialog;
    Reader in(bytes);
    EXPECT_EQ(in.Dword(),
              static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(in.Dword(), 0u);  // no extended style
    ASSERT_EQ(in.Word(), dialog.controlCount);
    // Word() is unsigned, so signed fields are cast back before the comparison; a stored 0xFFFF
    // has to read as -1.
    EXPECT_EQ(static_cast<SHORT>(in.Word()), dialog.x);
    EXPECT_EQ(static_cast<SHORT>(in.Word()), dialog.y);
    EXPECT_EQ(static_cast<SHORT>(in.Word()), dialog.width);
    EXPECT_EQ(static_cast<SHORT>(in.Word()), dialog.height);
    EXPECT_EQ(in.NameOrOrdinal(), "");  // no menu
    EXPECT_EQ(in.NameOrOrdinal(), "");  // the standard dialog class
    EXPECT_EQ(in.Text(), dialog.caption);
    // The point size and the font name follow the caption only because the style has DS_SETFONT;
    // without it the controls would begin here.
    EXPECT_EQ(in.Word(), dialog.fontPoints);
    EXPECT_EQ(in.Text(), dialog.fontName);
    for (unsigned i = 0; i < dialog.controlCount; ++i) {
        const ControlTemplate& control = dialog.controls[i];
        SCOPED_TRACE(control.text);
        // The texts before it vary in length, but each control record begins on a 4-byte boundary.
        in.AlignToDword();
        EXPECT_EQ(in.Dword(), ControlStyle(control));
        EXPECT_EQ(in.Dword(), 0u);
        EXPECT_EQ(static_cast<SHORT>(in.Word()), control.x);
        EXPECT_EQ(static_cast<SHORT>(in.Word()), control.y);
        EXPECT_EQ(static_cast<SHORT>(in.Word()), control.width);
        EXPECT_EQ(static_cast<SHORT>(in.Word()), control.height);
        EXPECT_EQ(static_cast<SHORT>(in.Word()), control.id);
        EXPECT_EQ(in.NameOrOrdinal(), "#128");  // the button class
        EXPECT_EQ(in.NameOrOrdinal(), control.text);
        EXPECT_EQ(in.Word(), 0u);  // no creation data
    }
    EXPECT_FALSE(in.Overrun());
}

// A string table block holds 16 counted UTF-16 strings, ids 16 * (block - 1) on.
TEST(DllResources, StringsAreTheTableInLanguage1028) {
    const dialog_test::ModuleCopy* module = dialog_test::LoadModuleCopy();
    ASSERT_NE(module, nullptr);
    const auto library = static_cast<HMODULE>(module->library);
    for (unsigned i = 0; i < kStringTableSize; ++i) {
        const unsigned id = kStringTable[i].id;
        SCOPED_TRACE(kStringTable[i].text);
        // Id 35, for example, lies in block 35 / 16 + 1 = 3, after the 35 % 16 = 3 strings that
        // the loop below skips.
        const std::vector<BYTE> block = Resource(library, MAKEINTRESOURCEA(6), id / 16 + 1);
        ASSERT_FALSE(block.empty()) << "no string block in language 1028 for " << id;
        Reader in(block);
        // An unused id still has its count word, with length 0, so every earlier slot must be
        // stepped over.
        for (unsigned skip = 0; skip < id % 16; ++skip) {
            const WORD length = in.Word();
            for (WORD c = 0; c < length; ++c) in.Word();
        }
        std::string text;
        // These strings carry a length and no terminating zero, so Text() would run on into the
        // next one.
        for (WORD length = in.Word(); length > 0; --length) text += static_cast<char>(in.Word());
        EXPECT_EQ(text, kStringTable[i].text);
        EXPECT_FALSE(in.Overrun());
    }
}

}  // namespace
