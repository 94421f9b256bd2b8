#pragma once
// The parameter model: five sound sets, the packed block that mirrors the
// current set, the coefficient stores, the generators and the live flags.
// It knows nothing about windows; it reaches the user interface through the
// small interfaces below, which the GUI implements and tests replace.
#include "app/BlockBuilder.h"
#include "app/ChangeFlag.h"
#include "app/ParameterSet.h"
#include "app/TargetBlock.h"
#include "app/ValueRanges.h"
#include "dsp/CoefficientGenerator.h"
#include "dsp/ResponseCurve.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>

namespace sonalis {

// The pages as one group, for the fan-out operations that make every page show a set.
class IPageFanout {
public:
    virtual ~IPageFanout() = default;
    virtual void RefreshAllPages() = 0;          // every page, in tab order, shows the current set
    virtual void ShowSetOnAllPages(int set) = 0; // every page, in tab order, shows set `set`
};

// The block lock as the model hands it out. Generator warnings raised while
// it is held wait until the outermost hold on the thread has been released,
// so a warning box never keeps the live worker waiting for the block.
class BlockLock {
public:
    explicit BlockLock(std::recursive_mutex& mutex) : lock_(mutex) {}
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

private:
    WarningDeferral deferral_; // first in, last out: its warnings go after the unlock
    std::unique_lock<std::recursive_mutex> lock_;
};

// Whether a stored value marks the block changed for live mode: a drag in progress
// stores quietly, a finished edit marks.
enum class Notify : std::uint8_t { Quiet = 0, Mark = 1 };

using Digest = std::array<std::uint8_t, kDigestSize>;
using LiveMessage = std::array<std::uint8_t, kLiveMessageSize>;

class CSonalisApp {
public:
    CSonalisApp();
    CSonalisApp(const CSonalisApp&) = delete;
    CSonalisApp& operator=(const CSonalisApp&) = delete;

    // The set mutex is taken around operations that rewrite a whole set or all pages
    // (GUI thread only). Waits up to `timeoutMs` for it; callers go on whether or not they got it.
    [[nodiscard]] std::unique_lock<std::recursive_timed_mutex> LockSetMutex(int timeoutMs);

    // ---- reading the sets and the block ------------------------------------
    // Only the model's operations write them, so every write takes the block
    // lock, packs, marks and redraws the same way.
    using SetArray = ParameterSet[kSetCount];
    const SetArray& sets() const { return sets_; }
    const ParameterSet& set(int s) const { return sets_[static_cast<unsigned>(s) % kSetCount]; }
    int currentSet() const { return static_cast<int>(currentSet_ % kSetCount); }
    const ParameterSet& current() const { return sets_[currentSet_ % kSetCount]; }
    // The running block; the live worker reads it under LockBlock().
    const TargetBlock& block() const { return block_; }
    // Output records selected on the output EQ page, list entry 0 in the top bit.
    std::uint8_t selectedChannels() const { return selectedChannels_; }
    Transform transform() const { return transform_; }
    // The output record shown in list row `row` of the output EQ page.
    int channelMap(int row) const { return channelMap_[static_cast<unsigned>(row) % kOutputCount]; }
    // The generator of the chosen design transform.
    ICoefficientGenerator& generator() { return *generators_[static_cast<int>(transform_)]; }

