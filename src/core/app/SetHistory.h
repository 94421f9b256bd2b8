#pragma once
// Undo and redo of the user's edits, kept per sound set. The history keeps the
// last committed state of each set whole; each step keeps only the bytes in which
// its two states differ (a step changes a few bytes of the 2120), and undoing or
// redoing it swaps them with the committed state, so every state comes back byte
// for byte. A commit compares the set with the committed state, so a commit that
// changed no byte is no step, and a step is whatever one user action wrote,
// however many fields that was.
#include "app/ParameterSet.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sonalis {

// Steps kept per set; the oldest go first.
inline constexpr std::size_t kHistoryStepsPerSet = 1000;
// Commits of the same control closer together than this join one step.
inline constexpr std::chrono::milliseconds kHistoryMergeWindow{500};

class CSetHistory {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `clock` defaults to the steady clock; tests hand in their own.
    explicit CSetHistory(std::size_t stepsPerSet = kHistoryStepsPerSet, Clock clock = {});

    void SetClock(Clock clock);

    // Forgets every step; `sets` as they are now are the committed and the saved states.
    void Reset(const ParameterSet (&sets)[kSetCount]);

    // Control `controlId` has committed set `set`, which is now `now`. Records a step
    // named `label` back to the last committed state, or joins the previous step when the
    // same control committed within the merge window. Returns false when no byte changed.
    bool Commit(int set, const ParameterSet& now, int controlId, const std::string& label);

    bool CanUndo(int set) const;
    bool CanRedo(int set) const;
    std::size_t UndoCount(int set) const;
    std::size_t RedoCount(int set) const;
    // Label of the step that Undo / Redo would take back or bring again ("" when none).
    std::string UndoLabel(int set) const;
    std::string RedoLabel(int set) const;

    // The state set `set` goes back (or forward) to, which becomes its committed state;
    // null when there is nothing to undo (redo). The caller copies it into the set.
    const ParameterSet* Undo(int set);
    const ParameterSet* Redo(int set);

    const ParameterSet& Committed(int set) const;

    // The saved state is what a file holds; Modified compares all sets with it byte for byte,
    // so undoing back to it clears the mark.
    void MarkSaved(const ParameterSet (&sets)[kSetCount]);
    bool Modified(const ParameterSet (&sets)[kSetCount]) const;

private:
    // Runs of bytes of another state: per run a 16-bit offset, a 16-bit length, the bytes.
    using Patch = std::vector<std::uint8_t>;
    struct Step {
        Patch other; // the bytes in which the state this step leads to differs from the committed one
        std::string label;
    };
    // The runs of `from` where it differs from `to`.
    static Patch Difference(const ParameterSet& from, const ParameterSet& to);
    // Exchanges the patch's bytes with those of `state`: the patch then leads back.
    static void Swap(Patch& patch, ParameterSet& state);
    // `state` with the patch's bytes written over it.
    static ParameterSet Applied(const Patch& patch, ParameterSet state);
    struct Track {
        ParameterSet committed{};
        std::deque<Step> undo;
        std::deque<Step> redo;
        int lastControl = 0; // 0: the next commit opens a step of its own
        std::chrono::steady_clock::time_point lastAt{};
    };
    const ParameterSet* Move(Track& t, std::deque<Step>& from, std::deque<Step>& to);
    Track* track(int set);
    const Track* track(int set) const;

    std::size_t stepsPerSet_;
    Clock clock_;
    std::array<Track, kSetCount> tracks_{};
    ParameterSet saved_[kSetCount]{};
};

} // namespace sonalis
