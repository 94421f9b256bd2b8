#include "pages/output/OutputGroup.h"

#include "app/SonalisApp.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/EditNumber.h"
#include "controls/SkinButton.h"
#include "ui/MeasurementCurves.h"

#include <QComboBox>
#include <QLineEdit>

using sonalis::Notify;
using sonalis::ParameterSet;
using namespace OutputGroupId;
namespace b = binding;

namespace {

// The page counts columns in channel order, the set counts records in its own order; reads and
// writes of a record go through this mapping. e must lie in 0 to 7.
int Record(int e) {
    return sonalis::channelToRecord[e];
}

const sonalis::ValueRange& RangeOf(bool gain) {
    return gain ? sonalis::kOutputGainRange : sonalis::kOutputDelayRange;
}

// A range with decimals is counted in tenths, so a value of 2.5 sits at position -25; a
// whole-number range has one step per unit. Both containers get the same busy flag by reference,
// so a shift in one is visible to the other.
ControlGroup MakeGroup(const sonalis::ValueRange& range, std::uint8_t& busy) {
    // Slider positions are the negated steps of the range.
    const std::int32_t stepsPerUnit = range.Decimals() > 0 ? 10 : 1;
    return ControlGroup(static_cast<std::int32_t>(range.minimum), static_cast<std::int32_t>(range.maximum),
                        stepsPerUnit, busy);
}

} // namespace

// One column as its container sees it: the slider and edit of the column's row, and its letter.
class COutputGroup::Column final : public IGroupMember {
public:
    Column(COutputGroup& page, const ValueBinding& row, int delayColumn, int comboId)
        : page_(page), row_(row), delayColumn_(delayColumn), comboId_(comboId) {}

    // A column without a slider reports position 0 instead of failing.
    std::int32_t Position() const override {
        const CBitmapSlider* s = page_.slider(row_);
        return s != nullptr ? s->GetPos() : 0;
    }
    // Changes only what is shown. The new value reaches the set through the page's onShifted
    // callbacks, so storing here as well would store it twice.
    void MoveTo(std::int32_t position) override {
        if (CBitmapSlider* s = page_.slider(row_))
            page_.ShowValue(row_, s->ValueAt(position));
        ShowCentimetres();
    }
    // Rewrites the read-outs from the slider's own value, which makes the slider the authority
    // when the edit shows something else.
    void ShowSlider() override {
        if (const CBitmapSlider* s = page_.slider(row_))
            page_.ShowValue(row_, s->GetValue());
        ShowCentimetres();
    }
    // The page base has taken a typed value into the slider already.
    void TakeEdit() override {}
    // The letter comes from the combo box, not from the set, so the combo must show the right
    // letter before a group move. A missing combo, or one with no selection, gives -1.
    int Group() const override {
        const auto* combo = page_.control<QComboBox>(comboId_);
        return combo != nullptr ? combo->currentIndex() : -1;
    }

private:
    void ShowCentimetres() {
        if (delayColumn_ >= 0)
            page_.ShowCentimetres(delayColumn_);
    }

    COutputGroup& page_;
    // Refers to an element of the page's binding table, so that table must stay in place for as
    // long as the containers hold their columns.
    const ValueBinding& row_;
    int delayColumn_; // -1 for a gain column
    int comboId_;
};

