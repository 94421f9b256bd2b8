/*
 * Checks how the edited block is handed over for live sending. Edits mark the block, and
 * TakeLiveSnapshot, while live mode is on, copies the block and its MD5 digest into a message and
 * uses up the mark. A mark made while live mode is off waits for the next switch-on, and a running
 * target operation keeps the mode from being switched on. One test takes snapshots on a second
 * thread while the first keeps editing.
 */
#include "../../support/ModelState.h"
#include "ModelFixture.h"

#include "app/Md5.h"

#include <atomic>
#include <thread>

using namespace sonalis;

// The fixture clears the mark, so the one seen here comes from the switch itself: even an unedited
// block goes out once.
TEST_F(ModelTest, SwitchingOnSendsTheCurrentBlockOnce) {
    LiveMessage msg{};
    EXPECT_FALSE(app->TakeLiveSnapshot(msg)); // off
    EXPECT_EQ(app->ToggleLiveMode(), 1);
    EXPECT_EQ(app->liveTransfer(), 1);
    EXPECT_EQ(app->blockChanged(), 1);
    ASSERT_TRUE(app->TakeLiveSnapshot(msg));
    EXPECT_FALSE(app->TakeLiveSnapshot(msg)); // nothing new
    EXPECT_EQ(std::memcmp(msg.data(), &app->block(), kTargetBlockSize), 0);
    const Digest d = Md5(msg.data(), kTargetBlockSize);
    // The digest follows directly after the block bytes in the message.
    EXPECT_EQ(std::memcmp(msg.data() + kTargetBlockSize, d.data(), kDigestSize), 0);
    EXPECT_EQ(app->blockDigest(), d);
}

TEST_F(ModelTest, ChangesMadeWhileOffGoOutWhenSwitchedOnAgain) {
    app->ToggleLiveMode();
    LiveMessage msg{};
    ASSERT_TRUE(app->TakeLiveSnapshot(msg));
    EXPECT_EQ(app->ToggleLiveMode(), 0);
    EXPECT_EQ(app->liveTransfer(), 0);
    app->SetOutputGain(0, 1.0f);
    EXPECT_EQ(app->blockChanged(), 1); // stays set while off
    EXPECT_FALSE(app->TakeLiveSnapshot(msg));
    app->ToggleLiveMode();
    ASSERT_TRUE(app->TakeLiveSnapshot(msg));
    EXPECT_EQ(std::memcmp(msg.data(), &app->block(), kTargetBlockSize), 0);
}

// The digest that goes out must always describe the bytes that go out, even
// while the editor keeps writing the block.
TEST_F(ModelTest, SnapshotsStayConsistentWhileTheBlockIsEdited) {
    app->ToggleLiveMode();
    Select({0, 1, 2, 3, 4, 5, 6, 7});
    std::atomic<bool> stop{false};
    std::atomic<int> checked{0}, bad{0};
    std::thread worker([&] {
        LiveMessage msg{};
        while (!stop) {
            if (!app->TakeLiveSnapshot(msg)) {
                std::this_thread::yield();
                continue;
            }
            // Recomputed from the private copy; a block changed halfway through the snapshot would
            // not match the digest sent with it.
            const Digest d = Md5(msg.data(), kTargetBlockSize);
            if (std::memcmp(d.data(), msg.data() + kTargetBlockSize, kDigestSize) != 0)
                ++bad;
            ++checked;
        }
    });
    for (int i = 0; i < 300; ++i) {
        app->SetFilterGain(i % 8, static_cast<float>(i % 24) - 12.0f, Notify::Mark);
        app->SetVolume(static_cast<float>(i % 10), Notify::Mark);
        {
            // This write bypasses the setters, so the test takes the block lock itself and holds
            // it over both the change and the mark.
            auto lock = app->LockBlock();
            ChangeBlock(*app, [&](sonalis::TargetBlock& b) { b.outputGain[i % 8] = i; });
            app->MarkChanged(Notify::Mark);
        }
    }
    // The edits may finish before the worker has run at all; stopping then would end the test with
    // nothing checked.
    while (checked == 0)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_GT(checked.load(), 0);
    EXPECT_EQ(bad.load(), 0);
}

// While a save, load or flash holds the line live mode cannot be switched on,
// however the switch arrives; switching off always works.
TEST_F(ModelTest, LiveModeStaysOffWhileATargetOperationRuns) {
    std::vector<bool> heard;
    app->SetTargetOperationObserver([&](bool running) { heard.push_back(running); });
    app->SetTargetOperationRunning(true);
    EXPECT_EQ(app->ToggleLiveMode(), 0);
    EXPECT_EQ(app->liveMode(), 0);
    EXPECT_EQ(app->liveTransfer(), 0);
    EXPECT_EQ(app->blockChanged(), 0);
    app->SetTargetOperationRunning(false);
    EXPECT_EQ(app->ToggleLiveMode(), 1);
    app->SetTargetOperationRunning(true);
    EXPECT_EQ(app->ToggleLiveMode(), 0); // off is never refused
    EXPECT_EQ(app->liveTransfer(), 0);
    // The observer hears the three changes of the running state and none of the live mode toggles.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
}