    // ---- reading the coefficient stores and curve caches ------------------------
    // The words the curves are drawn from: output records as the block holds them,
    // input filters as designed from the current set (the block carries only their gains).
    using FilterStore = BiquadCoefficients[kFiltersPerOutput];
    using CrossoverStore = BiquadCoefficients[2];
    using InputStore = BiquadCoefficients[kInputFilterCount];
    const FilterStore& filterCoefficients(int record) const {
        return filterCoefficients_[Wrap(record, kOutputCount)];
    }
    const BiquadCoefficients& filterCoefficients(int record, int filter) const {
        return filterCoefficients(record)[Wrap(filter, kFiltersPerOutput)];
    }
    const CrossoverStore& crossoverCoefficients(int record) const {
        return crossoverCoefficients_[Wrap(record, kOutputCount)];
    }
    const BiquadCoefficients& crossoverCoefficients(int record, int crossover) const {
        return crossoverCoefficients(record)[Wrap(crossover, 2)];
    }
    // The sections record `record` of the current set runs now (filters switched on, crossovers
    // as often as they run), from the stored words; none for an index outside the records.
    ChannelSections playingSections(int record) const;
    const InputStore& inputCoefficients() const { return inputCoefficients_; }
    const BiquadCoefficients& inputCoefficients(int index) const {
        return inputCoefficients_[Wrap(index, kInputFilterCount)];
    }
    // The input words the curves were last drawn for.
    const BiquadCoefficients& inputCurveCache(int index) const {
        return inputCurveCache_[Wrap(index, kInputFilterCount)];
    }

    // ---- writing the sets: selection, names, whole sets ----------------------
    // Which set the pages show and edit; the block is not rebuilt here (the
    // callers show the set first or rebuild it themselves).
    void SelectSet(int set);
    void SelectChannels(std::uint8_t mask);
    // The design transform of every later design; a value outside the three is refused.
    void SetTransform(Transform transform);
    void SetDescription(const std::u16string& text);
    // Whole sets replaced under the block lock (undo, files, recovery, start-up
    // defaults); the block is not rebuilt: callers follow with RebuildBlockFromSet
    // when the current set changed.
    void ReplaceSet(int set, const ParameterSet& value);
    void ReplaceSets(std::span<const ParameterSet, kSetCount> values);

    // ---- hooks into the user interface --------------------------------------
    void SetCurveSink(ICurveSink* sink) { curveSink_ = sink; }
    void SetPageFanout(IPageFanout* pages) { pages_ = pages; }
    // Installs the unstable-design warning on all three generators.
    void SetWarningHandler(const WarningHandler& handler);

    // ---- the block lock ---------------------------------------------------
    // Every writer of the block holds this lock (only the model's own operations
    // write it, and they take it themselves), so the live worker always sends a
    // consistent state with a matching digest. Readers that need one consistent
    // state take it too (the plot window, a binary export, a save to the amplifier).
    [[nodiscard]] BlockLock LockBlock() const { return BlockLock(blockMutex_); }
    // Sets blockChanged by a conversion's notify rule (only Notify::Mark marks).
    void MarkChanged(Notify notify = Notify::Mark);
    // 1 while a change waits for the live worker.
    std::uint8_t blockChanged() const { return blockChanged_.load(); }
    // Drops the mark without sending it (a start from a quiet block: tests, benchmarks).
    void ClearChanged() { blockChanged_ = 0; }
    // The live worker hears of every mark and of every switch of live mode.
    void SetChangeListener(std::function<void()> listener) { blockChanged_.SetListener(std::move(listener)); }

    // ---- live mode ----------------------------------------------------------
    // Returns the new state of liveMode (1 = on). While a target operation
    // runs, live mode is not switched on (a block sent in the middle of a load
    // would not be the set the pages are about to show); off always works.
    std::uint8_t ToggleLiveMode();
    // Switches to `on` the same way (a no-op when already there).
    void SetLiveMode(bool on);
    // 1 while live mode is on; the worker sends only while liveTransfer is 1.
    std::uint8_t liveMode() const { return liveMode_.load(); }
    std::uint8_t liveTransfer() const { return liveTransfer_.load(); }

