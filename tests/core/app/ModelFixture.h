#pragma once
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SonalisApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../support/CurveRecorder.h"

// A model in the state the editor has after start-up; what it hands to the plot
// and to the warning box is recorded.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<sonalis::CSonalisApp>();
        const auto startup = sonalis::StartupSets(0);
        app->ReplaceSets(startup);
        app->InstallBlock(sonalis::BuildTargetBlock(app->current(), app->generator()));
        app->SetCurveSink(&curves);
        app->SetWarningHandler([this](std::string_view w) { warnings.emplace_back(w); });
        app->ClearChanged();
    }

    // Selects the records behind the given list entries (bit 0x80 >> k).
    void Select(std::initializer_list<int> entries) {
        std::uint8_t mask = 0;
        for (int k : entries)
            mask |= static_cast<std::uint8_t>(0x80u >> k);
        app->SelectChannels(mask);
    }

    std::unique_ptr<sonalis::CSonalisApp> app;
    CurveRecorder curves;
    std::vector<std::string> warnings;
};

inline bool SameBytes(const sonalis::TargetBlock& a, const sonalis::TargetBlock& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// First differing offset, for readable failures.
inline std::string FirstDifference(const sonalis::TargetBlock& a, const sonalis::TargetBlock& b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t i = 0; i < sizeof a; ++i)
        if (pa[i] != pb[i])
            return "offset " + std::to_string(i) + ": " + std::to_string(pa[i]) + " vs " +
                   std::to_string(pb[i]);
    return "identical";
}
