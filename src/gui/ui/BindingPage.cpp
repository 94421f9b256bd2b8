/*
 * Ties rows of controls to parameter values, so that a page describes its sliders, edits, buttons
 * and combos as data. User input travels from a control's signal to OnSlider, OnEditCommit or
 * OnChoice, on to the row's write function, and then to OnCommitted, which tells the history. The
 * other way, ShowSet and ShowOnly read a parameter set and move the controls without writing. The
 * two directions share `busy`: while it is raised, the edit and choice handlers ignore signals
 * that the page's own updates cause. Bind has to run before the other methods, since they all work
 * on the rows it stores.
 */
#include "ui/BindingPage.h"

#include "app/SonalisApp.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/EditNumber.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "ui/BusyScope.h"
#include "ui/ControlName.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

using sonalis::Notify;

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

// A control id of 0 means the row has no such control, so callers must expect null here and from
// edit().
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

// The lowest step is left out of the cutting and goes to FormatValue, which is given the floor
// text. For a range with one decimal, 3.7 shows as "3" and -3.7 as "-3" while `whole` is set.
QString CBindingPage::ValueText(const ValueBinding& row, double value, bool whole) {
    const std::string floor = row.floorText != nullptr ? row.floorText : "";
    if (whole && row.range.Decimals() > 0 && row.range.IndexOf(value) != row.range.MinIndex()) {
        // Whole units of the nearest step, cut toward zero; never "-0".
        const auto units = static_cast<long long>(std::trunc(row.range.Nearest(value)));
        return QString::number(units);
    }
    return QString::fromStdString(sonalis::FormatValue(value, row.range, floor));
}

std::optional<double> CBindingPage::TypedValue(const ValueBinding& row, const QString& text) {
    const std::string floor = row.floorText != nullptr ? row.floorText : "";
    return sonalis::ReadTypedValue(text.toStdString(), row.range, floor);
}

// The connected lambdas keep pointers to elements of values_ and choices_, so neither vector may
// grow, shrink or be replaced afterwards. released_ and typed_ run parallel to values_, one flag
// per row.
void CBindingPage::Bind(std::vector<ValueBinding> values, std::vector<ChoiceBinding> choices) {
    values_ = std::move(values);
    choices_ = std::move(choices);
    released_.assign(values_.size(), false);
    typed_.assign(values_.size(), false);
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
            // Not queued, unlike the two above: the release is committed at once, and the queued
            // `moved` that follows finds the flag in released_.
            if (row.release == binding::Release::AtOnce)
                connect(s, &CBitmapSlider::released, this,
                        [this, r](int p) { OnSlider(*r, p, Trigger::Released); });
        }
        if (QLineEdit* e = edit(row)) {
            e->installEventFilter(this);
            // textChanged also fires when the program sets the text; OnEditChanged tells the two
            // apart by `busy`.
            connect(e, &QLineEdit::textChanged, this, [this, r] { OnEditChanged(*r); });
            // Return commits exactly as leaving the edit does.
            connect(e, &QLineEdit::returnPressed, this, [this, r] { OnEditCommit(*r); });
        }
    }
    for (const ChoiceBinding& row : choices_) {
        const ChoiceBinding* r = &row;
        QWidget* w = control(row.id);
        // Qt emits clicked and activated for user actions, not for setChecked or setCurrentIndex,
        // so showing a choice through those does not write it back.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            connect(button, &QAbstractButton::clicked, this,
                    [this, r, button] { OnChoice(*r, button->isChecked() ? 1 : 0); });
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            connect(combo, &QComboBox::activated, this, [this, r](int index) { OnChoice(*r, index); });
    }
}

void CBindingPage::SetUpBoundControls() {
    for (const ValueBinding& row : values_) {
        SetUpSlider(slider(row), row.range);
        SetUpReadOut(edit(row));
    }
}

void CBindingPage::SetUpSlider(CBitmapSlider* s, const sonalis::ValueRange& range) {
    if (s == nullptr)
        return;
    s->SetValueRange(range);
    const bool vertical = s->IsVertical();
    s->SetBitmapChannel(vertical ? BitmapId::ChannelVertical : BitmapId::ChannelHorizontal);
    s->SetBitmapThumb(vertical ? BitmapId::ThumbVertical : BitmapId::ThumbHorizontal);
}

void CBindingPage::SetUpReadOut(QLineEdit* edit) {
    // The cast gives null for a plain or missing edit, which then keeps its own colours.
    if (auto* e = qobject_cast<CReadOnlyEdit*>(edit)) {
        e->SetTextColor(QColor(0, 255, 0));
        e->SetBackgroundColor(Qt::black);
    }
}