    // A target operation the user started (save, load, flash, version) holds
    // the line from start to end; the observer hears of each change (GUI thread).
    void SetTargetOperationRunning(bool running);
    bool TargetOperationRunning() const { return targetOperation_ != 0; }
    void SetTargetOperationObserver(std::function<void(bool running)> observer) {
        operationObserver_ = std::move(observer);
    }
    // Digest of the current block into blockDigest.
    void ComputeBlockDigest();
    const Digest& blockDigest() const { return blockDigest_; }
    // Record touched last by an output conversion; its curve is the one redrawn.
    int lastRecord() const { return lastRecord_; }
    // 1 while a crossover design differs from the curve cache and its redraw is still due.
    std::uint8_t curveDirty() const { return curveDirty_; }
    // Worker side: when live transfer is on and the block changed, clears the
    // flag and fills `out` with block + digest from one consistent state.
    bool TakeLiveSnapshot(LiveMessage& out);

    // ---- conversions (current set, selected records) ------------------------
    void SetDelay(float ms, Notify notify);
    void SetOutputDelay(int record, float ms);
    void SetVolume(float db, Notify notify);
    void SetOutputGain(int record, float db);
    // The group letter (0 = "A") of one record's output gain or delay, in set and block.
    enum class GroupKind : std::uint8_t { Gain, Delay };
    void SetOutputGroup(int record, GroupKind kind, int letter);
    // The phase of every selected record, in set and block. Always marks and redraws.
    void SetInvertPhase(bool inverted);
    // The polarity of one record named by the caller (the junction helper), marked changed.
    void SetRecordInvertPhase(int record, bool inverted);
    // Marks the block and redraws the curve as a phase edit does, storing nothing.
    void TouchInvertPhase();
    void SetFilterFrequency(int filter, std::uint16_t hz, Notify notify);
    void SetFilterKind(int filter, std::uint8_t kind);
    // True switches the filter off.
    void SetFilterBypass(int filter, bool bypass);
    void SetFilterGain(int filter, float db, Notify notify);
    void SetFilterQuality(int filter, float quality, Notify notify);
    // All eight filters of every selected record at once (a filter-text import,
    // app/FilterText.h): stores them, designs them into the stores and the block,
    // marks the block and redraws the curve. An empty selection changes nothing.
    void ImportOutputFilters(const FilterParams (&filters)[kFiltersPerOutput]);
    // The same for record `record` alone, whatever is selected (an auto EQ fit of one channel).
    void ImportOutputFilters(int record, const FilterParams (&filters)[kFiltersPerOutput]);
    void SetCrossover(int crossover, std::uint8_t passMode, std::uint8_t order, bool enabled);
    void SetCrossoverFrequency(int crossover, std::uint16_t hz, Notify notify);
    // The limiter of every selected record, in set and block (levels and gain in tenths of a dB, times in
    // ms).
    void SetLimiterGain(std::int32_t tenths);
    void SetLimiterActivateLevel(std::int32_t tenths);
    void SetLimiterDeactivateLevel(std::int32_t tenths);
    void SetLimiterAttackTime(std::int32_t ms);
    void SetLimiterReleaseTime(std::int32_t ms);
    void SetLimiterEnabled(bool enabled);
    void SetInputFilterGain(int index, float db, Notify notify);
    void InitInputFilter(int index, float db);
    // The input curve of the current set as it stands: every input filter designed into the
    // stores the curve reads (and the curve cache), then drawn. Set and block stay as they are.
    void ShowInputCurve();
    void SetTurnOffDelay(std::uint16_t ms);
    // The curve of the last selected record, as an edit of the selection
    // would draw it, without writing anything; always marks.
    void FollowSelection();
    // The main view's mute box of record `record`: set and block; marks only in live mode.
    void SetMute(int record, bool muted);

