#pragma once

#include <QColor>
#include <QLineEdit>

// An edit whose text and background colours the program chooses: green on black for the
// value read-outs.
class CReadOnlyEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ GetTextColor WRITE SetTextColor)
    Q_PROPERTY(QColor backgroundColor READ GetBackgroundColor WRITE SetBackgroundColor)

public:
    static constexpr QRgb kDefaultText = 0xFF00FF00;       // RGB(0, 255, 0)
    static constexpr QRgb kDefaultBackground = 0xFF000000; // black

    explicit CReadOnlyEdit(QWidget* parent = nullptr);

    void SetTextColor(const QColor& color);
    QColor GetTextColor() const { return textColor_; }
    void SetBackgroundColor(const QColor& color);
    QColor GetBackgroundColor() const { return backgroundColor_; }

private:
    void applyColors();

    QColor textColor_;
    QColor backgroundColor_;
};
