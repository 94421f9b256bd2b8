#pragma once
// The gain and delay groups of the "Output Group" page, without any widget:
// columns whose group selectors show the same letter move together. Each
// column is a member seen through IGroupMember (a slider position and the
// edits that show it), so the rules run and are tested without a window.
//
// Positions are negated scaled values, as on every vertical slider of the
// program: value v sits at position -(v * scale).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// One column as its group container sees it.
class IGroupMember {
public:
    virtual ~IGroupMember() = default;
    virtual std::int32_t Position() const = 0;
    // Slider to `position`, limited to its range, and the value shown in the edits.
    virtual void MoveTo(std::int32_t position) = 0;
    // The slider's value shown in the edits.
    virtual void ShowSlider() = 0;
    // The typed value, limited to the range, taken into the slider.
    virtual void TakeEdit() = 0;
    // The selected group letter (0 = "A"), or a negative number when none is selected.
    virtual int Group() const = 0;
};

class ControlGroup {
public:
    static constexpr int kCapacity = 8;

    // `groupBusy` is shared by all containers of a page: while one applies a
    // group shift, no container starts another.
    ControlGroup(std::int32_t minValue, std::int32_t maxValue, std::int32_t scale, std::uint8_t& groupBusy);

    // Adds the next column; false (and the member dropped) when all columns are taken.
    bool Add(std::unique_ptr<IGroupMember> member);
    IGroupMember& Member(int e) const { return *members_[static_cast<std::size_t>(e)]; }

    // Member e's slider moved. A shift that would take another member of its
    // group past the range is refused: e's slider returns. Returns e's value.
    float MemberSliderMoved(int e);
    // Member e's value was typed. The shift is cut to what the most limited
    // member of the group allows, and e itself shows the cut value. Returns e's value.
    float MemberEditChanged(int e);
    // Member e shows a loaded value: its position becomes its last value, nothing else moves.
    float MemberLoaded(int e);

    // Members e and j are in one group: both have a letter, and the same one.
    bool SameGroup(int e, int j) const;
    std::int32_t LastScaled(int e) const { return lastScaled_[static_cast<std::size_t>(e)]; }
    float ValueOf(std::int32_t position) const;

    // Called once for every other member that a shift moved, with its new value,
    // so the page stores each moved member.
    std::function<void(int member, float value)> onShifted;

    const std::int32_t minValue;
    const std::int32_t maxValue;
    const std::int32_t scale;
    const std::int32_t capacity = kCapacity;
    const std::int32_t minScaled;
    const std::int32_t maxScaled;
    int count() const { return count_; }

private:
    // Every other member of e's group moved by `d` scaled units, remembered and reported.
    void Shift(int e, std::int32_t d);
    bool HasOthers(int e) const;

    std::uint8_t& groupBusy_;
    int count_ = 0;
    std::array<std::unique_ptr<IGroupMember>, kCapacity> members_{};
    std::array<std::int32_t, kCapacity> lastScaled_{};
};