    // ---- input page ("Equalizing Input"): the fields the page writes itself ----
    // Each stores the value in the current set and packs it into its block
    // field(s) under the block lock, then marks the block by the notify rule.
    // Values are limited to the ranges the page offers, so nothing outside
    // them reaches set or block.
    // In the units the block stores, from the editor's ranges (app/ValueRanges.h).
    static constexpr float kInputGainMinDb = static_cast<float>(kInputGainRange.minimum);
    static constexpr float kInputGainMaxDb = static_cast<float>(kInputGainRange.maximum);
    static constexpr int kPreampMinDb = static_cast<int>(kPreampRange.minimum), kPreampMaxDb = 0;
    static constexpr int kPowerampMaxStep = static_cast<int>(kPowerampRange.maximum);
    static constexpr int kLineInMinDb = static_cast<int>(kLineInRange.minimum), kLineInMaxDb = 0;
    static constexpr int kSuppressionMaxStep =
        static_cast<int>(-kSuppressionRange.minimum / kSuppressionRange.step);
    static constexpr std::int32_t kGainDetectionLevelPerStep = 10000;
    static constexpr std::int32_t kGainDetectionMaxLevel =
        static_cast<std::int32_t>(kGainDetectionRange.maximum) * kGainDetectionLevelPerStep; // "Level" 10
    static constexpr std::int32_t kThresholdMinTenths =
        static_cast<std::int32_t>(kThresholdRange.minimum * 10);
    static constexpr std::int32_t kThresholdMaxTenths =
        static_cast<std::int32_t>(kThresholdRange.maximum * 10);
    static constexpr std::int32_t kCompressorGainMinTenths =
        static_cast<std::int32_t>(kCompressorGainRange.minimum * 10);
    static constexpr std::int32_t kCompressorGainMaxTenths =
        static_cast<std::int32_t>(kCompressorGainRange.maximum * 10);
    static constexpr std::int32_t kCompressorTimeMaxMs =
        static_cast<std::int32_t>(kCompressorTimeRange.maximum);
    static constexpr int kCompressorCrossoverMinHz = static_cast<int>(kCompressorCrossoverRange.minimum);
    static constexpr int kCompressorCrossoverMaxHz = static_cast<int>(kCompressorCrossoverRange.maximum);

    enum class CompressorField : std::uint8_t {
        Pone,               // tenths of a dB
        Gain,               // tenths of a dB
        LowerLimit,         // tenths of a dB
        ExpanderFactor,     // tenths of a dB
        ExpanderUpperLimit, // tenths of a dB
        AttackTime,         // ms
        ReleaseTime,        // ms
        Enabled,            // 1 = compressor on
    };

    void SetInputGain(float db, Notify notify); // both gain words, whole dB
    void SetPreampGain(int db, Notify notify);
    void SetPowerampGain(int step, Notify notify);
    void SetLineInGain(int db, Notify notify);
    void SetSuppressionStep(int step, Notify notify);
    void SetGainDetectionLevel(std::int32_t level, Notify notify);
    // One field in the set and in both compressor records.
    void SetCompressorField(CompressorField field, std::int32_t value, Notify notify);
    // Crossover words and the two band-split filters of both compressor
    // records, designed by `gen` (the page's own generator, not the transform choice).
    void SetCompressorCrossover(int hz, BilinearGenerator& gen, Notify notify);
    // "EQ On"/"EQ Off": flips both equaliser-off bytes by the state of the first
    // and records the switch in the set; always marks. Returns the new
    // inputEqEnabled (1 = equaliser on).
    std::uint8_t ToggleInputEq();

    // ---- channel configuration page ("Channel Config"): routing, surround, turn-off ----
    // Each stores the value in the current set (routing: in every slot, which
    // all hold the same routing) and packs its block words under the block
    // lock, then marks the block. Values are limited to what the page offers.
    static constexpr int kSourceCount = 14;      // "Silenced" .. "RearRightTotal"
    static constexpr int kTurnOffDelayModes = 3; // "Auto", "On", "Off"
    static constexpr std::uint16_t kSurroundDelayMaxMs =
        static_cast<std::uint16_t>(kSurroundDelayRange.maximum);

