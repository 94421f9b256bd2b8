/*
 * Carries each edit of the current parameter set through to the packed block, the coefficient
 * stores and the drawn curve. An edit runs a small write function under the block lock, which
 * stores the value, packs it and designs the touched coefficients; after the unlock, FinishEdit
 * marks the block and redraws by lastRecord_. The live worker collects the result through
 * TakeLiveSnapshot, which pairs the block with its digest under the same lock. Operations that
 * replace whole sets leave the block behind, so a rebuild has to follow when the current set
 * changed. While curves are held, redraw requests are only noted and are drawn at the last
 * release.
 */
#include "app/SonalisApp.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Encoding.h"
#include "app/FilterText.h"
#include "app/Md5.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>
#include <utility>

namespace sonalis {

// The generator array points at members of this same object, in the order that generator() indexes
// by transform_.
CSonalisApp::CSonalisApp() : generators_{&bilinear_, &matchedZ_, &mixed_}, channelMap_{} {
    for (ParameterSet& set : sets_)
        set.recordSize = kParameterSetSize;
    block_.blockSize = kTargetBlockSize;
    std::memcpy(channelMap_, kChannelMap, sizeof channelMap_);
}

// Every generator gets the handler, so a later change of transform needs no new installation.
void CSonalisApp::SetWarningHandler(const WarningHandler& handler) {
    for (ICoefficientGenerator* gen : generators_)
        gen->setWarningHandler(handler);
}

// The returned lock may not own the mutex: after a timeout it comes back empty, and a caller that
// cares must ask owns_lock(). The mutex is recursive, so a nested call on the thread that holds it
// succeeds at once.
std::unique_lock<std::recursive_timed_mutex> CSonalisApp::LockSetMutex(int timeoutMs) {
    // Polls try_lock instead of try_lock_for: the timed wait of this standard
    // library is invisible to the thread sanitizer, which then reports every
    // unlock as a fault and hides real ones.
    std::unique_lock<std::recursive_timed_mutex> lock(setMutex_, std::defer_lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The lock is tried before the clock is read, so a timeout of 0 still makes one attempt.
    while (!lock.try_lock() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return lock;
}

// Refuses an index outside the records instead of wrapping it as the other coefficient readers do.
// It takes no lock itself.
ChannelSections CSonalisApp::playingSections(int record) const {
    if (record < 0 || record >= kOutputCount)
        return {};
    return ActiveOutputSections(current().outputs[record], filterCoefficients_[record],
                                crossoverCoefficients_[record]);
}

// Must run after the edit has written the block. If the flag is still 1 at that point, the
// snapshot that will clear it also copies the new bytes, so one pending mark covers several edits
// and need not be raised again.
void CSonalisApp::MarkChanged(Notify notify) {
    if (notify == Notify::Mark && blockChanged_.load() == 0)
        blockChanged_ = 1;
}

// The flag is stored before the observer runs, so an observer that asks TargetOperationRunning()
// gets the new state. It is called on each call here, even when the state did not change.
void CSonalisApp::SetTargetOperationRunning(bool running) {
    targetOperation_ = running ? 1 : 0;
    if (operationObserver_)
        operationObserver_(running);
}

std::uint8_t CSonalisApp::ToggleLiveMode() {
    auto lock = LockBlock();
    if (liveMode_ != 1 && targetOperation_ != 0)
        return liveMode_;
    if (liveMode_ == 1) {
        liveTransfer_ = 0;
        liveMode_ = 0;
        blockChanged_.Notify(); // the worker drops what it still meant to send
    } else {
        // liveTransfer_ goes up before the mark below, so a worker woken by that mark finds
        // sending already allowed. The mark is assigned without looking at its old value, because
        // edits made while live mode was off may have left it at 1 already.
        liveTransfer_ = 1;
        liveMode_ = 1;
        blockChanged_ = 1; // the current block goes out at once
    }
    return liveMode_;
}

// The lock spans both the comparison and the toggle, so no other thread can switch in between;
// ToggleLiveMode takes it again, which the recursive mutex permits. Asking for on can still leave
// live mode off while a target operation runs.
void CSonalisApp::SetLiveMode(bool on) {
    auto lock = LockBlock();
    if ((liveMode_ == 1) != on)
        ToggleLiveMode();
}

// TakeLiveSnapshot calls this with the lock already held, so the digest belongs to the very bytes
// it then copies out.
void CSonalisApp::ComputeBlockDigest() {
    auto lock = LockBlock();
    TargetBlock copy;
    std::memcpy(&copy, &block_, sizeof copy);
    blockDigest_ = Md5(&copy, sizeof copy);
}

// On false, `out` is left untouched.
bool CSonalisApp::TakeLiveSnapshot(LiveMessage& out) {
    auto lock = LockBlock();
    if (liveTransfer_ != 1 || blockChanged_ != 1)
        return false;
    // Cleared under the lock, so an edit that writes after this snapshot raises the flag again and
    // is not lost. An edit that had written but not yet marked is sent a second time, which costs
    // only a repeat.
    blockChanged_ = 0;
    ComputeBlockDigest();
    std::memcpy(out.data(), &block_, kTargetBlockSize);
    // The message is the block followed directly by its digest: with a block of 3384 bytes, the
    // digest starts at offset 3384.
    std::memcpy(out.data() + kTargetBlockSize, blockDigest_.data(), kDigestSize);
    return true;
}

// ---- the output edit primitive ---------------------------------------------------

void CSonalisApp::FinishEdit(Notify notify, Redraw redraw) {
    // Marking and redrawing are independent: a quiet edit still redraws its curve. The output
    // cases use lastRecord_, which filter and crossover edits move to the record they touched,
    // while delay, gain and phase edits leave it where it was.
    MarkChanged(notify);
    switch (redraw) {
    case Redraw::None:
        break;
    case Redraw::Curve:
        UpdateOutputEqGraph(lastRecord_);
        break;
    case Redraw::Crossover0:
        CompareCrossoverCache(0);
        break;
    case Redraw::Crossover1:
        CompareCrossoverCache(1);
        break;
    case Redraw::Input:
        UpdateInputEqGraph();
        break;
    }
}

// ---- delay, gain, phase, mute ---------------------------------------------------
// Each changes the channel as the amplifier plays it, which the plot shows: the curve is redrawn.

void CSonalisApp::SetDelay(float ms, Notify notify) {
    EditSelectedRecords(notify, Redraw::Curve, [&](OutputRecord r) {
        r.channel.delay = ms;
        PackOutputDelay(r.channel, r.block);
    });
}

void CSonalisApp::SetOutputDelay(int record, float ms) {
    EditRecord(record, Notify::Mark, [&](OutputRecord r) {
        r.channel.outputDelay = ms;
        PackOutputDelay(r.channel, r.block);
        // The block holds this delay in two places, packed in the record and in tenths in a table
        // of its own, and both have to follow the set. SetOutputGain does the same for the gain.
        block_.outputDelay[r.index] = OutputDelayTenths(ms);
    });
}

void CSonalisApp::SetVolume(float db, Notify notify) {
    EditSelectedRecords(notify, Redraw::Curve, [&](OutputRecord r) {
        r.channel.volume = db;
        PackOutputGain(r.channel, r.block);
    });
}

void CSonalisApp::SetOutputGain(int record, float db) {
    EditRecord(record, Notify::Mark, [&](OutputRecord r) {
        r.channel.outputGain = db;
        PackOutputGain(r.channel, r.block);
        block_.outputGain[r.index] = OutputGainTenths(db);
    });
}

void CSonalisApp::SetOutputGroup(int record, GroupKind kind, int letter) {
    // A letter only says which columns move together: the block is not marked changed.
    EditRecord(record, Notify::Quiet, [&](OutputRecord r) {
        // The set takes the 32-bit value and the block only its low byte, so letter 2 ("C",
        // counting from 0) reads the same in both.
        const auto stored = static_cast<std::uint32_t>(letter);
        if (kind == GroupKind::Gain) {
            r.channel.outputGainGroup = stored;
            block_.outputGainGroup[r.index] = static_cast<std::uint8_t>(stored);
        } else {
            r.channel.outputDelayGroup = stored;
            block_.outputDelayGroup[r.index] = static_cast<std::uint8_t>(stored);
        }
    });
}

// ---- selection, names, whole sets ----------------------------------------------------

void CSonalisApp::SelectSet(int set) {
    if (ValidIndex(set, kSetCount))
        currentSet_ = static_cast<std::uint32_t>(set);
}

void CSonalisApp::SelectChannels(std::uint8_t mask) {
    selectedChannels_ = mask;
}

void CSonalisApp::SetTransform(Transform transform) {
    // TransformAt serves as the range check. generator() indexes its array with transform_
    // unchecked, so a value outside the three must never be stored.
    if (TransformAt(static_cast<int>(transform)))
        transform_ = transform;
}

// Touches the set alone; no block field is written, so nothing is marked.
void CSonalisApp::SetDescription(const std::u16string& text) {
    auto lock = LockBlock();
    SetText(writableCurrent().description, text, kDescriptionMaxChars);
}

void CSonalisApp::ReplaceSet(int set, const ParameterSet& value) {
    if (!ValidIndex(set, kSetCount))
        return;
    auto lock = LockBlock();
    sets_[set] = value;
}

void CSonalisApp::ReplaceSets(std::span<const ParameterSet, kSetCount> values) {
    auto lock = LockBlock();
    std::copy(values.begin(), values.end(), std::begin(sets_));
}

void CSonalisApp::SetInvertPhase(bool inverted) {
    const std::uint8_t v = inverted ? 1 : 0;
    EditSelectedRecords(Notify::Mark, Redraw::Curve,
                        [v](OutputRecord r) { r.channel.invertPhase = r.block.invertPhase = v; });
}

void CSonalisApp::SetRecordInvertPhase(int record, bool inverted) {
    const std::uint8_t v = inverted ? 1 : 0;
    EditRecord(record, Notify::Mark,
               [v](OutputRecord r) { r.channel.invertPhase = r.block.invertPhase = v; });
}

void CSonalisApp::TouchInvertPhase() {
    // The write function does nothing, but EditSelectedRecords reports no result to
    // EditCurrentSet, which then counts the edit as a change. So this marks and redraws even with
    // an empty selection.
    EditSelectedRecords(Notify::Mark, Redraw::Curve, [](OutputRecord) {});
}

void CSonalisApp::SetMute(int record, bool muted) {
    // Outside live mode nothing is sent, and switching it on sends the whole block anyway.
    EditRecord(record, liveMode_ == 1 ? Notify::Mark : Notify::Quiet,
               [&](OutputRecord r) { r.channel.mute = r.block.mute = muted ? 1 : 0; });
}

// ---- parametric filters -------------------------------------------------------

void CSonalisApp::RedesignFilter(int record, int filter) {
    // Designs from the values in the set, so callers store the new parameter there before calling.
    // The words go to the store first and from there to the block, which keeps the curve and the
    // amplifier on the same coefficients.
    DesignEqFilter(generator(), writableCurrent().outputs[record].filters[filter],
                   filterCoefficients_[record][filter]);
    std::memcpy(block_.outputs[record].filterCoefficients, filterCoefficients_[record],
                sizeof block_.outputs[record].filterCoefficients);
    // With several records selected, the last one visited wins: mask 0xC0 visits list rows 0 and
    // 1, and the curve drawn afterwards is that of the record in row 1.
    lastRecord_ = record;
}

void CSonalisApp::SetFilterFrequency(int filter, std::uint16_t hz, Notify notify) {
    if (!ValidIndex(filter, kFiltersPerOutput))
        return;
    EditSelectedRecords(notify, Redraw::Curve, [&](OutputRecord r) {
        r.channel.filters[filter].frequency = r.block.filters[filter].frequency = hz;
        RedesignFilter(r.index, filter);
    });
}

void CSonalisApp::SetFilterKind(int filter, std::uint8_t kind) {
    if (!ValidIndex(filter, kFiltersPerOutput))
        return;
    EditSelectedRecords(Notify::Mark, Redraw::Curve, [&](OutputRecord r) {
        r.channel.filters[filter].kind = r.block.filters[filter].kind = kind;
        RedesignFilter(r.index, filter);
    });
}

void CSonalisApp::SetFilterBypass(int filter, bool bypass) {
    if (!ValidIndex(filter, kFiltersPerOutput))
        return;
    // The curve leaves switched-off filters out, so switching one changes it.
    EditSelectedRecords(Notify::Mark, Redraw::Curve, [&](OutputRecord r) {
        r.channel.filters[filter].bypass = r.block.filters[filter].bypass = bypass ? 1 : 0;
        // Bypassing needs no new design, so RedesignFilter is not called and lastRecord_ has to be
        // set here for the redraw to show this record.
        lastRecord_ = r.index;
    });
}

// The member pointer names the same field in the set and in the block, so gain and quality share
// one body and cannot drift apart.
void CSonalisApp::SetFilterField(int filter, float FilterParams::*field, float value, Notify notify) {
    if (!ValidIndex(filter, kFiltersPerOutput))
        return;
    EditSelectedRecords(notify, Redraw::Curve, [&](OutputRecord r) {
        r.channel.filters[filter].*field = r.block.filters[filter].*field = value;
        RedesignFilter(r.index, filter);
    });
}

void CSonalisApp::SetFilterGain(int filter, float db, Notify notify) {
    SetFilterField(filter, &FilterParams::gain, db, notify);
}

void CSonalisApp::SetFilterQuality(int filter, float quality, Notify notify) {
    SetFilterField(filter, &FilterParams::quality, quality, notify);
}

void CSonalisApp::WriteOutputFilters(int record, const FilterParams (&filters)[kFiltersPerOutput]) {
    // This mask has one bit per record number, so record 3 gives 0x08. It is not the selection
    // mask, where list row 0 is the top bit.
    ApplyOutputFilters(writableCurrent(), static_cast<std::uint8_t>(1u << record), filters);
    // Copied from the set rather than from `filters`, so the block mirrors exactly what
    // ApplyOutputFilters stored.
    std::memcpy(block_.outputs[record].filters, writableCurrent().outputs[record].filters,
                sizeof block_.outputs[record].filters);
    // Each pass copies the record's whole coefficient array into the block, so between passes it
    // mixes old and new filters. The block lock held by the callers hides that state from the live
    // worker.
    for (int f = 0; f < kFiltersPerOutput; ++f)
        RedesignFilter(record, f);
}

void CSonalisApp::ImportOutputFilters(const FilterParams (&filters)[kFiltersPerOutput]) {
    // The bool result makes EditCurrentSet skip both the mark and the redraw when it is false.
    EditCurrentSet(Notify::Mark, Redraw::Curve, [&](ParameterSet&, TargetBlock&) {
        bool any = false;
        ForEachSelectedRecord([&](int r) {
            WriteOutputFilters(r, filters);
            any = true;
        });
        return any; // an empty selection changes nothing
    });
}

void CSonalisApp::ImportOutputFilters(int record, const FilterParams (&filters)[kFiltersPerOutput]) {
    if (!ValidIndex(record, kOutputCount))
        return;
    // This write returns nothing, so the edit always marks. WriteOutputFilters moves lastRecord_
    // to `record`, so its curve is drawn even when another record is selected.
    EditCurrentSet(Notify::Mark, Redraw::Curve,
                   [&](ParameterSet&, TargetBlock&) { WriteOutputFilters(record, filters); });
}

// ---- crossovers ---------------------------------------------------------------

void CSonalisApp::RedesignCrossover(int record, int crossover) {
    DesignCrossover(generator(), writableCurrent().outputs[record].crossovers[crossover],
                    crossoverCoefficients_[record][crossover]);
    block_.outputs[record].crossoverCoefficients[crossover] = crossoverCoefficients_[record][crossover];
    lastRecord_ = record;
}

// Redraws when one of the five words differs from the cache, or when curveDirty_ was already
// raised, as SetCrossover does for changes the words cannot show. The cache has one entry per
// crossover, not per record, so it is compared with whichever record was edited last.
void CSonalisApp::CompareCrossoverCache(int crossover) {
    const BiquadCoefficients& now = crossoverCoefficients_[lastRecord_][crossover];
    BiquadCoefficients& cache = crossoverCurveCache_[crossover];
    for (int w = 0; w < 5; ++w) {
        if (cache.words[w] != now.words[w]) {
            cache.words[w] = now.words[w];
            curveDirty_ = 1;
        }
    }
    if (curveDirty_ == 1) {
        UpdateOutputEqGraph(lastRecord_);
        curveDirty_ = 0;
    }
}

namespace {
CSonalisApp::Redraw CrossoverRedraw(int crossover) {
    return crossover == 0 ? CSonalisApp::Redraw::Crossover0 : CSonalisApp::Redraw::Crossover1;
}
} // namespace

void CSonalisApp::SetCrossover(int crossover, std::uint8_t passMode, std::uint8_t order, bool enabled) {
    if (!ValidIndex(crossover, 2))
        return;
    EditSelectedRecords(Notify::Mark, CrossoverRedraw(crossover), [&](OutputRecord r) {
        // Switching a crossover on or off, or between orders 2 and 4, changes the curve
        // even when its design does not.
        if (CrossoverPasses(r.channel.crossovers[crossover]) !=
            CrossoverPasses(
                CrossoverParams{enabled ? std::uint8_t{1} : std::uint8_t{0}, passMode, 0, order, 0}))
            curveDirty_ = 1;
        // Stored only after the comparison above, which needs the old values still in the set.
        for (CrossoverParams* x : {&r.channel.crossovers[crossover], &r.block.crossovers[crossover]}) {
            x->passMode = passMode;
            x->order = order;
            x->enabled = enabled ? 1 : 0;
        }
        RedesignCrossover(r.index, crossover);
    });
}

// Unlike SetCrossover, this does not raise curveDirty_ itself, so a frequency whose design equals
// the cached words causes no redraw on its own.
void CSonalisApp::SetCrossoverFrequency(int crossover, std::uint16_t hz, Notify notify) {
    if (!ValidIndex(crossover, 2))
        return;
    EditSelectedRecords(notify, CrossoverRedraw(crossover), [&](OutputRecord r) {
        r.channel.crossovers[crossover].frequency = r.block.crossovers[crossover].frequency = hz;
        RedesignCrossover(r.index, crossover);
    });
}

// Stores no parameter; it only walks lastRecord_ along the selection to its last record. With
// nothing selected, the curve of the previous record is drawn again.
void CSonalisApp::FollowSelection() {
    EditSelectedRecords(Notify::Mark, Redraw::Curve, [&](OutputRecord r) { lastRecord_ = r.index; });
}

// ---- limiter, input, turn-off -------------------------------------------------

template <typename T> void CSonalisApp::SetLimiterField(T LimiterParams::*field, T value) {
    EditSelectedRecords(Notify::Mark, Redraw::None,
                        [&](OutputRecord r) { r.limiter.*field = r.blockLimiter.*field = value; });
}

void CSonalisApp::SetLimiterGain(std::int32_t tenths) {
    SetLimiterField(&LimiterParams::gain, tenths);
}

void CSonalisApp::SetLimiterActivateLevel(std::int32_t tenths) {
    SetLimiterField(&LimiterParams::activateLevel, tenths);
}

void CSonalisApp::SetLimiterDeactivateLevel(std::int32_t tenths) {
    SetLimiterField(&LimiterParams::deactivateLevel, tenths);
}

void CSonalisApp::SetLimiterAttackTime(std::int32_t ms) {
    SetLimiterField(&LimiterParams::attackTime, ms);
}

void CSonalisApp::SetLimiterReleaseTime(std::int32_t ms) {
    SetLimiterField(&LimiterParams::releaseTime, ms);
}

void CSonalisApp::SetLimiterEnabled(bool enabled) {
    // T is deduced from the field pointer and from the value, and both must agree. Without the
    // cast the conditional would yield an int and the call would not compile.
    SetLimiterField(&LimiterParams::enabled, static_cast<std::uint8_t>(enabled ? 1 : 0));
}

void CSonalisApp::SetInputFilterGain(int index, float db, Notify notify) {
    if (index < 0 || index >= kInputFilterCount)
        return;
    // The gain is packed into the block, while the designed words stay in inputCoefficients_,
    // where the input curve reads them. The set must hold the new gain before the design, which
    // takes the filter from there.
    EditCurrentSet(notify, Redraw::Input, [&](ParameterSet& set, TargetBlock& block) {
        PackInputFilterGain(index, db, block);
        FilterParams& filter = InputFilter(set, index);
        filter.gain = db;
        DesignEqFilter(generator(), filter, inputCoefficients_[index]);
    });
}

// Works on slot 0 whichever set is current, and leaves block, mark and plot alone; a changed word
// only raises curveDirty_.
void CSonalisApp::InitInputFilter(int index, float db) {
    if (index < 0 || index >= kInputFilterCount)
        return;
    FilterParams& filter = InputFilter(sets_[0], index);
    filter.gain = db;
    DesignEqFilter(generator(), filter, inputCoefficients_[index]);
    for (int w = 0; w < 5; ++w) {
        if (inputCurveCache_[index].words[w] != inputCoefficients_[index].words[w]) {
            inputCurveCache_[index].words[w] = inputCoefficients_[index].words[w];
            curveDirty_ = 1;
        }
    }
}

void CSonalisApp::ShowInputCurve() {
    {
        // The inner scope ends the lock before the drawing below, so the curve sink is not called
        // with the block held.
        auto lock = LockBlock();
        for (int index = 0; index < kInputFilterCount; ++index) {
            DesignEqFilter(generator(), InputFilter(writableCurrent(), index), inputCoefficients_[index]);
            inputCurveCache_[index] = inputCoefficients_[index];
        }
        curveDirty_ = 0;
    }
    UpdateInputEqGraph();
}

void CSonalisApp::SetTurnOffDelay(std::uint16_t ms) {
    // Marks also while dragging: the router's slider stores as it moves.
    EditCurrentSet(Notify::Mark, Redraw::None, [&](ParameterSet& set, TargetBlock& block) {
        set.turnOffDelay = ms;
        PackTurnOffDelay(ms, block);
    });
}

// ---- set-wide -----------------------------------------------------------------

int CSonalisApp::LoadSetFromBlock() {
    // The wait for the set mutex comes before the block lock, so up to five seconds of waiting do
    // not keep the live worker from the block. The merge goes ahead even if the wait ran out.
    auto setLock = LockSetMutex(5000);
    auto lock = LockBlock();
    const int changed = MergeBlockIntoSet(block_, writableCurrent());
    // The amplifier keeps one routing: every slot takes it.
    for (ParameterSet& slot : sets_)
        std::memcpy(slot.routing, writableCurrent().routing, sizeof slot.routing);
    return changed;
}

// The output stores are copied from the block instead of designed anew, so the curves show the
// words the block really carries. The input stores stay as they are, since the block has only
// gains for those filters. Nothing is marked here; that is left to the caller.
void CSonalisApp::InstallBlock(const TargetBlock& block) {
    auto lock = LockBlock();
    std::memcpy(&block_, &block, sizeof block_);
    for (int r = 0; r < kOutputCount; ++r) {
        const OutputBlock& out = block_.outputs[r];
        std::memcpy(filterCoefficients_[r], out.filterCoefficients, sizeof filterCoefficients_[r]);
        std::memcpy(crossoverCoefficients_[r], out.crossoverCoefficients, sizeof crossoverCoefficients_[r]);
    }
}

void CSonalisApp::InstallStartupSets() {
    const auto startup = StartupSets(static_cast<int>(currentSet_ % kSetCount));
    {
        auto lock = LockBlock();
        std::copy(startup.begin(), startup.end(), sets_);
    }
    // Comes after the copy because it packs from the current slot, which must already hold its
    // start-up values.
    RebuildBlockFromSet();
}

void CSonalisApp::RebuildBlockFromSet() {
    {
        auto lock = LockBlock();
        // Built in a local block first, because the running one still supplies the two equaliser
        // switches read below; InstallBlock then overwrites it.
        TargetBlock block = BuildTargetBlock(writableCurrent(), generator());
        block.input[0].eqBypass = block_.input[0].eqBypass;
        block.input[1].eqBypass = block_.input[1].eqBypass;
        InstallBlock(block);
    }
    blockChanged_ = 1;
}

void CSonalisApp::RefreshAllPages() {
    // Each page stores every value it shows; the curves are drawn once, afterwards.
    HoldCurves();
    if (pages_)
        pages_->RefreshAllPages();
    ReleaseCurves();
}

void CSonalisApp::ShowSetOnAllPages(int set) {
    // Waits half a second at most, then shows the set with or without the mutex. If obtained, it
    // is held until after the collected curves are drawn.
    auto setLock = LockSetMutex(500);
    HoldCurves();
    if (pages_)
        pages_->ShowSetOnAllPages(set);
    ReleaseCurves();
}

// ---- curves -------------------------------------------------------------------

void CSonalisApp::UpdateInputEqGraph() {
    // While held, only the request and its place in the order are noted; the coefficients are read
    // at the release, so the curve shows their final state.
    if (curveHolds_ > 0) {
        inputCurvePending_ = true;
        outputCurveLast_ = false;
        return;
    }
    if (!curveSink_)
        return;
    // Both chains compute into the one member curve_, so a curve handed out here is overwritten by
    // the next one computed.
    auto work = [this]() -> const ResponseCurve& {
        inputCurves_.Compute(inputCoefficients_, curve_);
        return curve_;
    };
    curveSink_->ShowResponse(ICurveSink::Chain::Input, CurveOnRequest(work));
}

void CSonalisApp::UpdateOutputEqGraph(int record) {
    if (record < 0 || record >= kOutputCount)
        return;
    if (curveHolds_ > 0) {
        // Only the latest record is kept: requests for record 0 and then record 1 during one hold
        // draw record 1 alone.
        outputCurvePending_ = record;
        outputCurveLast_ = true;
        return;
    }
    if (!curveSink_)
        return;
    auto work = [this, record]() -> const ResponseCurve& {
        const ChannelSections chain = ActiveOutputSections(
            current().outputs[record], filterCoefficients_[record], crossoverCoefficients_[record]);
        outputCurves_.Compute(chain.span(), curve_);
        return curve_;
    };
    curveSink_->ShowResponse(ICurveSink::Chain::Output, CurveOnRequest(work));
}

void CSonalisApp::HoldCurves() {
    ++curveHolds_;
}

void CSonalisApp::ReleaseCurves() {
    // Holds nest: going from 2 to 1 draws nothing, going from 1 to 0 draws. A release without a
    // hold is ignored, so the count cannot fall below zero.
    if (curveHolds_ == 0 || --curveHolds_ > 0)
        return;
    // The notes are taken and reset before drawing. The count is 0 by now, so the update calls
    // below draw instead of collecting again.
    const bool input = std::exchange(inputCurvePending_, false);
    const int output = std::exchange(outputCurvePending_, -1);
    // The chain asked for last is drawn last. Requests for input, output 3 and input again leave
    // outputCurveLast_ false, so output 3 is drawn first and the input curve after it.
    if (input && !outputCurveLast_) {
        if (output >= 0)
            UpdateOutputEqGraph(output);
        UpdateInputEqGraph();
    } else {
        if (input)
            UpdateInputEqGraph();
        if (output >= 0)
            UpdateOutputEqGraph(output);
    }
}

} // namespace sonalis
