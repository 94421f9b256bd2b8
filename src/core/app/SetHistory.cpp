#include "app/SetHistory.h"

#include <cstring>

namespace sonalis {

namespace {

bool SameBytes(const ParameterSet& a, const ParameterSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

CSetHistory::CSetHistory(std::size_t stepsPerSet, Clock clock) : stepsPerSet_(stepsPerSet > 0 ? stepsPerSet : 1) {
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
    const bool joins = controlId != 0 && controlId == t->lastControl && t->redo.empty() && !t->undo.empty() &&
                       at - t->lastAt <= kHistoryMergeWindow;
    if (joins) {
        // A run that came back to where it started is no step at all.
        if (SameBytes(now, t->undo.back().state)) {
            t->undo.pop_back();
            t->lastControl = 0;
        }
    } else {
        t->undo.push_back({t->committed, label});
        while (t->undo.size() > stepsPerSet_)
            t->undo.pop_front();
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
namespace {

template <typename TrackT, typename List>
const ParameterSet* Move(TrackT& t, List& from, List& to) {
    if (from.empty())
        return nullptr;
    to.push_back({t.committed, from.back().label});
    t.committed = from.back().state;
    from.pop_back();
    t.lastControl = 0; // the next edit opens a step of its own
    return &t.committed;
}

} // namespace

const ParameterSet* CSetHistory::Undo(int set) {
    Track* t = track(set);
    return t ? Move(*t, t->undo, t->redo) : nullptr;
}

const ParameterSet* CSetHistory::Redo(int set) {
    Track* t = track(set);
    return t ? Move(*t, t->redo, t->undo) : nullptr;
}

const ParameterSet& CSetHistory::Committed(int set) const {
    return tracks_[static_cast<std::size_t>(set >= 0 && set < kSetCount ? set : 0)].committed;
}

void CSetHistory::MarkSaved(const ParameterSet (&sets)[kSetCount]) {
    std::memcpy(saved_, sets, sizeof saved_);
}

bool CSetHistory::Modified(const ParameterSet (&sets)[kSetCount]) const {
    return std::memcmp(saved_, sets, sizeof saved_) != 0;
}

} // namespace sonalis
