// Positions averaged as power on one grid.
#include "tune/PositionAverage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonalis {
namespace {

TEST(PositionAverage, AveragesPowerAndKeepsTheFirstPhase) {
    const Measurement a{{100, 200}, {0.0, -10.0}, {10.0, 20.0}};
    const Measurement b{{100, 200}, {-100.0, -10.0}, {-50.0, -60.0}};
    const Measurement both[] = {a, b};
    const Measurement m = AveragePositions(both);
    ASSERT_EQ(m.levelDb.size(), 2u);
    EXPECT_NEAR(m.levelDb[0], 10.0 * std::log10(0.5 * (1.0 + 1e-10)),
                1e-9); // a deep dip at one place costs 3 dB
    EXPECT_NEAR(m.levelDb[1], -10.0, 1e-9);
    EXPECT_EQ(m.phaseDeg, a.phaseDeg);
    const Measurement other{{100, 300}, {0.0, 0.0}, {}};
    const Measurement mixed[] = {a, other};
    EXPECT_TRUE(AveragePositions(mixed).empty());
}

} // namespace
} // namespace sonalis
