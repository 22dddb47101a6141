// Hand-edited profiles and what the settings read from them, the same on
// both builds: the DLL reads them with the system's profile functions, the
// portable build with its own reader. The expected values were first taken
// from GetPrivateProfileIntA under Wine; the test on the DLL keeps them honest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace profile_cases {

// A value that no row stores: the reader's fallback, told apart from a
// stored 0.
constexpr std::int32_t kAbsent = 77;

// Rows are filled by position, and the last two fields share a type, so swapping them still
// compiles. The parity test writes the file beside the module, then checks it twice: through
// loadSaveOptions, where kAbsent is expected to come out as 0, and through ReadProfileInt with
// kAbsent as the fallback, which tells a missing value from a stored 0.
struct ReadCase {
    // Becomes the parameterised test's name, so it must be unique within the table and hold only
    // characters that GoogleTest accepts in a name, which is why the rows use plain CamelCase.
    const char* name;
    // A std::string rather than a char pointer, because the UTF-16 rows and the zero-byte rows
    // would be cut at their first zero.
    std::string file;
    // Text without leading digits is a stored 0, while an empty value falls back: QUALITY=abc
    // expects 0, but QUALITY= expects kAbsent. Numbers wrap at 32 bits, so 4294967298, which is
    // 2^32 + 2, expects 2.
    std::int32_t quality;    // QUALITY of [PNG], kAbsent when the reader falls back
    // Write kAbsent out even when the row has no INTERLACE: an omitted last initialiser becomes 0,
    // which claims that a 0 is stored.
    std::int32_t interlace;  // INTERLACE of [PNG], likewise
};

// A string literal with the zero bytes inside it.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the literal's closing zero, so N - 1 leaves it out. Passing the length keeps the
    // inner zeros, where the constructor from a bare pointer would stop at the first one: "a\0b"
    // has N = 4 and gives three bytes.
    return std::string(text, N - 1);
}

// Only the last entry gets its line end here; several entries need their own separators, as in
// Png("QUALITY=2\r\nINTERLACE=1"). Entries with zero bytes must come through Bytes, since a plain
// literal would be cut on conversion to std::string.
inline std::string Png(const std::string& entries) { return "[PNG]\r\n" + entries + "\r\n"; }
// The value goes in unchanged, quotes and blanks included: Quality("2") is
// "[PNG]\r\nQUALITY=2\r\n".
inline std::string Quality(const std::string& value) { return Png("QUALITY=" + value); }

// The text in UTF-16 with its byte-order mark.
inline std::string Utf16(const std::u16string& text, bool littleEndian) {
    // The mark is U+FEFF in the chosen byte order. Utf16WithoutMark removes it again with
    // substr(2), so it has to stay exactly two bytes at the front.
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        // '[' is 0x005B, so low is 5B and high is 00: little-endian text gets 5B 00, big-endian 00
        // 5B. Appending single chars keeps those zero bytes.
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    // The length is always even, two bytes for the mark and two for each unit; the odd-length rows
    // add one '\0' themselves.
    return bytes;
}

