/*
 * Compares each commit with the last committed record of its set and keeps the difference as a
 * patch, from which undo and redo rebuild the neighbouring states. A patch fits only the state
 * next to it: the newest undo and redo patches fit the committed record, each one behind them the
 * state its neighbour leads to. Commit and Move keep that chain by changing patch and committed
 * record together. Reset comes first, since the tracks start zeroed and a first commit would
 * otherwise record a step from a zero record.
 */
#include "app/SetHistory.h"

#include <algorithm>
#include <cstring>

namespace sonalis {

namespace {

// Padding counts, and 0.0 differs from -0.0, just as in Difference; so unequal records always
// yield a patch with at least one run.
bool SameBytes(const ParameterSet& a, const ParameterSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Equal bytes fewer than a run's header between two changed ones are carried in one run.
constexpr std::size_t kRunHeader = 4;
static_assert(sizeof(ParameterSet) <= 0xFFFF, "offsets and lengths travel as 16-bit numbers");

void PutU16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::size_t GetU16(const std::uint8_t* p) {
    return static_cast<std::size_t>(p[0]) | static_cast<std::size_t>(p[1]) << 8;
}

// Calls run(offset, length, bytes) for every run of the patch.
template <typename Run> void ForEachRun(const std::vector<std::uint8_t>& patch, Run&& run) {
    for (std::size_t p = 0; p + kRunHeader <= patch.size();) {
        const std::size_t offset = GetU16(&patch[p]);
        const std::size_t length = GetU16(&patch[p + 2]);
        run(offset, length, p + kRunHeader);
        p += kRunHeader + length;
    }
}

} // namespace

CSetHistory::Patch CSetHistory::Difference(const ParameterSet& from, const ParameterSet& to) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(&from);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&to);
    constexpr std::size_t size = sizeof(ParameterSet);
    Patch patch;
    for (std::size_t i = 0; i < size;) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1; // one past the last changed byte of the run
        // The limit moves with `end`. Changes at 10 and 14 give one run of 5 bytes, since 14 is
        // below 11 + 4; changes at 10 and 15 give two runs of one byte.
        for (std::size_t j = end; j < size && j < end + kRunHeader; ++j)
            if (a[j] != b[j])
                end = j + 1;
        PutU16(patch, i);
        PutU16(patch, end - i);
        patch.insert(patch.end(), a + i, a + end);
        i = end;
    }
    patch.shrink_to_fit();
    return patch;
}

// Doing it twice restores both sides, so one step serves undo and redo without being rebuilt.
void CSetHistory::Swap(Patch& patch, ParameterSet& state) {
    auto* s = reinterpret_cast<std::uint8_t*>(&state);
    ForEachRun(patch, [&](std::size_t offset, std::size_t length, std::size_t at) {
        std::swap_ranges(patch.begin() + static_cast<std::ptrdiff_t>(at),
                         patch.begin() + static_cast<std::ptrdiff_t>(at + length), s + offset);
    });
}

ParameterSet CSetHistory::Applied(const Patch& patch, ParameterSet state) {
    auto* s = reinterpret_cast<std::uint8_t*>(&state);
    ForEachRun(patch, [&](std::size_t offset, std::size_t length, std::size_t at) {
        std::memcpy(s + offset, patch.data() + at, length);
    });
    return state;
}

// With zero steps the trim in Commit would drop the step it had just pushed, so at least one is
// kept.
CSetHistory::CSetHistory(std::size_t stepsPerSet, Clock clock)
    : stepsPerSet_(stepsPerSet > 0 ? stepsPerSet : 1) {
    SetClock(std::move(clock));
}

void CSetHistory::SetClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
}

CSetHistory::Track* CSetHistory::track(int set) {
    return set >= 0 && set < kSetCount ? &tracks_[static_cast<std::size_t>(set)] : nullptr;
}

const CSetHistory::Track* CSetHistory::track(int set) const {
    return set >= 0 && set < kSetCount ? &tracks_[static_cast<std::size_t>(set)] : nullptr;
}