    void SetRouting(int record, int source);
    // The routing codes of every record follow. Always marks.
    void SetSurroundOff(bool off);
    // Mode 0..2 / room size 0..4; the decoder gains and delay size 1 the block
    // carries follow. Mark only when the block changed.
    void SetSurroundMode(int mode);
    void SetRoomSize(int room);
    void SetUseRearForSurround(bool use); // marks when the block byte changed
    // All decoder gains (tenths of a dB, kDecoderGainMinusInfinity for minus
    // infinity; others limited to -300..0) and all delay-1 entries (ms, 0..150):
    // set and the block words of the mode and room size in use.
    // With Notify::Mark, marks when the block changed.
    void SetDecoderGains(const std::int16_t (&tenths)[kSurroundModes][kDecoderGainsPerMode], Notify notify);
    void SetSurroundDelay1(const std::uint16_t (&ms)[kSurroundModes][kRoomSizes], Notify notify);
    void SetSurroundDelay2(std::uint16_t ms, Notify notify);
    void SetChannels78Off(bool off);    // always marks
    void SetTurnOffDelayMode(int mode); // always marks

    // Loads the block into the current set (and the routing of every slot): each field
    // keeps its value where it already packs into the block's bytes and takes the block's
    // decoding elsewhere. Returns how many fields the block changed.
    int LoadSetFromBlock();
    // The other way round: the whole block packed again from the current set, with
    // the coefficient stores the curves read, and marked changed. The input EQ
    // switch is kept: it is the amplifier's state, which sets do not carry.
    void RebuildBlockFromSet();
    // What a fresh editor holds: the start-up sets (StartupSets), the block packed from the
    // current one. The program installs them once, before the pages show them.
    void InstallStartupSets();
    // Installs `block` as the running block and takes the coefficient stores from it.
    void InstallBlock(const TargetBlock& block);

    void RefreshAllPages();
    void ShowSetOnAllPages(int set);

    // Response curves, shown through the curve sink.
    void UpdateInputEqGraph();
    void UpdateOutputEqGraph(int record);
    // While every page shows a whole set, each value it stores would redraw a curve:
    // between HoldCurves and ReleaseCurves the redraws are collected, and the last one
    // of each chain is drawn once at the release, in the order they were asked for.
    void HoldCurves();
    void ReleaseCurves();

    // Records selected on the output EQ page, in list order.
    template <typename F> void ForEachSelectedRecord(F&& f) {
        for (int k = 0; k < kOutputCount; ++k)
            if (selectedChannels_ & (0x80u >> k))
                f(static_cast<int>(channelMap_[k]));
    }

    // One output record as an edit sees it: its fields in the current set and in the block.
    struct OutputRecord {
        int index;
        OutputChannel& channel;
        OutputBlock& block;
        LimiterParams& limiter;
        LimiterParams& blockLimiter;
    };
    // What an edit redraws once after writing: nothing, the curve of lastRecord,
    // that curve only when crossover 0 / 1 of lastRecord changed, or the input curve.
    enum class Redraw : std::uint8_t { None, Curve, Crossover0, Crossover1, Input };

private:
    // The one body of every edit of the current set: under the block lock
    // `write(set, block)` stores and packs, then the block is marked by `notify`
    // and the touched curve is redrawn once. A `write` that returns false
    // changed nothing the amplifier would hear: then nothing is marked.
    template <typename W> void EditCurrentSet(Notify notify, Redraw redraw, W&& write) {
        bool changed = true;
        {
            auto lock = LockBlock();
            if constexpr (std::is_same_v<decltype(write(writableCurrent(), block_)), bool>)
                changed = write(writableCurrent(), block_);
            else
                write(writableCurrent(), block_);
        }
        if (changed)
            FinishEdit(notify, redraw);
    }
    // Every selected output record, `write` once per record.
    template <typename W> void EditSelectedRecords(Notify notify, Redraw redraw, W&& write) {
        EditCurrentSet(notify, redraw, [&](ParameterSet&, TargetBlock&) {
            ForEachSelectedRecord([&](int r) { write(RecordAt(r)); });
        });
    }
    // One record named by the caller (group page, mute boxes). Its gain, delay and
    // mute change the channel as played, so the output curve is redrawn.
    template <typename W> void EditRecord(int record, Notify notify, W&& write) {
        if (!ValidIndex(record, kOutputCount))
            return;
        EditCurrentSet(notify, Redraw::Curve, [&](ParameterSet&, TargetBlock&) { write(RecordAt(record)); });
    }
    // Edits shared by the input and routing operations (defined beside them).
    template <typename Assign> void WriteGainBytes(Notify notify, Assign assign);
    template <typename Assign> void WriteSurround(Notify notify, Assign assign);

