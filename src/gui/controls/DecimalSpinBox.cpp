/*
 * Swaps every comma for a point before the base class parses in the C locale, so "1,25" means
 * 1.25, not 125.
 */
#include "controls/DecimalSpinBox.h"

#include <QLocale>

CDecimalSpinBox::CDecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    setLocale(numbers);
    setGroupSeparatorShown(false);
}

QValidator::State CDecimalSpinBox::validate(QString& text, int& pos) const {
    // One character replaces one, so the cursor position pos stays right.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return QDoubleSpinBox::validate(text, pos);
}

double CDecimalSpinBox::valueFromText(const QString& text) const {
    QString read = text;
    read.replace(QLatin1Char(','), QLatin1Char('.'));
    return QDoubleSpinBox::valueFromText(read);
}
