// The module's fixed answers to the host, and the wait cursor.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/wait_cursor.h"
#include "progress_recorder.h"
#include "reviru32.h"
#include "support/host_services.h"

namespace {

// The buffer is four bytes longer than the answer and starts filled with 0xCC, so a write past
// byte 43 shows up in the loop at the end as a changed guard byte.
TEST(Capability, CopiesExactly44BytesAndReturnsOne) {
    const unsigned char expected[44] = {
        0x50, 0x4E, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x72, 0x65, 0x76, 0x69, 0x72,
        0x75, 0x33, 0x32, 0x2E, 0x64, 0x6C, 0x6C, 0x00, 0x02, 0x00, 0x9A, 0x03, 0x00, 0x00};
    unsigned char buffer[48];
    std::memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(fioGetCap(buffer), 1);
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    for (int i = 44; i < 48; ++i) EXPECT_EQ(buffer[i], 0xCC) << "byte " << i;
}

// Both questions are asked before and after fioGetCap, so the answers may not depend on whether
// the host has fetched the capability record.
TEST(Options, ReadSaysNoAndSaveSaysYes) {
    EXPECT_EQ(fioNeedReadOption(), 0);
    EXPECT_EQ(fioNeedSaveOption(), 1);
    unsigned char cap[44];
    fioGetCap(cap);
    EXPECT_EQ(fioNeedReadOption(), 0);
    EXPECT_EQ(fioNeedSaveOption(), 1);
}

// The recorder's constructor installs the callback first, so a progress report from one of these
// calls would land in its list.
TEST(Exports, QuietOperationsLeaveTheCallbackAlone) {
    ProgressRecorder recorder;
    unsigned char cap[44];
    fioGetCap(cap);
    fioNeedReadOption();
    fioNeedSaveOption();
    ImageHeader header{};
    header.bitsPerPixel = 24;
    fioSaveHeader(0, &header, 0, 0);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST(WaitCursor, ShowsWaitAndRestoresTheHostsCursor) {
    const std::uintptr_t arrow = host::ArrowCursor();
    host::MakeCurrent(arrow);
    {
        // The inner scope ends the object's life before the last check, which therefore sees the
        // cursor its destructor put back.
        WaitCursor wait;
        EXPECT_NE(host::CurrentCursor(), arrow);
    }
    EXPECT_EQ(host::CurrentCursor(), arrow);
}

}  // namespace
