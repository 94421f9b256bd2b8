#include "pages/output/OutputGroup.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SonalisApp.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/InputBinding.h"
#include "controls/SkinButton.h"

#include <QComboBox>
#include <QLineEdit>

#include <cmath>
#include <memory>

using sonalis::ParameterSet;
using namespace OutputGroupId;

namespace {

// Sets the page's busy flag for one of its own updates, so the change
// notifications it causes are not taken for the user's.
class Quiet {
public:
    explicit Quiet(std::uint8_t& busy) : busy_(busy), was_(busy) { busy_ = 1; }
    ~Quiet() { busy_ = was_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    std::uint8_t& busy_;
    std::uint8_t was_;
};

int Record(int e) {
    return sonalis::channelToRecord[e];
}

// A stored value as a slider can take it: a value that is not a number shows as 0.
float Showable(float value) {
    return std::isnan(value) ? 0.0f : value;
}

} // namespace

// One column of a container: the column's binding (slider, edits, group combo) as the container sees it.
class COutputGroup::Column final : public IGroupMember {
public:
    Column(COutputGroup& page, std::unique_ptr<CInputBase> binding) : page_(page), binding_(std::move(binding)) {}

    std::int32_t Position() const override { return binding_->slider ? binding_->slider->GetPos() : 0; }
    void MoveTo(std::int32_t position) override {
        Quiet quiet(page_.busy);
        if (binding_->slider)
            binding_->slider->SetPos(position); // repaints when the thumb moves
        binding_->sliderToEdits();
    }
    void ShowSlider() override {
        Quiet quiet(page_.busy);
        binding_->sliderToEdits();
    }
    void TakeEdit() override {
        Quiet quiet(page_.busy);
        binding_->editToSlider();
    }
    int Group() const override { return binding_->groupCombo ? binding_->groupCombo->currentIndex() : -1; }