void CBindingPage::SetEditText(QLineEdit* e, const QString& text) {
    // Undo and set switches show every row of every page: an edit that already shows the text,
    // untouched by the user, is left alone instead of being set and repainted again.
    if (e == nullptr || (!e->isModified() && e->text() == text))
        return;
    // Without the raised `busy`, setText would reach OnEditChanged and count as typing, and
    // leaving the edit would then store the shown text.
    const CBusyScope scope(busy);
    e->setText(text);
}

void CBindingPage::ShowStored(const ValueBinding& row) {
    if (row.read)
        ShowValue(row, row.read(app_.current()));
}

// The slider's position comes first. Without a slider it is the stored value moved to its nearest
// step, and without a read function the step nearest to 0.
double CBindingPage::ShownValue(const ValueBinding& row) const {
    if (const CBitmapSlider* s = slider(row))
        return s->GetValue();
    return row.read ? row.range.Nearest(row.read(app_.current())) : row.range.Nearest(0.0);
}

// Worked out from the row's address, so `row` must be the element inside values_ and never a copy.
std::size_t CBindingPage::Index(const ValueBinding& row) const {
    return static_cast<std::size_t>(&row - values_.data());
}

// One release can arrive twice, as Released and then as a queued Moved. The first commits and sets
// the flag; the second clears it and returns, so the history hears of the change once. A Moved
// without a release before it commits by itself, and Moving never reaches the history.
void CBindingPage::OnSlider(const ValueBinding& row, int position, Trigger trigger) {
    const std::size_t index = Index(row);
    if (trigger == Trigger::Released) {
        released_[index] = true;
    } else if (trigger == Trigger::Moved && released_[index]) {
        // The release has committed this position already.
        released_[index] = false;
        return;
    }
    const CBitmapSlider* s = slider(row);
    Apply(row, s != nullptr ? s->ValueAt(position) : 0.0, trigger);
    if (trigger != Trigger::Moving)
        OnCommitted(row.sliderId);
}

void CBindingPage::Apply(const ValueBinding& row, double value, Trigger trigger) {
    const bool skipsWhileBusy = row.busy == binding::Busy::Skipped;
    if (skipsWhileBusy && busy != 0)
        return;
    const CBusyScope scope(busy, skipsWhileBusy);
    const bool moving = trigger == Trigger::Moving;
    SetEditText(edit(row), ValueText(row, value, moving && row.dragText == binding::DragText::Whole));
    // The text now comes from the slider. If the flag stayed set, leaving the edit would store the
    // displayed text, which may be cut to whole units, over the exact value.
    typed_[Index(row)] = false;
    // The edit has its text already, so `group` changes what is written and not what is shown
    // here.
    if (row.group)
        value = row.group(value, binding::Edit::Drag);
    // A finished move is always written with Mark. During a drag the row decides: Shows writes
    // nothing, StoresMarked writes with Mark, and anything else writes with Quiet.
    if (!moving)
        row.write(value, Notify::Mark);
    else if (row.drag != binding::Drag::Shows)
        row.write(value, row.drag == binding::Drag::StoresMarked ? Notify::Mark : Notify::Quiet);
}

void CBindingPage::OnEditChanged(const ValueBinding& row) {
    if (busy != 0)
        return;
    // Set only after the `busy` check, so it stands for text the user entered.
    typed_[Index(row)] = true;
    const CBusyScope scope(busy);
    // Typing moves the slider only; while the text is not a number it shows the stored value.
    if (CBitmapSlider* s = slider(row); s && edit(row)) {
        const std::optional<double> typed = TypedValue(row, edit(row)->text());
        if (typed)
            s->SetValue(*typed);
        else if (row.read)
            s->SetValue(row.read(app_.current()));
    }
}

void CBindingPage::OnEditCommit(const ValueBinding& row) {
    QLineEdit* e = edit(row);
    // Leaving an edit that was not typed into changes nothing, also off the grid.
    if (e == nullptr || !typed_[Index(row)])
        return;
    // Return and the later loss of focus both lead here; clearing the flag first makes the second
    // one do nothing.
    typed_[Index(row)] = false;
    const std::optional<double> typed = TypedValue(row, e->text());
    if (!typed) {
        // Not a number: the stored value stays, and the edit and slider show it again.
        ShowStored(row);
        return;
    }
    if (CBitmapSlider* s = slider(row)) {
        const CBusyScope scope(busy);
        s->SetValue(*typed);
    }
    const bool skipsWhileBusy = row.busy == binding::Busy::Skipped;
    if (skipsWhileBusy && busy != 0)
        return;
    {
        const CBusyScope scope(busy, skipsWhileBusy);
        // The value from `group` is what gets stored, and it may differ from the typed one;
        // ShowStored below then brings the edit and slider into line.
        const double value = row.group ? row.group(*typed, binding::Edit::Typed) : *typed;
        row.write(value, Notify::Mark);
    }
    // The read-out tells what was stored.
    ShowStored(row);
    OnCommitted(row.editId);
}

