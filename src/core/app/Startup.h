#pragma once
// Start-up of the output side of the model while the output pages (channel
// configuration, output EQ, output group) are not part of the program: their
// defaults go into all five sets and the block exactly as those pages would
// write them, so a fresh editor holds named, routed, grouped sets.
#include "app/SonalisApp.h"

namespace sonalis {

void ApplyOutputStartupDefaults(CSonalisApp& app);

// The fields the input page owns (tone, EQ, gains, dynamics), in a set and in the block.
void CopyInputSection(const ParameterSet& from, ParameterSet& to);
void CopyInputSection(const TargetBlock& from, TargetBlock& to);

} // namespace sonalis