COutputGroup::COutputGroup(sonalis::CSonalisApp& app, QWidget* parent)
    : CBindingPage(app, OutputGroupLayout(), parent, DialogKeys::Default),
      gains_(MakeGroup(sonalis::kOutputGainRange, groupBusy)),
      delays_(MakeGroup(sonalis::kOutputDelayRange, groupBusy)) {
    std::vector<ValueBinding> rows;
    std::vector<ChoiceBinding> letters;
    // Builds one slider row and one letter row. The lambdas run long after the constructor has
    // returned, so they capture kind, e and the member pointers by value.
    const auto addColumn = [&](Kind kind, int e, int sliderId, int editId, int groupId) {
        const bool gain = kind == Kind::Gain;
        const auto field = gain ? &sonalis::OutputChannel::outputGain : &sonalis::OutputChannel::outputDelay;
        rows.push_back(
            {.sliderId = sliderId,
             .editId = editId,
             .range = RangeOf(gain),
             .read = [field,
                      e](const ParameterSet& s) { return static_cast<double>(s.outputs[Record(e)].*field); },
             .write = [this, kind, e](double v, Notify) { Store(kind, e, static_cast<float>(v)); },
             .busy = b::Busy::Skipped,
             // A drag is refused when it would take another member past the range; a typed value
             // is cut to what the whole group allows.
             .group = [this, kind, e](double, b::Edit how) -> double {
                 // The proposed value is not passed on; the container learns only which column
                 // moved and reads its position through the Column. What it returns is the value
                 // for the row.
                 ControlGroup& group = Container(kind);
                 return how == b::Edit::Typed ? group.MemberEditChanged(e) : group.MemberSliderMoved(e);
             }});
        const auto letter =
            gain ? &sonalis::OutputChannel::outputGainGroup : &sonalis::OutputChannel::outputDelayGroup;
        letters.push_back(
            {.id = groupId,
             .read = [letter,
                      e](const ParameterSet& s) { return static_cast<int>(s.outputs[Record(e)].*letter); },
             .write = [this, kind, e](int index) { StoreGroup(kind, e, index); }});
    };
    // Gains first, then delays: row e is gain column e and row 8 + e is delay column e. The
    // columns below and LoadColumn find their rows by this order.
    for (int e = 0; e < kColumns; ++e)
        addColumn(Kind::Gain, e, kGain[e].slider, kGain[e].edit, kGain[e].group);
    for (int e = 0; e < kColumns; ++e)
        addColumn(Kind::Delay, e, kDelay[e].slider, kDelay[e].msEdit, kDelay[e].group);
    // Must come before the columns are made, since they take references into the table that
    // valueBindings() returns.
    Bind(std::move(rows), std::move(letters));

    // Columns are added in ascending order, so that a member's index in its container is the
    // column number e used by the group hooks and MemberLoaded.
    for (int e = 0; e < kColumns; ++e) {
        gains_.Add(std::make_unique<Column>(*this, valueBindings()[static_cast<std::size_t>(e)], -1,
                                            kGain[e].group));
        delays_.Add(std::make_unique<Column>(*this, valueBindings()[static_cast<std::size_t>(kColumns + e)],
                                             e, kDelay[e].group));
        // The centimetres follow the typed milliseconds (the base moves the slider first).
        if (auto* ms = control<QLineEdit>(kDelay[e].msEdit))
            connect(ms, &QLineEdit::textChanged, this, [this, e] { ShowCentimetres(e); });
    }
    // Pass 0 fills the gain combos, pass 1 the delay combos. The item index is the letter's
    // number, so index 2 is "C"; the stored letters and GroupColour count the same way.
    for (int id : {0, 1})
        for (int e = 0; e < kColumns; ++e)
            if (auto* combo = control<QComboBox>(id == 0 ? kGain[e].group : kDelay[e].group))
                for (int k = 0; k < kColumns; ++k) {
                    combo->addItem(QString::asprintf("%c", 'A' + k));
                    combo->setItemData(k, GroupColour(k), Qt::BackgroundRole);
                    combo->setItemData(k, QColor(Qt::black), Qt::ForegroundRole);
                }

    if (auto* button = control<CxSkinButton>(kTimeAlignment))
        connect(button, &QAbstractButton::clicked, this, &COutputGroup::OnTimeAlignment);

    // Every column a shift moves is stored, once.
    gains_.onShifted = [this](int j, float value) { Store(Kind::Gain, j, value); };
    delays_.onShifted = [this](int j, float value) { Store(Kind::Delay, j, value); };
}

QColor COutputGroup::GroupColour(int letter) {
    // Eight hues told apart also with the common colour-vision deficiencies, light enough for black text.
    static const QColor colours[kColumns] = {
        QColor(230, 159, 0),   QColor(86, 180, 233), QColor(0, 200, 140),   QColor(240, 228, 66),
        QColor(220, 140, 185), QColor(240, 120, 60), QColor(120, 150, 255), QColor(190, 190, 190),
    };
    // A letter outside 0 to 7 gives an invalid colour, which ShowGroupColour takes as "no
    // marking".
    return letter >= 0 && letter < kColumns ? colours[letter] : QColor();
}

void COutputGroup::ShowGroupColour(int comboId, int letter) {
    auto* combo = control<QComboBox>(comboId);
    if (combo == nullptr)
        return;
    const QColor colour = GroupColour(letter);
    // Starts from the parent's palette rather than the combo's own, so the colour of the previous
    // letter does not linger when the new one has none.
    QPalette palette = combo->parentWidget() ? combo->parentWidget()->palette() : QPalette();
    if (colour.isValid()) {
        palette.setColor(QPalette::Button, colour);
        palette.setColor(QPalette::ButtonText, Qt::black);
    }
    combo->setPalette(palette);
}

void COutputGroup::ShowCentimetres(int e) {
    const auto* s = control<CBitmapSlider>(kDelay[e].slider);
    if (s != nullptr)
        SetEditText(control<QLineEdit>(kDelay[e].cmEdit),
                    EditNumber::Format(static_cast<float>(s->GetValue()) * EditNumber::kCentimetresPerMs, 1));
}

// ---- storing -------------------------------------------------------------------------

void COutputGroup::Store(Kind kind, int e, float value) {
    if (kind == Kind::Gain)
        app_.SetOutputGain(Record(e), value);
    else
        app_.SetOutputDelay(Record(e), value);
}