void CBindingPage::OnCommitted(int controlId) {
    if (PageServices* s = services(); s != nullptr && s->history != nullptr)
        s->history->Committed(controlId, CommitName(controlId));
}

QString CBindingPage::CommitName(int controlId) const {
    const ValueBinding* row = findValue(controlId);
    // A value typed into the edit gets the slider's name, so both ways of changing a row are named
    // alike. Ids outside the value rows, such as choices, use their own control.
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
        // Commits the row whose edit lost the focus; the event still goes on to the base class.
        for (const ValueBinding& row : values_)
            if (edit(row) == watched) {
                OnEditCommit(row);
                break;
            }
    }
    return CTabDialog::eventFilter(watched, event);
}

// Stores as a finished move does, but without OnCommitted, so the history is not told. The slider
// is set here because Apply updates only the edit.
void CBindingPage::Place(const ValueBinding& row, double value) {
    const double nearest = row.range.Nearest(value);
    if (CBitmapSlider* s = slider(row)) {
        const CBusyScope scope(busy);
        s->SetValue(nearest);
    }
    Apply(row, nearest, Trigger::Moved);
}

void CBindingPage::PlaceChoice(const ChoiceBinding& row, int index) {
    ShowChoice(row, index);
    row.write(index);
}

void CBindingPage::ShowChoice(const ChoiceBinding& row, int index) {
    // A negative index means there is nothing to show, and the control stays as it is.
    if (index < 0)
        return;
    QWidget* w = control(row.id);
    const CBusyScope scope(busy);
    if (auto* skin = qobject_cast<CxSkinButton*>(w))
        skin->SetCheck(index != 0);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setChecked(index != 0);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(index);
}

// The value is shown as given, not moved to the nearest step as Place does.
void CBindingPage::ShowValue(const ValueBinding& row, double value) {
    if (CBitmapSlider* s = slider(row)) {
        const CBusyScope scope(busy);
        s->SetValue(value);
    }
    SetEditText(edit(row), ValueText(row, value));
    typed_[Index(row)] = false;
}

void CBindingPage::ShowOnly(const sonalis::ParameterSet& set) {
    for (const ValueBinding& row : values_)
        if (row.read && row.show == binding::Show::ByBase)
            ShowValue(row, row.read(set));
    for (const ChoiceBinding& row : choices_)
        if (row.read && row.show == binding::Show::ByBase)
            ShowChoice(row, row.read(set));
}

void CBindingPage::PlaceAll(const sonalis::ParameterSet& set) {
    // A copy: storing a row changes the current set, which may be `set` itself.
    const sonalis::ParameterSet source = set;
    for (const ValueBinding& row : values_)
        if (row.read && row.show == binding::Show::ByBase)
            Place(row, row.read(source));
    for (const ChoiceBinding& row : choices_)
        if (row.read && row.show == binding::Show::ByBase)
            PlaceChoice(row, row.read(source));
}

// Writes the current values back through their rows without touching the controls or rounding to a
// step. Choices that read as negative are skipped.
void CBindingPage::StorePerChannelRows() {
    // A copy: the first store may change the record the rows read.
    const sonalis::ParameterSet source = app_.current();
    for (const ValueBinding& row : values_)
        if (row.perChannel && row.read)
            row.write(row.read(source), Notify::Mark);
    for (const ChoiceBinding& row : choices_)
        if (row.perChannel && row.read && row.read(source) >= 0)
            row.write(row.read(source));
}

void CBindingPage::RefreshFromSet() {
    ShowSet(static_cast<int>(app_.currentSet()));
}

void CBindingPage::ShowSet(int set) {
    // A set number out of range is ignored and the controls keep what they show.
    if (set < 0 || set >= sonalis::kSetCount)
        return;
    // Showing goes on even when the lock cannot be had in time.
    auto setLock = app_.LockSetMutex(1000);
    ShowOnly(app_.sets()[set]);
}
