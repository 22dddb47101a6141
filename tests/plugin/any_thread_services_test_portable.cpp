// The host services of the portable build called from a thread other than
// the one inside the module: the presenter installed and removed while
// dialogs open, the cursor polled while images decode.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "dialog_user.h"
#include "support/png_writer.h"
#include "support/temp_file.h"

namespace dialog_test {
namespace {

// The types come from the module's own declarations, so a changed signature shows when this is
// compiled; the addresses are looked up at run time by Find.
struct Services {
    decltype(&rvSetDialogPresenter) setPresenter = nullptr;
    decltype(&rvDialogClose) close = nullptr;
    decltype(&rvCurrentCursor) currentCursor = nullptr;
    decltype(&rvSetCurrentCursor) setCurrentCursor = nullptr;
    decltype(&fioReadHeader) readHeader = nullptr;
    decltype(&fioReadDIBImg) readDib = nullptr;
};

class AnyThread : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadModuleCopy();
        ASSERT_NE(module_, nullptr);
        Find("rvSetDialogPresenter", services_.setPresenter);
        Find("rvDialogClose", services_.close);
        Find("rvCurrentCursor", services_.currentCursor);
        Find("rvSetCurrentCursor", services_.setCurrentCursor);
        Find("fioReadHeader", services_.readHeader);
        Find("fioReadDIBImg", services_.readDib);
    }
    // Contexts are locals of the test body and are gone by now, so no presenter may stay installed
    // that points to them. The check covers a SetUp that ended before the lookup.
    void TearDown() override {
        if (services_.setPresenter != nullptr) services_.setPresenter(nullptr, nullptr);
        RemoveFile(module_->directory + "RUZEDA.INI");
    }
    // Returns through a parameter because ASSERT_NE needs a void function. A failed lookup ends
    // Find alone; SetUp goes on to the next name.
    template <typename Function>
    void Find(const char* name, Function& function) {
        function = reinterpret_cast<Function>(dlsym(module_->library, name));
        ASSERT_NE(function, nullptr) << name;
    }

    const ModuleCopy* module_ = nullptr;
    Services services_{};
};

// A presenter knows the tag of the context it goes with: a dialog shown
// with one presenter and the other's context counts as mismatched.
struct Tagged {
    const Services* services;
    std::atomic<int>* mismatched;
    int tag;
};

// Closing the dialog before returning is what makes the module's call report 2, cancelled.
int Present(RvDialog* dialog, void* context, int tag) {
    auto* own = static_cast<Tagged*>(context);
    if (own == nullptr) return 0;  // counted by the caller as a result other than 2
    if (own->tag != tag) own->mismatched->fetch_add(1);
    own->services->close(dialog);
    return 1;
}

// Two functions that differ only in their tag, so that a presenter paired with the wrong context
// can be told from a right pair.
int PresenterOne(RvDialog* dialog, void* context) { return Present(dialog, context, 1); }
int PresenterTwo(RvDialog* dialog, void* context) { return Present(dialog, context, 2); }

TEST_F(AnyThread, DialogsOpenWhilePresentersComeAndGo) {
    constexpr int kRounds = 3000;
    std::atomic<int> mismatched{0};
    Tagged one{&services_, &mismatched, 1};
    Tagged two{&services_, &mismatched, 2};
    std::atomic<bool> opening{true};
    std::vector<int> results;
    int refusedInstalls = 0;
    std::thread installer([&] {
        // The removal in the middle passes the second context on purpose: a dialog that took the
        // first presenter before it and the context after it would count as mismatched.
        while (opening) {
            refusedInstalls += services_.setPresenter(&PresenterOne, &one) != 1;
            refusedInstalls += services_.setPresenter(nullptr, &two) != 1;
            refusedInstalls += services_.setPresenter(&PresenterTwo, &two) != 1;
        }
    });
    for (int round = 0; round < kRounds; ++round) results.push_back(module_->setSaveOption());
    // The installer ends only once this is cleared. The join must come before refusedInstalls is
    // read, as that is a plain int written by the other thread, and before both contexts go out of
    // scope.
    opening = false;
    installer.join();

    int cancelled = 0, notShown = 0, other = 0;
    // The conditional picks the counter that is then raised. Timing decides how the 3000 rounds
    // split between 2, closed by a presenter, and -1, none installed, so only a third outcome is
    // wrong.
    for (int result : results) (result == 2 ? cancelled : result == -1 ? notShown : other)++;
    EXPECT_EQ(other, 0) << cancelled << " cancelled, " << notShown << " not shown";
    EXPECT_EQ(mismatched.load(), 0) << "dialogs shown with another presenter's context";
    EXPECT_EQ(refusedInstalls, 0);
}