    CInputBase& binding() { return *binding_; }

private:
    COutputGroup& page_;
    std::unique_ptr<CInputBase> binding_;
};

COutputGroup::COutputGroup(sonalis::CSonalisApp& app, QWidget* parent)
    : CBindingPage(app, OutputGroupLayout(), parent, DialogKeys::Default),
      gains_(kGainMinDb, kGainMaxDb, kScale, groupBusy), delays_(kDelayMinMs, kDelayMaxMs, kScale, groupBusy) {
    std::vector<ChoiceBinding> letters;
    const auto addColumn = [&](Kind kind, int e, int sliderId, int editId, int cmEditId, int groupId) {
        ControlGroup& container = Container(kind);
        auto* slider = control<CBitmapSlider>(sliderId);
        auto* edit = control<QLineEdit>(editId);
        auto* combo = control<QComboBox>(groupId);
        std::unique_ptr<CInputBase> binding;
        if (kind == Kind::Gain)
            binding = std::make_unique<CInputBase>(slider, edit, combo, kScale, container.minScaled,
                                                   container.maxScaled);
        else
            binding = std::make_unique<CInputAdvanced>(slider, edit, control<QLineEdit>(cmEditId), combo, kScale,
                                                       container.minScaled, container.maxScaled);
        container.Add(std::make_unique<Column>(*this, std::move(binding)));
        SetUpSlider(slider, -container.maxScaled, -container.minScaled);

        if (slider) {
            // Queued, so each handler runs after the slider's own, as a posted message would.
            connect(
                slider, &CBitmapSlider::moving, this, [this, kind, e] { OnSlider(kind, e, false); },
                Qt::QueuedConnection);
            connect(
                slider, &CBitmapSlider::moved, this, [this, kind, e] { OnSlider(kind, e, true); },
                Qt::QueuedConnection);
        }
        if (edit) {
            connect(edit, &QLineEdit::textChanged, this, [this, kind, e] { OnTyped(kind, e); });
            // Return and leaving the edit commit the typed value.
            connect(edit, &QLineEdit::editingFinished, this, [this, kind, e] { OnEditCommit(kind, e); });
        }
        if (auto* cm = control<QLineEdit>(cmEditId))
            connect(cm, &QLineEdit::textChanged, this, [this, kind, e] {
                if (busy == 0)
                    Binding(kind, e).derivedEditChanged();
            });
        if (combo) {
            for (int k = 0; k < kColumns; ++k) {
                combo->addItem(QString::asprintf("%c", 'A' + k));
                combo->setItemData(k, GroupColour(k), Qt::BackgroundRole);
                combo->setItemData(k, QColor(Qt::black), Qt::ForegroundRole);
            }
            const auto field = kind == Kind::Gain ? &sonalis::OutputChannel::outputGainGroup
                                                  : &sonalis::OutputChannel::outputDelayGroup;
            letters.push_back({groupId,
                               [field, e](const ParameterSet& s) { return static_cast<int>(s.outputs[Record(e)].*field); },
                               [this, kind, e](int letter) { StoreGroup(kind, e, letter); }});
        }
    };
    for (int e = 0; e < kColumns; ++e)
        addColumn(Kind::Gain, e, kGain[e].slider, kGain[e].edit, 0, kGain[e].group);
    for (int e = 0; e < kColumns; ++e)
        addColumn(Kind::Delay, e, kDelay[e].slider, kDelay[e].msEdit, kDelay[e].cmEdit, kDelay[e].group);

    // Every column a shift moves is stored, once.
    gains_.onShifted = [this](int j, float value) { Store(Kind::Gain, j, value); };
    delays_.onShifted = [this](int j, float value) { Store(Kind::Delay, j, value); };
    Bind({}, std::move(letters));
    if (auto* button = control<CxSkinButton>(kTimeAlignment))
        connect(button, &QAbstractButton::clicked, this, &COutputGroup::OnTimeAlignment);
}

CInputBase& COutputGroup::Binding(Kind kind, int e) {
    return static_cast<Column&>(Container(kind).Member(e)).binding();
}

QColor COutputGroup::GroupColour(int letter) {
    // Eight hues told apart also with the common colour-vision deficiencies, light enough for black text.
    static const QColor colours[kColumns] = {
        QColor(230, 159, 0),   QColor(86, 180, 233),  QColor(0, 200, 140),   QColor(240, 228, 66),
        QColor(220, 140, 185), QColor(240, 120, 60),  QColor(120, 150, 255), QColor(190, 190, 190),
    };
    return letter >= 0 && letter < kColumns ? colours[letter] : QColor();
}

void COutputGroup::ShowGroupColour(int comboId, int letter) {
    auto* combo = control<QComboBox>(comboId);
    if (combo == nullptr)
        return;
    const QColor colour = GroupColour(letter);
    QPalette palette = combo->parentWidget() ? combo->parentWidget()->palette() : QPalette();
    if (colour.isValid()) {
        palette.setColor(QPalette::Button, colour);
        palette.setColor(QPalette::ButtonText, Qt::black);
    }
    combo->setPalette(palette);
}

// ---- storing -------------------------------------------------------------------------

void COutputGroup::Store(Kind kind, int e, float value) {
    const int record = Record(e);
    if (kind == Kind::Gain) {
        app_.SetOutputGain(record, value);
        auto lock = app_.LockBlock();
        app_.targetBlock.outputGain[record] = sonalis::OutputGainTenths(value);
    } else {
        app_.SetOutputDelay(record, value);
        auto lock = app_.LockBlock();
        app_.targetBlock.outputDelay[record] = sonalis::OutputDelayTenths(value);
    }
}

void COutputGroup::StoreGroup(Kind kind, int e, int letter) {
    const int record = Record(e);
    {
        // A letter only says which columns move together: the set is not marked changed.
        auto lock = app_.LockBlock();
        if (kind == Kind::Gain) {
            app_.current().outputs[record].outputGainGroup = static_cast<std::uint32_t>(letter);
            app_.targetBlock.outputGainGroup[record] = static_cast<std::uint8_t>(letter);
        } else {
            app_.current().outputs[record].outputDelayGroup = static_cast<std::uint32_t>(letter);
            app_.targetBlock.outputDelayGroup[record] = static_cast<std::uint8_t>(letter);
        }
    }
    ShowGroupColour(kind == Kind::Gain ? kGain[e].group : kDelay[e].group, letter);
}

// ---- handlers ----------------------------------------------------------------------------

void COutputGroup::OnSlider(Kind kind, int e, bool released) {
    if (busy != 0)
        return;
    Store(kind, e, Container(kind).MemberSliderMoved(e));
    typed_[kind == Kind::Gain ? 0 : 1][static_cast<std::size_t>(e)] = false;
    if (released)
        OnCommitted(kind == Kind::Gain ? kGain[e].slider : kDelay[e].slider);
}

void COutputGroup::OnTyped(Kind kind, int e) {
    if (busy != 0)
        return;
    typed_[kind == Kind::Gain ? 0 : 1][static_cast<std::size_t>(e)] = true;
    // Typing moves the column's own slider only; the group follows on Return or leaving the edit.
    Container(kind).Member(e).TakeEdit();
}

void COutputGroup::OnEditCommit(Kind kind, int e) {
    bool& typed = typed_[kind == Kind::Gain ? 0 : 1][static_cast<std::size_t>(e)];
    if (busy != 0 || !typed)
        return;
    typed = false;
    Store(kind, e, Container(kind).MemberEditChanged(e));
    // The edit tells what was stored, read back from the set.
    const sonalis::OutputChannel& channel = app_.current().outputs[Record(e)];
    {
        Quiet quiet(busy);
        Binding(kind, e).setValue(Showable(kind == Kind::Gain ? channel.outputGain : channel.outputDelay));
    }
    OnCommitted(kind == Kind::Gain ? kGain[e].edit : kDelay[e].msEdit);
}

// ---- start-up and showing a set -------------------------------------------------------------

void COutputGroup::OnInitDialog() {
    for (int e = 0; e < kColumns; ++e) {
        SetUpReadOut(control<QLineEdit>(kGain[e].edit));
        SetUpReadOut(control<QLineEdit>(kDelay[e].msEdit));
        SetUpReadOut(control<QLineEdit>(kDelay[e].cmEdit));
    }
    if (auto* button = control<CxSkinButton>(kTimeAlignment))
        button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                        BitmapId::ButtonMask);
    // Every column in a group of its own, all values 0.0: the defaults, shown through the columns.
    for (ParameterSet& set : app_.sets)
        sonalis::WriteGroupDefaults(set);
    RefreshFromSet();
}

