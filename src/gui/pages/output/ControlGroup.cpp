#include "pages/output/ControlGroup.h"

#include "ui/BusyScope.h"

#include <utility>

ControlGroup::ControlGroup(std::int32_t minValue_, std::int32_t maxValue_, std::int32_t scale_,
                           std::uint8_t& groupBusy)
    : minValue(minValue_), maxValue(maxValue_), scale(scale_ == 0 ? 1 : scale_), minScaled(minValue_ * scale),
      maxScaled(maxValue_ * scale), groupBusy_(groupBusy) {}

bool ControlGroup::Add(std::unique_ptr<IGroupMember> member) {
    if (!member || count_ >= capacity)
        return false;
    members_[static_cast<std::size_t>(count_)] = std::move(member);
    lastScaled_[static_cast<std::size_t>(count_)] = 0;
    ++count_;
    return true;
}

float ControlGroup::ValueOf(std::int32_t position) const {
    // Never a negative zero: the edits show "0.0", not "-0.0".
    return position == 0 ? 0.0f : static_cast<float>(-position) / static_cast<float>(scale);
}

bool ControlGroup::SameGroup(int e, int j) const {
    if (e < 0 || j < 0 || e >= count_ || j >= count_)
        return false;
    const int a = Member(e).Group();
    const int b = Member(j).Group();
    return a >= 0 && b >= 0 && a == b;
}

bool ControlGroup::HasOthers(int e) const {
    for (int j = 0; j < count_; ++j)
        if (j != e && SameGroup(e, j))
            return true;
    return false;
}

void ControlGroup::Shift(int e, std::int32_t d) {
    for (int j = 0; j < count_; ++j) {
        if (j == e || !SameGroup(e, j))
            continue;
        auto& last = lastScaled_[static_cast<std::size_t>(j)];
        Member(j).MoveTo(-(last + d));
        last = -Member(j).Position();
        if (onShifted)
            onShifted(j, ValueOf(Member(j).Position()));
    }
}

float ControlGroup::MemberSliderMoved(int e) {
    if (e < 0 || e >= count_)
        return 0.0f;
    IGroupMember& member = Member(e);
    auto& last = lastScaled_[static_cast<std::size_t>(e)];
    // Held for the whole move: the read-outs this move rewrites report back as typed
    // values, and none of them may start a shift of its own (it would cut instead of refuse).
    const CBusyScope scope(groupBusy_);
    member.ShowSlider();
    const std::int32_t scaled = -member.Position();
    const std::int32_t d = scaled - last;
    for (int j = 0; j < count_; ++j) {
        if (j == e || !SameGroup(e, j))
            continue;
        const std::int64_t target = std::int64_t{lastScaled_[static_cast<std::size_t>(j)]} + d;
        if (target > maxScaled || target < minScaled) {
            // A member would leave the range: the whole move is refused.
            member.MoveTo(-last);
            last = -member.Position();
            return ValueOf(member.Position());
        }
    }
    Shift(e, d);
    last = scaled;
    return ValueOf(-scaled);
}

float ControlGroup::MemberEditChanged(int e) {
    if (e < 0 || e >= count_)
        return 0.0f;
    IGroupMember& member = Member(e);
    member.TakeEdit();
    float value = ValueOf(member.Position());
    // A member moved by a shift in progress follows it and does not start one of its own.
    if (groupBusy_ != 0)
        return value;
    const CBusyScope scope(groupBusy_);
    auto& last = lastScaled_[static_cast<std::size_t>(e)];
    std::int32_t d = -member.Position() - last;
    // Cut to what the most limited member allows, in column order.
    for (int j = 0; j < count_; ++j) {
        if (j == e || !SameGroup(e, j))
            continue;
        const std::int32_t other = lastScaled_[static_cast<std::size_t>(j)];
        if (std::int64_t{other} + d > maxScaled)
            d = maxScaled - other;
        else if (std::int64_t{other} + d < minScaled)
            d = minScaled - other;
    }
    if (HasOthers(e)) {
        Shift(e, d);
        // The typed value may have been more than the group allows: e shows what it got.
        member.MoveTo(-(last + d));
        value = ValueOf(member.Position());
    }
    last = -member.Position();
    return value;
}

float ControlGroup::MemberLoaded(int e) {
    if (e < 0 || e >= count_)
        return 0.0f;
    lastScaled_[static_cast<std::size_t>(e)] = -Member(e).Position();
    return ValueOf(Member(e).Position());
}
