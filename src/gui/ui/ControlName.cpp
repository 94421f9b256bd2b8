/*
 * Works out a readable name for a control from its own caption or, failing that, from the geometry
 * of the labels and group boxes under the same parent. One pass over those siblings keeps the
 * nearest label and the smallest enclosing group, and the two are weighed against each other at
 * the end. The pass over a whole window stores the result as the accessible name. Positions are
 * read as they stand, so the controls must be laid out first.
 */
#include "ui/ControlName.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

#include <limits>

namespace {

QString Cleaned(QString text) {
    static const QRegularExpression units(QStringLiteral("\\[[^\\]]*\\]"));
    text.remove(units);
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Blanks are trimmed before the dots are looked for, so "Load... [dB]" still ends in them and
    // becomes "Load".
    text = text.simplified();
    // "Import Filters..." names the step "Import Filters": the dots only say a dialog follows.
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text;
}

bool Overlap(int a0, int a1, int b0, int b1) {
    return a0 < b1 && b0 < a1;
}

// Distance of `label` from `control` when it stands above or to the left of it; -1 otherwise.
int LabelDistance(const QRect& label, const QRect& control) {
    constexpr int slack = 3;
    if (label.bottom() <= control.top() + slack &&
        Overlap(label.left(), label.right(), control.left(), control.right()))
        return control.top() - label.bottom();
    if (label.right() <= control.left() + slack &&
        Overlap(label.top(), label.bottom(), control.top(), control.bottom()))
        return control.left() - label.right();
    return -1;
}

} // namespace

QString ControlName(const QWidget* control) {
    if (control == nullptr)
        return {};
    if (const auto* button = qobject_cast<const QAbstractButton*>(control);
        button && !button->text().isEmpty())
        return Cleaned(button->text());
    const QWidget* parent = control->parentWidget();
    if (parent == nullptr)
        return {};
    const QRect at = control->geometry();
    QString label;
    QString group;
    int best = std::numeric_limits<int>::max();
    qint64 smallestGroup = std::numeric_limits<qint64>::max();
    for (const QObject* child : parent->children()) {
        if (const auto* l = qobject_cast<const QLabel*>(child);
            l && !l->isHidden() && !Cleaned(l->text()).isEmpty()) {
            const int distance = LabelDistance(l->geometry(), at);
            // The strict comparison lets the earlier child win when two labels are equally near.
            if (distance >= 0 && distance < best) {
                best = distance;
                label = Cleaned(l->text());
            }
        } else if (const auto* g = qobject_cast<const QGroupBox*>(child);
                   g && g->geometry().contains(at.center())) {
            const qint64 area = qint64{g->width()} * g->height();
            // Group boxes may enclose one another; the smallest around the control's centre is the
            // innermost.
            if (area < smallestGroup) {
                smallestGroup = area;
                group = Cleaned(g->title());
            }
        }
    }
    if (label.isEmpty())
        return group;
    if (!group.isEmpty() && label.front().isDigit())
        return group + QLatin1Char(' ') + label;
    return label;
}

void NameControls(QWidget* root) {
    if (root == nullptr)
        return;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->accessibleName().isEmpty())
            continue;
        // The parts of a combo box (its edit, its list) are read as the combo itself.
        const QWidget* named = w;
        // A part's geometry is relative to the combo, so the label is searched beside the combo,
        // while the name found is set on the part itself.
        for (const QWidget* up = w->parentWidget(); up != nullptr && up != root; up = up->parentWidget())
            if (qobject_cast<const QComboBox*>(up) != nullptr)
                named = up;
        const QString name = ControlName(named);
        if (!name.isEmpty())
            w->setAccessibleName(name);
    }
}
