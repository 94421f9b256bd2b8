/*
 * Supplies the shared machinery of the chart's settings dialogs. A derived dialog builds its
 * widgets through the Make functions, which file each one under a numeric id, and ends with one of
 * the Finish functions, which install the layout and wire the buttons. From then on values travel
 * by id: the Set and Read helpers look the control up, and a failed read goes through Refuse. OK
 * and the stepping buttons both start with the derived Store(), but only OK depends on its result.
 */
#include "chart/ChartDialog.h"

#include "chart/ChartPrompt.h"
#include "chart/ColorControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

// The order matches the style numbers of chart::MakePen, 0 solid to 4 dash-dot-dot, so an entry's
// index is its style.
QStringList LineStyleItems() {
    return {QStringLiteral("Solid _______________________"),
            QStringLiteral("Dashed _ _ _ _ _ _ _ _ _ _ _ _ _ _"),
            QStringLiteral("Dotted . . . . . . . . . . . . . . . . . . . . . ."),
            QStringLiteral("Dash-Dot _ . _ . _ . _ . _ . _ . _ . _ ."),
            QStringLiteral("Dash-Dot-Dot _ . . _ . . _ . . _ . . _ .")};
}

CChartDialog::CChartDialog(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setModal(true);
}

QWidget* CChartDialog::Control(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

// The map holds plain pointers; the dialog owns the widgets as their Qt parent. Registering an id
// again makes lookups find the newer widget.
void CChartDialog::Register(int id, QWidget* widget) {
    widget->setProperty("controlId", id);
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    controls_[id] = widget;
}

QLineEdit* CChartDialog::MakeEdit(int id) {
    auto* edit = new QLineEdit(this);
    Register(id, edit);
    return edit;
}

QCheckBox* CChartDialog::MakeCheck(int id, const QString& text) {
    auto* box = new QCheckBox(text, this);
    Register(id, box);
    return box;
}

QRadioButton* CChartDialog::MakeRadio(int id, const QString& text) {
    auto* button = new QRadioButton(text, this);
    Register(id, button);
    return button;
}

QComboBox* CChartDialog::MakeCombo(int id, const QStringList& items) {
    auto* combo = new QComboBox(this);
    combo->addItems(items);
    Register(id, combo);
    return combo;
}

CColorControl* CChartDialog::MakeSwatch(int id) {
    auto* swatch = new CColorControl(this);
    swatch->setMinimumSize(40, 20);
    Register(id, swatch);
    return swatch;
}

QPushButton* CChartDialog::MakeButton(int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    // Qt makes push buttons in a dialog auto-default, which lets Enter press them; turning that
    // off leaves Enter to OK.
    button->setAutoDefault(false);
    Register(id, button);
    return button;
}

QLabel* CChartDialog::MakeStatic(int id, const QString& text) {
    auto* label = new QLabel(text, this);
    Register(id, label);
    return label;
}

QGroupBox* CChartDialog::MakeGroup(int id, const QString& title) {
    auto* group = new QGroupBox(title, this);
    Register(id, group);
    return group;
}

void CChartDialog::AddFontChooser(QGridLayout* grid, int row, const QString& caption, int staticId,
                                  int buttonId, std::function<CFontDescription&()> font) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(MakeStatic(staticId), row, 1);
    QPushButton* button = MakeButton(buttonId, QStringLiteral("Choose Font..."));
    grid->addWidget(button, row, 2);
    connect(button, &QPushButton::clicked, this, [this, staticId, font] {
        // Asked anew at each click, so the callback can follow the item being edited. The chosen
        // font is written there at once, not at Store().
        CFontDescription& target = font();
        if (const std::optional<CFontDescription> chosen = ChartPrompt().ChooseFont(this, target)) {
            target = *chosen;
            RefreshFontText(staticId, target);
        }
    });
}

void CChartDialog::RefreshFontText(int staticId, const CFontDescription& font) {
    if (auto* label = Control<QLabel>(staticId))
        label->setText(font.describe());
}