// Test names and failure messages show the case's name, not its bytes.
inline void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// The table is built on the first call and shared by every file that includes this header, because
// the function is inline.
inline const std::vector<ReadCase>& ReadCases() {
    // Some literals are split on purpose: "\x01" "2" written as one would read as the single
    // escape \x012, and "\0" "2" as the octal escape \02. VeryLongValue expects 29 ones taken
    // modulo 2^32, which is 1729917383. Quoted values keep one digit fewer, 28: 27 zeros followed
    // by 12 inside quotes expects 1, because the 2 is dropped.
    static const std::vector<ReadCase> cases = {
        // Line ends and byte-order marks.
        {"CrLf", Png("QUALITY=2\r\nINTERLACE=1"), 2, 1},
        {"LfOnly", "[PNG]\nQUALITY=2\nINTERLACE=1\n", 2, 1},
        {"CrOnly", "[GIF]\rQUALITY=3\r[PNG]\rQUALITY=2\rINTERLACE=1\r", 2, 1},
        {"LfCr", "[PNG]\n\rQUALITY=2\n\r", 2, kAbsent},
        {"LoneCrEndsTheLine", Png("QUALITY=2\r3"), 2, kAbsent},
        {"NoFinalLineEnd", "[PNG]\r\nQUALITY=2", 2, kAbsent},
        {"Utf8Mark", "\xEF\xBB\xBF" + Png("QUALITY=2\r\nINTERLACE=1"), 2, 1},
        {"Utf8MarkThenKeyOutsideSections", "\xEF\xBB\xBFQUALITY=5\r\n" + Quality("2"), 2, kAbsent},
        {"Utf8MarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF" + Quality("2"), kAbsent, kAbsent},
        {"Utf8MarkInsideTheFile", "[GIF]\r\n\xEF\xBB\xBF" + Quality("2"), kAbsent, kAbsent},
        {"Utf16LittleEndian", Utf16(u"[PNG]\r\nQUALITY=2\r\nINTERLACE=1\r\n", true), 2, 1},
        {"Utf16BigEndian", Utf16(u"[PNG]\r\nQUALITY=2\r\n", false), 2, kAbsent},
        {"Utf16CrOnlyHex", Utf16(u"[PNG]\rQUALITY=0x2\r", true), 2, kAbsent},
        {"Utf16OddLength", Utf16(u"[PNG]\r\nQUALITY=2\r\n", true) + '\0', 2, kAbsent},
        {"Utf16NonAsciiElsewhere",
         Utf16(u"[GIF]\r\nNAME=Zo\u00EB \u3000\r\n[PNG]\r\nQUALITY=1\r\n", true), 1, kAbsent},
        {"Utf16WithoutMark", Utf16(u"[PNG]\r\nQUALITY=2\r\n", true).substr(2), kAbsent, kAbsent},

        // Number forms.
        {"Hex", Quality("0x2"), 2, kAbsent},
        {"HexLetters", Png("QUALITY=0x1F\r\nINTERLACE=0xaB"), 31, 171},
        {"HexCapitalXIsNoPrefix", Quality("0X2"), 0, kAbsent},
        {"HexWithoutDigits", Quality("0x"), 0, kAbsent},
        {"HexBadDigit", Quality("0xg"), 0, kAbsent},
        {"HexAllOnes", Quality("0xFFFFFFFF"), -1, kAbsent},
        {"HexWrapsAt32Bits", Quality("0x100000002"), 2, kAbsent},
        {"HexNegative", Png("QUALITY=-0x2\r\nINTERLACE=+0x2"), -2, 2},
        {"HexSignAfterPrefix", Quality("0x-2"), 0, kAbsent},
        {"Octal", Png("QUALITY=0o7\r\nINTERLACE=0o8"), 7, 0},
        {"Binary", Png("QUALITY=0b101\r\nINTERLACE=0b2"), 5, 0},
        {"LeadingZeroStaysDecimal", Quality("010"), 10, kAbsent},
        {"Signs", Png("QUALITY=+2\r\nINTERLACE=-2"), 2, -2},
        {"TwoSigns", Png("QUALITY=+-2\r\nINTERLACE=- 2"), 0, 0},
        {"SignAlone", Quality("-"), 0, kAbsent},
        {"TrailingJunk", Png("QUALITY=2abc\r\nINTERLACE=1 ; on"), 2, 1},
        {"DecimalPoint", Quality("2.9"), 2, kAbsent},
        {"NoDigits", Quality("abc"), 0, kAbsent},
        {"WrapsAt32Bits", Png("QUALITY=4294967298\r\nINTERLACE=99999999999"), 2, 1215752191},
        {"PastInt32Max", Png("QUALITY=2147483648\r\nINTERLACE=-4294967295"), INT32_MIN, 1},
        {"ValueWithEquals", Png("QUALITY=2=3\r\nINTERLACE==1"), 2, 0},
        // Only the first 29 characters of a value are read.
        {"Digits28", Quality(std::string(27, '0') + "1"), 1, kAbsent},
        {"Digits29", Quality(std::string(28, '0') + "1"), 1, kAbsent},
        {"Digits30", Quality(std::string(29, '0') + "1"), 0, kAbsent},
        {"VeryLongValue", Quality(std::string(100000, '1')), 1729917383, kAbsent},

        // Blanks, controls and empty values.
        {"BlanksAround", Png("  QUALITY  =  2  \r\n\tINTERLACE\t=\t1\t"), 2, 1},
        {"CtrlZIsBlank", Png("QUALITY=2\x1A\r\n\x1AINTERLACE=1"), 2, 1},
        {"VerticalTabAndFormFeed", Png("QUALITY=\v2\r\n\fINTERLACE=1"), 2, 1},
        {"ControlBeforeDigits",
         Quality("\x01"
                 "2"),
         2, kAbsent},
        {"ControlBeforeKey", Png("\x01QUALITY=2"), kAbsent, kAbsent},
        {"NoBreakSpaceIsText",
         Png("QUALITY=\xA0"
             "2\r\n\xA0INTERLACE=1"),
         0, kAbsent},
        {"Utf8WideSpaceIsText",
         "\xEF\xBB\xBF" + Png("QUALITY=\xE3\x80\x80"
                              "2"),
         0, kAbsent},
        {"Utf8FullWidthDigit", "\xEF\xBB\xBF" + Quality("\xEF\xBC\x92"), 0, kAbsent},
        {"EmptyValue", Png("QUALITY=\r\nINTERLACE=   "), kAbsent, kAbsent},
        {"KeyWithoutEquals", Png("QUALITY\r\nINTERLACE =1"), kAbsent, 1},
        {"ZeroByteEndsTheValue",
         Png(Bytes("QUALITY=\"2\0\"\r\nINTERLACE=1\0"
                   "2")),
         0, 1},
        {"ZeroByteInTheKey", Png(Bytes("QUA\0LITY=2\r\nINTERLACE\0X=1")), kAbsent, 1},

        // Quotes.
        {"DoubleQuotes", Png("QUALITY=\"2\"\r\nINTERLACE='1'"), 2, 1},
        {"BlanksInsideQuotes", Png("QUALITY=\" 2\"\r\nINTERLACE=\" -2\""), 2, -2},
        {"QuotedHex", Quality("\"0x2\""), 2, kAbsent},
        {"EmptyQuotes", Png("QUALITY=\"\"\r\nINTERLACE=\""), kAbsent, 0},
        {"UnmatchedQuotes", Png("QUALITY=\"2\r\nINTERLACE=\"1'"), 0, 0},
        {"QuoteInside", Png("QUALITY=\"2\"3\"\r\nINTERLACE=\"1\" "), 2, 1},
        {"Quoted28", Quality("\"" + std::string(27, '0') + "1\""), 1, kAbsent},
        {"Quoted29LosesItsLastDigit", Quality("\"" + std::string(28, '0') + "1\""), 0, kAbsent},
        {"Quoted29KeepsTheOthers", Quality("\"" + std::string(27, '0') + "12\""), 1, kAbsent},
        {"Quoted30", Quality("\"" + std::string(29, '0') + "1\""), 0, kAbsent},

        // Sections, keys and what looks like comments.
        {"CaseIgnored", "[png]\r\nquality=2\r\nInterlace=1\r\n", 2, 1},
        {"SectionNameBlanks", "[ PNG ]\r\nQUALITY=2\r\n", 2, kAbsent},
        {"SectionNameTabs", "  [\tPNG\t]  \r\nQUALITY=2\r\n", 2, kAbsent},
        {"TextAfterSection", "[PNG] ; options\r\nQUALITY=2\r\n[GIF]x\r\nQUALITY=3\r\n", 2, kAbsent},
        {"SectionEndsAtLastBracket", "[PNG]x]\r\nQUALITY=2\r\n", kAbsent, kAbsent},
        {"UnclosedBracketOpensNoSection", "[PNG]\r\n[X\r\nQUALITY=2\r\n", 2, kAbsent},
        {"UnclosedSectionAlone", "[PNG\r\nQUALITY=2\r\n", kAbsent, kAbsent},
        {"ControlInSectionName", "[\x01PNG]\r\nQUALITY=2\r\n", kAbsent, kAbsent},
        {"EmptySectionEndsThePrevious", "[PNG]\r\n[]\r\nQUALITY=2\r\n", kAbsent, kAbsent},
        {"NonAsciiSectionElsewhere", "[\xE9PNG]\r\nQUALITY=2\r\n[PNG]\r\nQUALITY=3\r\n", 3,
         kAbsent},
        {"SemicolonLineIsAKeyNamedSo", Png(";QUALITY=5\r\nQUALITY=2\r\n#INTERLACE=1"), 2, kAbsent},
        {"FirstKeyCounts", Png("QUALITY=1\r\nQUALITY=2"), 1, kAbsent},
        {"OnlyTheFirstSectionIsSearched", "[PNG]\r\nA=1\r\n[PNG]\r\nQUALITY=2\r\n", kAbsent,
         kAbsent},
        {"KeyWithBlankInside", Png("QUAL ITY=2"), kAbsent, kAbsent},
    };
    return cases;
}

