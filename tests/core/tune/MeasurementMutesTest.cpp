// Muting every channel but the measured one, and the mutes put back as they were.
#include "tune/MeasurementMutes.h"
#include "../app/ModelFixture.h"

#include <cstring>

namespace sonalis {
namespace {

class MeasurementMutesTest : public ModelTest {
protected:
    std::array<std::uint8_t, kOutputCount> Mutes() const {
        std::array<std::uint8_t, kOutputCount> m{};
        for (int r = 0; r < kOutputCount; ++r)
            m[std::size_t(r)] = app->current().outputs[r].mute;
        return m;
    }
    void ExpectBlockIsTheSet() const {
        EXPECT_TRUE(SameBytes(app->block(), BuildTargetBlock(app->current(), app->generator())))
            << FirstDifference(app->block(), BuildTargetBlock(app->current(), app->generator()));
    }
};

TEST_F(MeasurementMutesTest, OnlyTheMeasuredChannelPlaysThenAllIsAsBefore) {
    app->SetLiveMode(true);
    app->SetMute(channelToRecord[2], 1); // channel 3 muted by the user
    app->SetMute(channelToRecord[5], 1);
    const ParameterSet before = app->current();
    const auto mutesBefore = Mutes();
    {
        CMeasurementMutes mutes(*app);
        for (int channel = 1; channel <= kOutputCount; ++channel) {
            SCOPED_TRACE(channel);
            const int record = channelToRecord[channel - 1];
            mutes.Solo(record);
            for (int r = 0; r < kOutputCount; ++r)
                EXPECT_EQ(app->current().outputs[r].mute, r == record ? 0 : 1) << r;
            ExpectBlockIsTheSet();
        }
        EXPECT_TRUE(app->blockChanged()); // live mode: the worker sends the mutes
        mutes.Solo(channelToRecord[2]);   // the channel the user had muted plays while measured
        EXPECT_EQ(app->current().outputs[channelToRecord[2]].mute, 0);
        mutes.Restore();
        EXPECT_EQ(Mutes(), mutesBefore);
        mutes.Solo(0);
    } // the destructor puts them back too
    EXPECT_EQ(Mutes(), mutesBefore);
    EXPECT_EQ(std::memcmp(&before, &app->current(), sizeof before), 0);
    ExpectBlockIsTheSet();
}

} // namespace
} // namespace sonalis