// A removal from another thread waits for the open dialog; one from inside
// the presenter is refused and leaves the presenter installed.
TEST_F(AnyThread, RemovalWaitsForTheOpenDialog) {
    // insideRemoval starts at -1, which is neither answer of the service, so that a 0 at the end
    // must come from the call inside the presenter.
    struct Held {
        const Services* services;
        std::atomic<bool> open{false};
        std::atomic<bool> release{false};
        int insideRemoval = -1;
    } held{&services_};
    ASSERT_EQ(services_.setPresenter(
                  [](RvDialog* dialog, void* context) {
                      auto& h = *static_cast<Held*>(context);
                      // Were this call to wait for the open dialog as other threads do, it would
                      // wait for itself forever. It comes before open is set, so it is over before
                      // the remover starts.
                      h.insideRemoval = h.services->setPresenter(nullptr, nullptr);
                      h.open = true;
                      while (!h.release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      h.services->close(dialog);
                      return 1;
                  },
                  &held),
              1);
    int shown = 0;
    std::thread dialog([&] { shown = module_->setSaveOption(); });
    while (!held.open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        EXPECT_EQ(services_.setPresenter(nullptr, nullptr), 1);
        removed = true;
    });
    // However long the dialog stays open, the removal does not end before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A remover that starts late leaves this false too, so a slow machine cannot make the check
    // fail.
    EXPECT_FALSE(removed.load());
    // Must come before the joins: the presenter loops until it is set, and the removal waits for
    // the presenter's dialog.
    held.release = true;
    dialog.join();
    remover.join();
    EXPECT_EQ(held.insideRemoval, 0);
    EXPECT_EQ(shown, 2);
    // With no presenter left the module answers -1, which shows that the outer removal took effect
    // although the inner one was refused.
    EXPECT_EQ(module_->setSaveOption(), -1) << "the presenter is still installed";
}

TEST_F(AnyThread, CursorPolledDuringDecodesEndsAsTheHostSetIt) {
    namespace pw = png_writer;
    constexpr std::uint32_t kHostCursor = 77;
    constexpr int kDecodes = 20000;
    test_file::TempFile png(pw::EncodeFile(pw::RandomImage(16, 8, 8, 2, 3), false, 3));
    ImageHeader header{};
    ASSERT_EQ(services_.readHeader(png.Handle(), &header, 0), 1);
    // The row length from the header, padding included, times the image's eight rows.
    std::vector<std::uint8_t> pixels(std::size_t{header.bytesPerLine} * 8);
    // Set before the poller starts, so that its first poll cannot see an earlier cursor.
    services_.setCurrentCursor(kHostCursor);

    std::atomic<bool> decoding{true};
    std::atomic<int> strange{0};
    std::atomic<long> polls{0};
    std::thread poller([&] {
        while (decoding) {
            const std::uint32_t cursor = services_.currentCursor();
            // During a decode the wait cursor may show, between decodes the host's; any other
            // value would be a state that the host never set.
            if (cursor != kHostCursor && cursor != rvCursorWait) ++strange;
            ++polls;
        }
    });
    int failed = 0;
    for (int round = 0; round < kDecodes; ++round) {
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = pixels.data();
        // All decodes use the one handle and pixel block, after a single header read, so the loop
        // spends its time in the call that changes the cursor.
        failed += services_.readDib(png.Handle(), &buffer, 0) != 1;
    }
    decoding = false;
    poller.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(strange.load(), 0) << "of " << polls.load() << " polls";
    // Polls alone would not notice a wait cursor left behind by the last decode.
    EXPECT_EQ(services_.currentCursor(), kHostCursor);
    services_.setCurrentCursor(rvCursorArrow);
}

}  // namespace
}  // namespace dialog_test