void CChartDialog::FinishLayout(QLayout* content, QLayout* extraButtons) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Register(kOkId, buttons->button(QDialogButtonBox::Ok));
    Register(kCancelId, buttons->button(QDialogButtonBox::Cancel));
    // accept() is virtual, so this connection reaches CChartDialog::accept() and its validation.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Installs the dialog's layout, and a widget takes only one, so call this once.
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(content);
    auto* row = new QHBoxLayout;
    if (extraButtons != nullptr)
        row->addLayout(extraButtons);
    row->addStretch(1);
    row->addWidget(buttons);
    outer->addLayout(row);
}

void CChartDialog::FinishSteppingLayout(QWidget* frame, int previousId, int nextId,
                                        std::function<void(int)> step) {
    auto* stepping = new QHBoxLayout;
    QPushButton* previous = MakeButton(previousId, QStringLiteral("<< Previous"));
    QPushButton* next = MakeButton(nextId, QStringLiteral("Next >>"));
    stepping->addWidget(previous);
    stepping->addWidget(next);
    connect(previous, &QPushButton::clicked, this, [step] { step(-1); });
    connect(next, &QPushButton::clicked, this, [step] { step(1); });
    auto* content = new QVBoxLayout;
    content->addWidget(frame);
    FinishLayout(content, stepping);
}

void CChartDialog::StepThrough(int& index, int count, int delta) {
    Store();
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0)
        return;
    // Adding count keeps the sum from going negative, given an index within 0 to count - 1. With
    // three items, stepping back from 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives (2 + 1
    // + 3) % 3 = 0.
    index = (index + delta % count + count) % count;
    Load();
}

void CChartDialog::accept() {
    if (!Store())
        return;
    // Runs before the dialog closes, so the chart already has the new values when the caller
    // regains control.
    WriteBack();
    QDialog::accept();
}

void CChartDialog::Refuse(int id, const QString& message) {
    QWidget* widget = Control(id);
    // The message comes before the focus change, so the user returns to the offending field with
    // its text selected for retyping.
    ChartPrompt().ShowInvalid(this, message);
    if (widget != nullptr) {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->selectAll();
    }
}

std::optional<int> CChartDialog::ReadInt(int id, int minimum, int maximum) {
    const auto* edit = Control<QLineEdit>(id);
    bool ok = false;
    const int value = edit != nullptr ? edit->text().trimmed().toInt(&ok) : 0;
    // Both limits are allowed. Empty text, overflow and an id without a line edit all leave ok
    // false and are refused alike.
    if (!ok || value < minimum || value > maximum) {
        Refuse(id, QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum));
        return std::nullopt;
    }
    return value;
}

std::optional<float> CChartDialog::ReadFloat(int id) {
    const auto* edit = Control<QLineEdit>(id);
    bool ok = false;
    const float value = edit != nullptr ? edit->text().trimmed().toFloat(&ok) : 0.0f;
    // toFloat() accepts "inf" and "nan", hence the separate finiteness test.
    if (!ok || !std::isfinite(value)) {
        Refuse(id, QStringLiteral("Please enter a number."));
        return std::nullopt;
    }
    return value;
}

void CChartDialog::SetInt(int id, int value) {
    if (auto* edit = Control<QLineEdit>(id))
        edit->setText(QString::number(value));
}

void CChartDialog::SetFloat(int id, double value) {
    // Six significant digits: 1234567 shows as 1.23457e+06 and would read back as 1234570.
    if (auto* edit = Control<QLineEdit>(id))
        edit->setText(QString::number(static_cast<float>(value), 'g', 6));
}

bool CChartDialog::IsChecked(int id) const {
    const auto* button = Control<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

// Unchecking the selected radio button of an exclusive group has no effect in Qt; check another
// one instead.
void CChartDialog::SetChecked(int id, bool checked) {
    if (auto* button = Control<QAbstractButton>(id))
        button->setChecked(checked);
}