    // Indices that only the program's own code supplies: a wrong one is a bug,
    // caught here in debug builds; release builds refuse it rather than write past a record.
    static bool ValidIndex(int index, int count) {
        assert(index >= 0 && index < count);
        return index >= 0 && index < count;
    }
    // Readers' indices stay inside the stores, as set(n) and channelMap(row) do.
    static unsigned Wrap(int index, int count) {
        return static_cast<unsigned>(index) % static_cast<unsigned>(count);
    }
    ParameterSet& writableCurrent() { return sets_[currentSet_ % kSetCount]; }
    OutputRecord RecordAt(int r) {
        return {r, writableCurrent().outputs[r], block_.outputs[r], writableCurrent().limiters[r],
                block_.limiters[r]};
    }
    template <typename T> void SetLimiterField(T LimiterParams::*field, T value);
    void SetFilterField(int filter, float FilterParams::*field, float value, Notify notify);
    void FinishEdit(Notify notify, Redraw redraw);
    void RedesignFilter(int record, int filter);
    // All eight filters of `record` in set and block, designed; lastRecord becomes `record`.
    void WriteOutputFilters(int record, const FilterParams (&filters)[kFiltersPerOutput]);
    void RedesignCrossover(int record, int crossover);
    void CompareCrossoverCache(int crossover);

    ParameterSet sets_[kSetCount]{};
    // The coefficient stores: the words of every output record (also in the block) and of
    // every input filter, designed by the model's operations only.
    BiquadCoefficients filterCoefficients_[kOutputCount][kFiltersPerOutput]{};
    BiquadCoefficients crossoverCoefficients_[kOutputCount][2]{};
    BiquadCoefficients inputCoefficients_[kInputFilterCount]{};
    BiquadCoefficients crossoverCurveCache_[2]{};
    BiquadCoefficients inputCurveCache_[kInputFilterCount]{};
    // One generator per design transform, in the order of Transform; transform_ picks the one in use.
    BilinearGenerator bilinear_;
    MatchedZGenerator matchedZ_;
    MixedGenerator mixed_;
    ICoefficientGenerator* const generators_[3];
    std::recursive_timed_mutex setMutex_;
    TargetBlock block_{};
    std::uint32_t currentSet_ = 0;
    Transform transform_ = Transform::Bilinear;
    std::uint8_t selectedChannels_ = 0;
    mutable std::recursive_mutex blockMutex_;
    std::atomic<std::uint8_t> targetOperation_{0};
    // Read by the live worker without the block lock; written under it.
    std::atomic<std::uint8_t> liveMode_{0};
    std::atomic<std::uint8_t> liveTransfer_{0};
    // Raised by every change the live worker must send; cleared when it takes the block.
    ChangeFlag blockChanged_;
    std::uint8_t channelMap_[kOutputCount];
    Digest blockDigest_{};
    std::uint8_t curveDirty_ = 0;
    int lastRecord_ = 0;
    std::function<void(bool)> operationObserver_;
    ICurveSink* curveSink_ = nullptr;
    IPageFanout* pages_ = nullptr;
    ResponseCurve curve_{};
    // Per-section curves of each chain, so a slider step evaluates only its own section.
    CResponseCache inputCurves_;
    CResponseCache outputCurves_;
    int curveHolds_ = 0;
    bool inputCurvePending_ = false;
    int outputCurvePending_ = -1; // record, or -1
    bool outputCurveLast_ = false;
};

} // namespace sonalis
