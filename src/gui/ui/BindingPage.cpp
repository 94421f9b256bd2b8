#include "ui/BindingPage.h"

#include "app/SonalisApp.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/InputBinding.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "ui/ControlName.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

// trunc(x) for any float, limited so the conversion to an integer is defined.
std::int64_t TruncLimited(float x) {
    if (std::isnan(x))
        return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(x, -1.0e12f, 1.0e12f)));
}

// The value of `position` in steps of the row.
std::int64_t StepsOf(const ValueBinding& row, int position) {
    const std::int64_t offset = static_cast<std::int64_t>(position) - row.zeroPosition;
    return (row.flags & binding::Rising) ? offset : -offset;
}

// Whether `text` is the row's text for its lowest value (letter case aside).
bool IsFloorText(const ValueBinding& row, const QString& text) {
    return row.floorText != nullptr &&
           text.trimmed().compare(QString::fromUtf8(row.floorText), Qt::CaseInsensitive) == 0;
}

bool HasDigit(const QString& text) {
    for (const QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            return true;
    return false;
}

} // namespace

namespace binding {

std::int64_t ToTenths(float value) {
    const float scaled = 10.0f * value;
    if (std::isnan(scaled))
        return 0;
    return static_cast<std::int64_t>(std::lround(std::clamp(scaled, -1.0e9f, 1.0e9f)));
}

float FromTenths(std::int64_t tenths) {
    return tenths == 0 ? 0.0f : static_cast<float>(tenths) / 10.0f;
}

} // namespace binding

CBindingPage::CBindingPage(sonalis::CSonalisApp& app, const PageTemplate& layout, QWidget* parent,
                           DialogKeys keys)
    : CTabDialog(layout, parent, keys), app_(app) {}

CBindingPage::~CBindingPage() {
    // The children outlive this part of the page; none of their late signals may reach it.
    for (const auto& [id, widget] : controls().all()) {
        widget->removeEventFilter(this);
        widget->disconnect(this);
    }
}

CBitmapSlider* CBindingPage::slider(const ValueBinding& row) const {
    return row.sliderId != 0 ? control<CBitmapSlider>(row.sliderId) : nullptr;
}

QLineEdit* CBindingPage::edit(const ValueBinding& row) const {
    return row.editId != 0 ? control<QLineEdit>(row.editId) : nullptr;
}

const ValueBinding* CBindingPage::findValue(int id) const {
    for (const ValueBinding& row : values_)
        if ((row.sliderId != 0 && row.sliderId == id) || (row.editId != 0 && row.editId == id))
            return &row;
    return nullptr;
}

const ChoiceBinding* CBindingPage::findChoice(int id) const {
    for (const ChoiceBinding& row : choices_)
        if (row.id == id)
            return &row;
    return nullptr;
}

int CBindingPage::FloorPosition(const ValueBinding& row) {
    return (row.flags & binding::Rising) ? row.minimum : row.maximum;
}

QString CBindingPage::PositionText(const ValueBinding& row, int position, bool whole) {
    if (row.floorText != nullptr && position == FloorPosition(row))
        return QString::fromUtf8(row.floorText);
    const std::int64_t steps = StepsOf(row, position);
    if (row.tenthsPerStep == 1) {
        const float value = binding::FromTenths(steps);
        return whole ? QString::number(static_cast<int>(std::trunc(value))) : EditNumber::Format(value, 1);
    }
    return QString::number(steps * row.tenthsPerStep / 10);
}

std::int64_t CBindingPage::TypedPosition(const ValueBinding& row, const QString& text) {
    if (IsFloorText(row, text))
        return FloorPosition(row);
    const float tenTimes = EditNumber::ReadTenTimes(text);
    // Rounding brings a shown value back exactly even where its tenths have no exact binary form.
    const std::int64_t tenths =
        (row.flags & binding::RoundsTyped) ? TruncLimited(std::round(tenTimes)) : TruncLimited(tenTimes);
    const std::int64_t steps =
        (row.flags & binding::RoundsTyped) && row.tenthsPerStep > 1
            ? static_cast<std::int64_t>(std::llround(static_cast<double>(tenths) / row.tenthsPerStep))
            : tenths / std::max(1, row.tenthsPerStep);
    return (row.flags & binding::Rising) ? row.zeroPosition + steps : row.zeroPosition - steps;
}