void COutputGroup::ShowSet(int set) {
    (void)set;
    RefreshFromSet();
}

void COutputGroup::RefreshFromSet() {
    // Loading goes on even when the lock cannot be had in time.
    auto setLock = app_.LockSetMutex(1000);
    // A copy: storing a column changes the current set.
    const ParameterSet source = app_.current();
    for (int e = 0; e < kColumns; ++e) {
        const sonalis::OutputChannel& channel = source.outputs[Record(e)];
        for (Kind kind : {Kind::Gain, Kind::Delay})
            LoadColumn(kind, e, kind == Kind::Gain ? channel.outputGain : channel.outputDelay);
    }
    for (const ChoiceBinding& row : choiceBindings())
        PlaceChoice(row, row.read(source));
}

void COutputGroup::LoadColumn(Kind kind, int e, float value) {
    {
        Quiet quiet(busy);
        // Rounded to the nearest position, so a shown value comes back unchanged.
        Binding(kind, e).setValue(Showable(value));
    }
    // A loaded value moves nothing else: it is the column's new starting point.
    Store(kind, e, Container(kind).MemberLoaded(e));
    typed_[kind == Kind::Gain ? 0 : 1][static_cast<std::size_t>(e)] = false;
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
    alignment_->open();
}

void COutputGroup::SetChannelDelays(const CTimeAlignmentDialog::Delays& delays, int controlId) {
    for (int e = 0; e < kColumns; ++e)
        if (const auto& ms = delays[static_cast<std::size_t>(e)])
            LoadColumn(Kind::Delay, e, *ms);
    OnCommitted(controlId);
}
