// The dialog exists twice: as dialog 8001 in the DLL's resource script and as
// the template the portable build shows. This reads the script and holds it
// against the template, control by control.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "resources/save_options_dialog.h"
#include "resources/string_table.h"

namespace {

// Binary mode keeps the line ends as the file has them, so the patterns below allow an optional
// \r. A file that cannot be opened gives an empty string, not an error.
std::string ReadScript() {
    std::ifstream in(REVIRU_RESOURCE_SCRIPT_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Order, spacing and repeats do not count: "A | B" and "B|A" both give {A, B}. A NOT would stay in
// the set as a word of its own and fail the comparison.
std::set<std::string> Flags(const std::string& styles) {
    std::set<std::string> flags;
    std::istringstream words(std::regex_replace(styles, std::regex("\\|"), " "));
    for (std::string word; words >> word;) flags.insert(word);
    return flags;
}

// The script is read as plain text, with no preprocessor run, so its symbols are resolved here. A
// new id in the script needs an entry, or the assertions before at() fail.
const std::map<std::string, int> kSymbols = {
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"-1", -1},
    {"IDC_INTERLACE", IDC_INTERLACE},
    {"IDC_QUALITY_NORMAL", IDC_QUALITY_NORMAL},
    {"IDC_QUALITY_BEST_SIZE", IDC_QUALITY_BEST_SIZE},
    {"IDC_QUALITY_BEST_SPEED", IDC_QUALITY_BEST_SPEED},
    {"IDS_PROFILE_NAME", IDS_PROFILE_NAME},
    {"IDS_SECTION_PNG", IDS_SECTION_PNG},
    {"IDS_KEY_INTERLACE", IDS_KEY_INTERLACE},
    {"IDS_KEY_QUALITY", IDS_KEY_QUALITY},
};

// The statement of each kind, and the button style that it must carry.
struct KindSpelling {
    const char* statement;
    const char* style;
};

KindSpelling Spelling(ControlKind kind) {
    switch (kind) {
        case ControlKind::DefaultPushButton:
            return {"DEFPUSHBUTTON", "BS_DEFPUSHBUTTON"};
        case ControlKind::PushButton:
            return {"PUSHBUTTON", "BS_PUSHBUTTON"};
        case ControlKind::AutoCheckBox:
            return {"AUTOCHECKBOX", "BS_AUTOCHECKBOX"};
        case ControlKind::GroupBox:
            return {"GROUPBOX", "BS_GROUPBOX"};
        case ControlKind::AutoRadioButton:
            return {"AUTORADIOBUTTON", "BS_AUTORADIOBUTTON"};
    }
    // Reached only by a kind without a case above. The control pattern needs at least one
    // character for the statement, so this empty one matches no control and the test fails.
    return {"", ""};
}

TEST(DialogTemplate, ResourceScriptHoldsTheSameDialog) {
    const std::string script = ReadScript();
    ASSERT_FALSE(script.empty()) << REVIRU_RESOURCE_SCRIPT_FILE;
    const DialogTemplate& dialog = kSaveOptionsDialog;
    EXPECT_EQ(dialog.id, 8001u);

    std::smatch head;
    // The five header lines must follow one another in this order; an extra statement between them
    // fails the match. Only x and y may be negative. The matches point into script, which must
    // outlive head.
    ASSERT_TRUE(std::regex_search(
        script, head,
        std::regex("IDD_SAVE_OPTIONS DIALOG (-?\\d+), (-?\\d+), (\\d+), (\\d+)\\r?\\n"
                   "STYLE ([^\\r\\n]+)\\r?\\nCAPTION \"([^\"]*)\"\\r?\\n"
                   "FONT (\\d+), \"([^\"]*)\"\\r?\\nBEGIN\\r?\\n")));
    EXPECT_EQ(std::stoi(head[1]), dialog.x);
    EXPECT_EQ(std::stoi(head[2]), dialog.y);
    EXPECT_EQ(std::stoi(head[3]), dialog.width);
    EXPECT_EQ(std::stoi(head[4]), dialog.height);
    EXPECT_EQ(Flags(head[5]), (std::set<std::string>{"WS_POPUP", "WS_CAPTION", "WS_SYSMENU",
                                                     "DS_MODALFRAME", "DS_SETFONT"}));
    EXPECT_EQ(head[6], dialog.caption);
    EXPECT_EQ(std::stoi(head[7]), dialog.fontPoints);
    EXPECT_EQ(head[8], dialog.fontName);

    // Ends at the first END in the text, so no control text may contain those capitals. The body
    // needs a variable of its own because the matches collected below hold iterators into it.
    const std::string body = head.suffix().str().substr(0, head.suffix().str().find("END"));
    const std::regex control(
        "(\\w+) \"([^\"]*)\", (\\S+), (\\d+), (\\d+), (\\d+), (\\d+), ([^\\r\\n]+)");
    std::vector<std::smatch> controls;
    for (std::sregex_iterator it(body.begin(), body.end(), control), end; it != end; ++it) {
        controls.push_back(*it);
    }
    // A statement that does not fit the pattern, such as one without a style, is skipped by the
    // search and shows as a wrong count. The loop indexes both lists with i, so it must not run
    // then.
    ASSERT_EQ(controls.size(), dialog.controlCount);
    for (unsigned i = 0; i < dialog.controlCount; ++i) {
        const ControlTemplate& expected = dialog.controls[i];
        const std::smatch& found = controls[i];
        SCOPED_TRACE(expected.text);
        const KindSpelling spelling = Spelling(expected.kind);
        EXPECT_EQ(found[1], spelling.statement);
        EXPECT_EQ(found[2], expected.text);
        ASSERT_EQ(kSymbols.count(found[3]), 1u) << found[3];
        EXPECT_EQ(kSymbols.at(found[3]), expected.id);
        EXPECT_EQ(std::stoi(found[4]), expected.x);
        EXPECT_EQ(std::stoi(found[5]), expected.y);
        EXPECT_EQ(std::stoi(found[6]), expected.width);
        EXPECT_EQ(std::stoi(found[7]), expected.height);
        // The full style, always: a statement without one adds its own
        // defaults, such as a tab stop on every radio button.
        std::set<std::string> styles{spelling.style};
        if (expected.tabStop) styles.insert("WS_TABSTOP");
        if (expected.startsGroup) styles.insert("WS_GROUP");
        // A surplus flag fails as a missing one does: a radio button with tabStop alone must give
        // exactly {BS_AUTORADIOBUTTON, WS_TABSTOP}.
        EXPECT_EQ(Flags(found[8]), styles);
    }
}

TEST(DialogTemplate, ResourceScriptHoldsTheSameStrings) {
    const std::string script = ReadScript();
    std::map<int, std::string> strings;
    // A match ends at the closing quote, which leaves the line break for the next entry to begin
    // with.
    const std::regex entry("\\n\\s+(IDS_\\w+) \"([^\"]*)\"");
    for (std::sregex_iterator it(script.begin(), script.end(), entry), end; it != end; ++it) {
        ASSERT_EQ(kSymbols.count((*it)[1]), 1u) << (*it)[1];
        strings[kSymbols.at((*it)[1])] = (*it)[2];
    }
    std::map<int, std::string> table;
    for (unsigned i = 0; i < kStringTableSize; ++i) {
        table[static_cast<int>(kStringTable[i].id)] = kStringTable[i].text;
    }
    EXPECT_EQ(strings, table);
    // kSymbols takes its numbers from the header, so the comparison above would follow a
    // renumbering there. The literals pin the numbers themselves.
    EXPECT_EQ(table,
              (std::map<int, std::string>{
                  {82, "RUZEDA.INI"}, {8051, "PNG"}, {8052, "INTERLACE"}, {8054, "QUALITY"}}));
}

// Every resource of the script is in language 1028: one LANGUAGE statement
// before the first resource, and no other.
TEST(DialogTemplate, ResourceScriptIsInOneLanguage) {
    const std::string script = ReadScript();
    const auto language = script.find("\nLANGUAGE LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL");
    ASSERT_NE(language, std::string::npos);
    // Starts one character on, or it would find the statement just located.
    EXPECT_EQ(script.find("\nLANGUAGE", language + 1), std::string::npos);
    EXPECT_LT(language, script.find("DIALOG"));
    EXPECT_LT(language, script.find("STRINGTABLE"));
}

}  // namespace