void COutputGroup::StoreGroup(Kind kind, int e, int letter) {
    app_.SetOutputGroup(Record(e),
                        kind == Kind::Gain ? sonalis::CSonalisApp::GroupKind::Gain
                                           : sonalis::CSonalisApp::GroupKind::Delay,
                        letter);
    // The combo is recoloured here because a letter picked by the user does not pass through
    // RefreshFromSet.
    ShowGroupColour(kind == Kind::Gain ? kGain[e].group : kDelay[e].group, letter);
}

// ---- start-up and showing a set -------------------------------------------------------------

void COutputGroup::OnInitDialog() {
    SetUpBoundControls();
    // The centimetre fields belong to no binding row, so they need their own set-up.
    for (int e = 0; e < kColumns; ++e)
        SetUpReadOut(control<QLineEdit>(kDelay[e].cmEdit));
    if (auto* button = control<CxSkinButton>(kTimeAlignment))
        button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                        BitmapId::ButtonMask);
    // The start-up sets are the model's; the page shows the current one.
    RefreshFromSet();
}

void COutputGroup::ShowSet(int set) {
    (void)set;
    RefreshFromSet();
}

void COutputGroup::RefreshFromSet() {
    const ParameterSet& source = app_.current();
    // Has to run before the loop: MemberLoaded and ShowCentimetres both work from what the
    // controls show by then.
    ShowOnly(source);
    for (int e = 0; e < kColumns; ++e) {
        // A shown value is the column's starting point for the next group move; nothing is stored.
        gains_.MemberLoaded(e);
        delays_.MemberLoaded(e);
        ShowCentimetres(e);
        const sonalis::OutputChannel& channel = source.outputs[Record(e)];
        ShowGroupColour(kGain[e].group, static_cast<int>(channel.outputGainGroup));
        ShowGroupColour(kDelay[e].group, static_cast<int>(channel.outputDelayGroup));
    }
}

void COutputGroup::LoadColumn(Kind kind, int e, float value) {
    // Follows the row order of the constructor: delay column 2 is row 8 + 2 = 10.
    const auto index = static_cast<std::size_t>(kind == Kind::Gain ? e : kColumns + e);
    const ValueBinding& row = valueBindings()[index];
    const double nearest = row.range.Nearest(value);
    ShowValue(row, nearest);
    if (kind == Kind::Delay)
        ShowCentimetres(e);
    // A loaded value moves nothing else: it is the column's new starting point.
    Container(kind).MemberLoaded(e);
    // Stores the rounded value, not the one passed in, so the set and the slider agree. With steps
    // of 0.1, 1.26 is shown and stored as 1.3.
    Store(kind, e, static_cast<float>(nearest));
}

// ---- time alignment --------------------------------------------------------------------------

void COutputGroup::OnTimeAlignment() {
    // A closed dialog may still wait for its deletion: a new one reads the file's distances afresh.
    if (alignment_ != nullptr && alignment_->isVisible()) {
        alignment_->raise();
        alignment_->activateWindow();
        return;
    }
    alignment_ = new CTimeAlignmentDialog(app_, fileName_ ? fileName_() : QString(), this);
    alignment_->setAttribute(Qt::WA_DeleteOnClose);
    alignment_->onApply = [this](const CTimeAlignmentDialog::Delays& delays) {
        SetChannelDelays(delays, kTimeAlignment);
    };
    // The arrivals of the channels that hold an impulse response, for "From measurements".
    if (const CMeasurementCurves* measurements = services() != nullptr ? services()->measurements : nullptr) {
        CTimeAlignmentDialog::MeasuredArrivals arrivals{};
        for (int ch = 0; ch < sonalis::kOutputCount; ++ch)
            if (const CMeasurementCurves::HeldImpulse* held =
                    measurements->impulse(sonalis::channelToRecord[ch]))
                arrivals[static_cast<std::size_t>(ch)] = CTimeAlignmentDialog::MeasuredArrival{
                    held->analysis.peakMs, held->analysis.absoluteTime, held->delayAtImportMs, held->onGrid};
        alignment_->SetMeasuredArrivals(arrivals);
    }
    alignment_->onApplyJunction = [this](int channel, float outputDelayMs, bool inverted) {
        // The delay through the page's column, the polarity through the model: one step.
        LoadColumn(Kind::Delay, channel, outputDelayMs);
        app_.SetRecordInvertPhase(sonalis::channelToRecord[channel], inverted);
        OnCommitted(kTimeAlignment);
        // The polarity lives on another page: every page shows the set as it is now.
        app_.ShowSetOnAllPages(app_.currentSet());
    };
    alignment_->open();
}

// Channels without a value keep their delay. The test is for presence, so a delay of 0.0 is still
// set. The commit comes once after the loop, which makes all the columns a single user edit.
void COutputGroup::SetChannelDelays(const CTimeAlignmentDialog::Delays& delays, int controlId) {
    for (int e = 0; e < kColumns; ++e)
        if (const auto& ms = delays[static_cast<std::size_t>(e)])
            LoadColumn(Kind::Delay, e, *ms);
    OnCommitted(controlId);
}
