// The generators' warning as the model raises it: never while the block lock
// is held (the GUI shows it in a modal box), and also for a stored Q that
// cannot be designed.
#include "ModelFixture.h"

#include "app/BlockBuilder.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace sonalis;
using namespace std::chrono_literals;

namespace {

// Whether another thread (the live worker, say) gets the block lock while the
// warning is being shown.
class LockProbe {
public:
    explicit LockProbe(CSonalisApp& app) : app_(app) {}
    ~LockProbe() {
        if (thread_.joinable())
            thread_.join();
    }
    // Called from the warning handler: true when the lock is free meanwhile.
    bool OtherThreadGetsTheLock() {
        if (thread_.joinable())
            thread_.join();
        got_ = false;
        thread_ = std::thread([this] {
            auto lock = app_.LockBlock();
            got_ = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!got_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return got_;
    }

private:
    CSonalisApp& app_;
    std::atomic<bool> got_{false};
    std::thread thread_;
};

class DesignWarningTest : public ModelTest {};

} // namespace

TEST_F(DesignWarningTest, HandlerRunsAfterTheBlockLockIsReleased) {
    LockProbe probe(*app);
    std::vector<bool> lockFree;
    app->SetWarningHandler([&](std::string_view) { lockFree.push_back(probe.OtherThreadGetsTheLock()); });
    Select({2});
    app->SetFilterKind(0, kLowShelf);
    app->SetFilterFrequency(0, 20000, Notify::Mark);
    app->SetFilterGain(0, 60.0f, Notify::Mark); // out of the number range: warns
    ASSERT_EQ(lockFree.size(), 1u);
    EXPECT_TRUE(lockFree[0]) << "the warning ran while the conversion held the block lock";
}

TEST_F(DesignWarningTest, NestedHoldsDeliverOnceTheOutermostEnds) {
    std::vector<std::string> order;
    app->SetWarningHandler([&](std::string_view) { order.emplace_back("warning"); });
    Select({2});
    {
        auto outer = app->LockBlock();
        app->SetFilterKind(0, kLowShelf);
        app->SetFilterFrequency(0, 20000, Notify::Mark);
        app->SetFilterGain(0, 60.0f, Notify::Mark);
        order.emplace_back("conversion done");
    }
    order.emplace_back("outer released");
    EXPECT_EQ(order, (std::vector<std::string>{"conversion done", "warning", "outer released"}));
}

TEST_F(DesignWarningTest, WithoutTheLockTheWarningComesAtOnce) {
    BiquadCoefficients out{};
    app->generator().designEq(FilterParams{kLowShelf, 0, 20000, 60.0f, 1.0f, 0, {}}, out);
    EXPECT_EQ(warnings.size(), 1u);
}

// A set that holds a Q the designs cannot use warns like an unstable filter
// instead of silencing the channel without a word.
TEST_F(DesignWarningTest, StoredQualityThatCannotBeDesignedWarnsOnce) {
    for (const float q :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(q);
        app = std::make_unique<CSonalisApp>();
        warnings.clear();
        app->SetWarningHandler([this](std::string_view w) { warnings.emplace_back(w); });
        ParameterSet set = StartupSets(0)[0];
        set.outputs[5].filters[3].quality = q;
        set.outputs[6].filters[1].quality = q;
        const TargetBlock block = BuildTargetBlock(set, app->generator());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], std::string(kUnstableFilterWarning));
        EXPECT_EQ(block.outputs[5].filterCoefficients[3], BiquadCoefficients{});
    }
}

TEST_F(DesignWarningTest, EditingAQualityOfZeroWarnsThroughTheModel) {
    Select({4});
    app->SetFilterQuality(2, 0.0f, Notify::Mark);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::string(kUnstableFilterWarning));
}