bool CBindingPage::Readable(const ValueBinding& row, const QString& text) {
    if (!(row.flags & binding::NoNumberKeeps))
        return true;
    return HasDigit(text) || IsFloorText(row, text);
}

int CBindingPage::Limit(const ValueBinding& row, std::int64_t position) const {
    return static_cast<int>(std::clamp<std::int64_t>(position, row.minimum, row.maximum));
}

void CBindingPage::Bind(std::vector<ValueBinding> values, std::vector<ChoiceBinding> choices) {
    values_ = std::move(values);
    choices_ = std::move(choices);
    for (const ValueBinding& row : values_) {
        const ValueBinding* r = &row;
        if (CBitmapSlider* s = slider(row)) {
            // Queued, so each handler runs after the slider's own, as a posted message would.
            connect(
                s, &CBitmapSlider::moving, this, [this, r](int p) { OnSlider(*r, p, Trigger::Moving); },
                Qt::QueuedConnection);
            connect(
                s, &CBitmapSlider::moved, this, [this, r](int p) { OnSlider(*r, p, Trigger::Moved); },
                Qt::QueuedConnection);
            if (row.flags & binding::ReleaseCommits)
                connect(s, &CBitmapSlider::released, this,
                        [this, r](int p) { OnSlider(*r, p, Trigger::Moved); });
        }
        if (QLineEdit* e = edit(row)) {
            e->installEventFilter(this);
            connect(e, &QLineEdit::textChanged, this, [this, r] { OnEditChanged(*r); });
            // Return commits exactly as leaving the edit does.
            connect(e, &QLineEdit::returnPressed, this, [this, r] { OnEditCommit(*r); });
        }
    }
    for (const ChoiceBinding& row : choices_) {
        const ChoiceBinding* r = &row;
        QWidget* w = control(row.id);
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            connect(button, &QAbstractButton::clicked, this,
                    [this, r, button] { OnChoice(*r, button->isChecked() ? 1 : 0); });
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            connect(combo, &QComboBox::activated, this, [this, r](int index) { OnChoice(*r, index); });
    }
}

void CBindingPage::SetUpBoundControls() {
    for (const ValueBinding& row : values_) {
        SetUpSlider(slider(row), row.minimum, row.maximum);
        SetUpReadOut(edit(row));
    }
}

void CBindingPage::SetUpSlider(CBitmapSlider* s, int minimum, int maximum) {
    if (s == nullptr)
        return;
    s->SetRange(minimum, maximum);
    const bool vertical = s->IsVertical();
    s->SetBitmapChannel(vertical ? BitmapId::ChannelVertical : BitmapId::ChannelHorizontal);
    s->SetBitmapThumb(vertical ? BitmapId::ThumbVertical : BitmapId::ThumbHorizontal);
}

void CBindingPage::SetUpReadOut(QLineEdit* edit) {
    if (auto* e = qobject_cast<CReadOnlyEdit*>(edit)) {
        e->SetTextColor(QColor(0, 255, 0));
        e->SetBackgroundColor(Qt::black);
    }
}

void CBindingPage::SetEditText(QLineEdit* e, const QString& text) {
    if (e == nullptr)
        return;
    const std::uint8_t wasBusy = busy;
    busy = 1;
    e->setText(text);
    busy = wasBusy;
}

void CBindingPage::ShowStored(const ValueBinding& row) {
    if (row.read)
        SetEditText(edit(row), PositionText(row, Limit(row, row.read(app_.current()))));
}

void CBindingPage::OnSlider(const ValueBinding& row, int position, Trigger trigger) {
    Apply(row, position, trigger);
    if (trigger == Trigger::Moved)
        OnCommitted(row.sliderId);
}

void CBindingPage::Apply(const ValueBinding& row, int position, Trigger trigger) {
    if ((row.flags & binding::Guarded) && busy != 0)
        return;
    const std::uint8_t wasBusy = busy;
    if (row.flags & binding::Guarded)
        busy = 1;
    const bool moving = trigger == Trigger::Moving;
    SetEditText(edit(row), PositionText(row, position, moving && (row.flags & binding::WholeWhileDragging)));
    if (!moving || !(row.flags & binding::StoresOnRelease))
        row.write(position, !moving || (row.flags & binding::MarksWhileDragging) ? 1 : 0);
    busy = wasBusy;
}

