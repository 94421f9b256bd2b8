#pragma once
// A number box of the dialogs that writes numbers as the pages do ("20.5", whatever the
// desktop's language) and reads either decimal mark, "20.5" or "20,5", as the pages'
// edits do. A comma is never a thousands separator here.
#include <QDoubleSpinBox>

class CDecimalSpinBox : public QDoubleSpinBox {
public:
    explicit CDecimalSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
};
