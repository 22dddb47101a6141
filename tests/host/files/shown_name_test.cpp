// File names in messages: printable UTF-8 as it is, anything else quoted
// with the offending bytes escaped, so that one message stays one line.
#include "files/shown_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* name;
    const char* shown;
};

const NameCase kNames[] = {
    {"a.png", "a.png"},
    {"dir/with space.png", "dir/with space.png"},
    {"caf\xC3\xA9.png", "caf\xC3\xA9.png"},            // UTF-8 as it is
    {"\xF0\x9F\x96\xBC.png", "\xF0\x9F\x96\xBC.png"},  // four bytes
    {"line\nfeed.png", "'line\\nfeed.png'"},
    {"tab\t.png", "'tab\\t.png'"},
    {"escape\x1B[31m.png", "'escape\\x1B[31m.png'"},
    {"caf\xE9.png", "'caf\\xE9.png'"},               // Latin-1, not UTF-8
    {"over\xC0\xAFlong", "'over\\xC0\\xAFlong'"},     // an overlong '/'
    {"c1\xC2\x85.png", "'c1\\xC2\\x85.png'"},         // a C1 control
    {"half\xED\xA0\x80", "'half\\xED\\xA0\\x80'"},    // a surrogate
    {"cut\xE2\x82", "'cut\\xE2\\x82'"},               // a sequence cut short
    {"it's\n", "'it\\'s\\n'"},                        // a quote in a quoted name
    {"back\\slash\x7F", "'back\\\\slash\\x7F'"},
};

TEST(ShownName, PrintableNamesStandOthersAreQuoted) {
    for (const NameCase& c : kNames) EXPECT_EQ(host::Shown(c.name), c.shown) << c.shown;
}

}  // namespace
