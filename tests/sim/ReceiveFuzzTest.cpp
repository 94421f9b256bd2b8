// The receive path against a target that answers anything: seeded random
// scripts (well-formed answers, damaged ones and plain garbage) played on a
// scripted port, each exchange checked by the same properties the libFuzzer
// target checks. SONALIS_FUZZ_SEED picks another seed to reproduce a run.
#include "../fuzz/ScriptedLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace sonalis;
using scripted::Bytes;
using scripted::Operation;

namespace {

// Answer data a well-behaved target sends for each operation; with
// `wrongDigest` a load answer's digest does not match its block.
Bytes AnswerData(Operation op, std::mt19937& rng, bool wrongDigest) {
    Bytes data(kMaxFrameData);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    if (op == Operation::LoadSet) {
        const TargetBlock& block = scripted::StartupModel().block;
        std::memcpy(data.data(), &block, sizeof block);
        const Digest digest = Md5(&block, sizeof block);
        std::memcpy(data.data() + kLoadAnswerDigestOffset, digest.data(), kDigestSize);
        if (wrongDigest)
            data[kLoadAnswerDigestOffset + rng() % kDigestSize] ^= 0x01;
    } else if (op == Operation::Receipt) {
        std::fill(data.begin(), data.begin() + kReceiptSize, kReceiptConfirmed);
    }
    return data;
}

Bytes WellFormed(Operation op, std::mt19937& rng, bool wrongDigest = false) {
    const Bytes answer = AnswerData(op, rng, wrongDigest);
    Bytes afterRequest = {kAckByte};
    const Bytes frame = scripted::AnswerFrame(answer.data());
    afterRequest.insert(afterRequest.end(), frame.begin(), frame.end());
    return scripted::Join(static_cast<std::uint8_t>(op), {kRequestByte}, afterRequest, {kAckByte});
}

// One damage to a well-formed script, picked at random.
void Damage(Bytes& script, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::size_t body = 4; // selector and phase lengths stay
    switch (pick(7)) {
    case 0: // flip a few bytes anywhere in the target's stream
        for (std::size_t k = 0, n = 1 + pick(8); k < n; ++k)
            script[body + pick(script.size() - body)] ^= static_cast<std::uint8_t>(1 + pick(255));
        break;
    case 1: // the line goes quiet part way
        script.resize(body + pick(script.size() - body));
        break;
    case 2: // a wrong frame type
        script[body + 2] = static_cast<std::uint8_t>(rng());
        break;
    case 6: // a block number that its complement does not match
        script[body + 3 + pick(2)] ^= static_cast<std::uint8_t>(1 + pick(255));
        break;
    case 3: { // stray bytes ahead of the ACK: up to four are passed over
        const auto at = static_cast<std::ptrdiff_t>(body + script[1]);
        const std::size_t n = 1 + pick(6);
        script.insert(script.begin() + at, n, static_cast<std::uint8_t>(rng()));
        const std::size_t length = (std::size_t{script[2]} | std::size_t{script[3]} << 8) + n;
        script[2] = static_cast<std::uint8_t>(length & 0xFF);
        script[3] = static_cast<std::uint8_t>(length >> 8);
        break;
    }
    case 4: // the port cannot be opened
        script[0] |= 0x80;
        break;
    default: // the phase boundaries move
        script[1] = static_cast<std::uint8_t>(pick(4));
        script[2] = static_cast<std::uint8_t>(rng());
        script[3] = static_cast<std::uint8_t>(pick(0x14));
        break;
    }
}

Bytes Garbage(std::mt19937& rng) {
    Bytes script(std::uniform_int_distribution<std::size_t>(0, 4200)(rng));
    for (auto& b : script)
        b = static_cast<std::uint8_t>(rng());
    return script;
}

std::uint32_t Seed() {
    const char* text = std::getenv("SONALIS_FUZZ_SEED");
    return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0)) : 0x5A11C0DEu;
}

} // namespace

TEST(ReceiveFuzzTest, WellFormedAnswersSucceedForEveryOperation) {
    std::mt19937 rng(Seed());
    for (std::uint8_t op = 0; op < static_cast<std::uint8_t>(Operation::kCount); ++op) {
        SCOPED_TRACE(int{op});
        const Bytes script = WellFormed(static_cast<Operation>(op), rng);
        const scripted::Outcome outcome = scripted::Exercise(script.data(), script.size());
        EXPECT_EQ(outcome.fault, "");
        EXPECT_TRUE(outcome.succeeded);
    }
}

TEST(ReceiveFuzzTest, RandomScriptsKeepEveryProperty) {
    const std::uint32_t seed = Seed();
    std::mt19937 rng(seed);
    int succeeded = 0, failed = 0;
    for (int i = 0; i < 3000; ++i) {
        const auto op = static_cast<Operation>(i % static_cast<int>(Operation::kCount));
        Bytes script;
        switch (i % 3) {
        case 0: // intact frames, some with a load digest that does not match
            script = WellFormed(op, rng, rng() % 2 == 0);
            if (rng() % 2 == 0)
                Damage(script, rng);
            break;
        case 1:
            script = WellFormed(op, rng);
            Damage(script, rng);
            Damage(script, rng);
            break;
        default:
            script = Garbage(rng);
            break;
        }
        const scripted::Outcome outcome = scripted::Exercise(script.data(), script.size());
        ASSERT_EQ(outcome.fault, "") << "seed " << seed << ", case " << i;
        ++(outcome.succeeded ? succeeded : failed);
    }
    RecordProperty("succeeded", succeeded);
    RecordProperty("failed", failed);
    // Both outcomes were exercised, or the mix says nothing.
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(failed, 0);
}