void CBindingPage::OnEditChanged(const ValueBinding& row) {
    if (busy != 0)
        return;
    busy = 1;
    if (CBitmapSlider* s = slider(row); s && edit(row) && Readable(row, edit(row)->text()))
        s->SetPos(Limit(row, TypedPosition(row, edit(row)->text())));
    busy = 0;
}

void CBindingPage::OnEditCommit(const ValueBinding& row) {
    QLineEdit* e = edit(row);
    if (e == nullptr)
        return;
    CBitmapSlider* const rowSlider = slider(row);
    // A text without a number stands for the value the slider holds.
    const int position = rowSlider && !Readable(row, e->text()) ? rowSlider->GetPos()
                                                                : Limit(row, TypedPosition(row, e->text()));
    if (CBitmapSlider* s = rowSlider) {
        const std::uint8_t wasBusy = busy;
        busy = 1;
        s->SetPos(position);
        busy = wasBusy;
    }
    if ((row.flags & binding::Guarded) && busy != 0)
        return;
    const std::uint8_t wasBusy = busy;
    if (row.flags & binding::Guarded)
        busy = 1;
    row.write(position, 1);
    busy = wasBusy;
    // The read-out tells what was stored: limited, as the number rules read it.
    ShowStored(row);
    OnCommitted(row.editId);
}

void CBindingPage::OnCommitted(int controlId) {
    if (PageServices* s = services(); s != nullptr && s->history != nullptr)
        s->history->Committed(controlId, CommitName(controlId));
}

QString CBindingPage::CommitName(int controlId) const {
    const ValueBinding* row = findValue(controlId);
    const int named = row != nullptr && row->sliderId != 0 ? row->sliderId : controlId;
    return ControlName(control(named));
}

void CBindingPage::OnChoice(const ChoiceBinding& row, int index) {
    if (busy != 0)
        return;
    row.write(index);
    OnCommitted(row.id);
}

bool CBindingPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        for (const ValueBinding& row : values_)
            if (edit(row) == watched) {
                OnEditCommit(row);
                break;
            }
    }
    return CTabDialog::eventFilter(watched, event);
}

void CBindingPage::Place(const ValueBinding& row, std::int64_t position) {
    const int limited = Limit(row, position);
    if (CBitmapSlider* s = slider(row))
        s->SetPos(limited);
    Apply(row, limited, Trigger::Moved);
}

void CBindingPage::PlaceChoice(const ChoiceBinding& row, int index) {
    ShowChoice(row, index);
    row.write(index);
}

void CBindingPage::ShowChoice(const ChoiceBinding& row, int index) {
    if (index < 0)
        return;
    QWidget* w = control(row.id);
    const std::uint8_t wasBusy = busy;
    busy = 1;
    if (auto* skin = qobject_cast<CxSkinButton*>(w))
        skin->SetCheck(index != 0);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setChecked(index != 0);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(index);
    busy = wasBusy;
}

void CBindingPage::ShowPosition(const ValueBinding& row, std::int64_t position) {
    const int limited = Limit(row, position);
    const std::uint8_t wasBusy = busy;
    busy = 1;
    if (CBitmapSlider* s = slider(row))
        s->SetPos(limited);
    busy = wasBusy;
    SetEditText(edit(row), PositionText(row, limited));
}

void CBindingPage::ShowOnly(const sonalis::ParameterSet& set) {
    for (const ValueBinding& row : values_)
        if (row.read)
            ShowPosition(row, row.read(set));
    for (const ChoiceBinding& row : choices_)
        if (row.read)
            ShowChoice(row, row.read(set));
}

void CBindingPage::ShowBound(const sonalis::ParameterSet& set) {
    // A copy: storing a row changes the current set, which may be `set` itself.
    const sonalis::ParameterSet source = set;
    for (const ValueBinding& row : values_)
        if (row.read && !(row.flags & binding::SkipOnShow))
            Place(row, row.read(source));
    for (const ChoiceBinding& row : choices_)
        if (row.read && !(row.flags & binding::SkipOnShow))
            PlaceChoice(row, row.read(source));
}

void CBindingPage::RefreshFromSet() {
    ShowSet(static_cast<int>(app_.currentSet));
}

void CBindingPage::ShowSet(int set) {
    if (set < 0 || set >= sonalis::kSetCount)
        return;
    // Loading goes on even when the lock cannot be had in time.
    auto setLock = app_.LockSetMutex(1000);
    ShowBound(app_.sets[set]);
}