void CSetHistory::Reset(const ParameterSet (&sets)[kSetCount]) {
    for (int s = 0; s < kSetCount; ++s) {
        Track& t = tracks_[static_cast<std::size_t>(s)];
        t.committed = sets[s];
        t.undo.clear();
        t.redo.clear();
        t.lastControl = 0;
    }
    MarkSaved(sets);
}

bool CSetHistory::Commit(int set, const ParameterSet& now, int controlId, const std::string& label) {
    Track* t = track(set);
    if (t == nullptr || SameBytes(now, t->committed))
        return false;
    const auto at = clock_();
    // Control 0 never joins. The window runs from the latest commit, not from the start of the
    // step, so a drag that commits every 400 ms stays one step however long it lasts; exactly 500
    // ms still joins.
    const bool joins = controlId != 0 && controlId == t->lastControl && t->redo.empty() && !t->undo.empty() &&
                       at - t->lastAt <= kHistoryMergeWindow;
    if (joins) {
        // The joined step now leads from where it started straight to `now`; a run that came
        // back to where it started is no step at all.
        Step& last = t->undo.back();
        // last.other fits the old committed record, so the start is rebuilt before committed
        // changes. For a value going 10, 12, 15 the start is 10 and the new patch keeps 10, not
        // 12.
        const ParameterSet start = Applied(last.other, t->committed);
        if (SameBytes(now, start)) {
            t->undo.pop_back();
            // The step now on top belongs to an earlier action, which the next commit must not
            // extend.
            t->lastControl = 0;
        } else {
            last.other = Difference(start, now);
        }
    } else {
        t->undo.push_back({Difference(t->committed, now), label});
        // Dropping the oldest leaves the rest usable, as no other patch builds on it.
        while (t->undo.size() > stepsPerSet_)
            t->undo.pop_front();
        // The redo patches start from a state this edit has left.
        t->redo.clear();
        t->lastControl = controlId;
    }
    t->lastAt = at;
    t->committed = now;
    return true;
}

bool CSetHistory::CanUndo(int set) const {
    return UndoCount(set) > 0;
}

bool CSetHistory::CanRedo(int set) const {
    return RedoCount(set) > 0;
}

std::size_t CSetHistory::UndoCount(int set) const {
    const Track* t = track(set);
    return t ? t->undo.size() : 0;
}

std::size_t CSetHistory::RedoCount(int set) const {
    const Track* t = track(set);
    return t ? t->redo.size() : 0;
}

std::string CSetHistory::UndoLabel(int set) const {
    const Track* t = track(set);
    return t && !t->undo.empty() ? t->undo.back().label : std::string();
}

std::string CSetHistory::RedoLabel(int set) const {
    const Track* t = track(set);
    return t && !t->redo.empty() ? t->redo.back().label : std::string();
}

// Undo and redo are one move between the two lists, in opposite directions.
const ParameterSet* CSetHistory::Move(Track& t, std::deque<Step>& from, std::deque<Step>& to) {
    if (from.empty())
        return nullptr;
    // After the swap the committed state is the step's other state, and the step holds
    // the bytes that lead back: it goes to the other list as it is.
    Swap(from.back().other, t.committed);
    // No trim is needed here: Commit empties redo when it adds a step, so both lists together hold
    // at most stepsPerSet_.
    to.push_back(std::move(from.back()));
    from.pop_back();
    t.lastControl = 0; // the next edit opens a step of its own
    return &t.committed;
}

const ParameterSet* CSetHistory::Undo(int set) {
    Track* t = track(set);
    return t ? Move(*t, t->undo, t->redo) : nullptr;
}

const ParameterSet* CSetHistory::Redo(int set) {
    Track* t = track(set);
    return t ? Move(*t, t->redo, t->undo) : nullptr;
}

const ParameterSet& CSetHistory::Committed(int set) const {
    // A reference cannot be null, so a set number out of range answers with set 0.
    return tracks_[static_cast<std::size_t>(set >= 0 && set < kSetCount ? set : 0)].committed;
}

void CSetHistory::MarkSaved(const ParameterSet (&sets)[kSetCount]) {
    std::memcpy(saved_, sets, sizeof saved_);
}

bool CSetHistory::Modified(const ParameterSet (&sets)[kSetCount]) const {
    return std::memcmp(saved_, sets, sizeof saved_) != 0;
}

} // namespace sonalis