// A write of the portable build into a hand-edited file: `after` is what the
// portable build makes of `before`, byte for byte (its own test checks that),
// and both builds read `quality` and `interlace` from `after`.
struct EditCase {
    // Also a test name, so unique within this table; a name may recur in ReadCases, as
    // SectionNameBlanks does, because the two tables feed different suites.
    const char* name;
    // The parity test also starts from these bytes when it makes its own write.
    std::string before;
    // There is no field for the section: every row edits [PNG], even where the file does not have
    // that section yet.
    const char* key;
    // Stored bare in place of the whole old value: QUALITY = "0x2" ; note becomes QUALITY =1,
    // losing the quotes and the note but keeping the blank before the equals sign.
    const char* value;
    // Bytes outside the edit stay as they were, including the byte-order mark, the line-end style
    // and a stray odd byte. The parity test compares only what its own write reads back as, not
    // these bytes.
    std::string after;
    // Both are the readings after the edit, so the key that was not written keeps its old one:
    // adding INTERLACE=1 beside QUALITY=0x2 expects 2 and 1.
    std::int32_t quality, interlace;
};

// Must stay in the namespace of EditCase, where GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

// Each row runs twice in the parity test, once reading `after` and once writing into `before`,
// with the same two expected settings.
inline const std::vector<EditCase>& EditCases() {
    // A new key follows the section's last entry, but precedes a key such as ;QUALITY. A new
    // section goes at the end of the file, after a line end if the last line lacks one:
    // "[GIF]\rA=1" gains "\r[PNG]\rQUALITY=1\r". Changing a value on an unended last line adds no
    // line end. [PNG]x] does not count as [PNG], so that row gains a section of its own.
    static const std::vector<EditCase> cases = {
        {"Utf8MarkChangedKey", "\xEF\xBB\xBF[PNG]\r\nQUALITY=0x2\r\n", "QUALITY", "1",
         "\xEF\xBB\xBF[PNG]\r\nQUALITY=1\r\n", 1, kAbsent},
        {"Utf8MarkNewKey", "\xEF\xBB\xBF[PNG]\r\nQUALITY=0x2\r\n", "INTERLACE", "1",
         "\xEF\xBB\xBF[PNG]\r\nQUALITY=0x2\r\nINTERLACE=1\r\n", 2, 1},
        {"Utf8MarkNewSection", "\xEF\xBB\xBF[GIF]\r\nA=1", "QUALITY", "2",
         "\xEF\xBB\xBF[GIF]\r\nA=1\r\n[PNG]\r\nQUALITY=2\r\n", 2, kAbsent},
        {"CrOnlyNewKey", "[GIF]\rQUALITY=3\r[PNG]\rQUALITY=2\r", "INTERLACE", "1",
         "[GIF]\rQUALITY=3\r[PNG]\rQUALITY=2\rINTERLACE=1\r", 2, 1},
        {"CrOnlyChangedKey", "[GIF]\rQUALITY=3\r[PNG]\rQUALITY=2\r", "QUALITY", "0",
         "[GIF]\rQUALITY=3\r[PNG]\rQUALITY=0\r", 0, kAbsent},
        {"CrOnlyNewSection", "[GIF]\rA=1", "QUALITY", "1", "[GIF]\rA=1\r[PNG]\rQUALITY=1\r", 1,
         kAbsent},
        {"LfCrNewKey", "[PNG]\n\rQUALITY=2\n\r", "INTERLACE", "1",
         "[PNG]\n\rQUALITY=2\nINTERLACE=1\n\r", 2, 1},
        {"KeyWithoutEqualsGetsOne", "[PNG]\r\nQUALITY\r\nINTERLACE=1\r\n", "QUALITY", "2",
         "[PNG]\r\nQUALITY=2\r\nINTERLACE=1\r\n", 2, 1},
        {"QuotedValueWithNoteReplaced", "[PNG]\r\nQUALITY = \"0x2\" ; note\r\n", "QUALITY", "1",
         "[PNG]\r\nQUALITY =1\r\n", 1, kAbsent},
        {"UnclosedBracketIsNoSection", "[PNG]\r\n[X\r\nQUALITY=2\r\n", "QUALITY", "1",
         "[PNG]\r\n[X\r\nQUALITY=1\r\n", 1, kAbsent},
        {"SectionEndingAtLastBracketIsAnother", "[PNG]x]\r\nQUALITY=2\r\n", "QUALITY", "1",
         "[PNG]x]\r\nQUALITY=2\r\n[PNG]\r\nQUALITY=1\r\n", 1, kAbsent},
        {"SectionNameBlanks", "[ PNG ]\r\nQUALITY=2", "QUALITY", "1", "[ PNG ]\r\nQUALITY=1", 1,
         kAbsent},
        {"SemicolonKeyStaysAndNewKeyComesFirst", "[PNG]\r\n;QUALITY=5\r\n", "QUALITY", "1",
         "[PNG]\r\nQUALITY=1\r\n;QUALITY=5\r\n", 1, kAbsent},
        {"Utf16LittleEndianNewKey", Utf16(u"[PNG]\r\nQUALITY=2\r\n", true), "INTERLACE", "1",
         Utf16(u"[PNG]\r\nQUALITY=2\r\nINTERLACE=1\r\n", true), 2, 1},
        {"Utf16BigEndianNonAsciiKept",
         Utf16(u"[GIF]\r\nNAME=Zo\u00EB \u3000\r\n[PNG]\r\nQUALITY=2\r\n", false), "QUALITY", "1",
         Utf16(u"[GIF]\r\nNAME=Zo\u00EB \u3000\r\n[PNG]\r\nQUALITY=1\r\n", false), 1, kAbsent},
        {"Utf16OddByteKept", Utf16(u"[PNG]\r\nQUALITY=2\r\n", true) + '\0', "QUALITY", "0",
         Utf16(u"[PNG]\r\nQUALITY=0\r\n", true) + '\0', 0, kAbsent},
    };
    return cases;
}

}  // namespace profile_cases
