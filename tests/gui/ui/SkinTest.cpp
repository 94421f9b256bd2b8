// The dark skin on the chart's settings dialogs: radio buttons show their
// indicator in every state, and a colour swatch asks on a single click.
#include "chart/ChartPrompt.h"
#include "chart/ColorControl.h"
#include "chart/DataSettingsDialog.h"
#include "chart/XYChart.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double Luminance(QColor c) {
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The indicator of `radio` as drawn now.
QImage Indicator(QRadioButton* radio) {
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect area = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    return radio->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The strongest contrast of any indicator pixel against `against`.
double StrongestContrast(const QImage& image, QColor against) {
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), against));
    return best;
}

QColor Centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class NoColourChosen final : public IChartPrompt {
public:
    int questions = 0;
    std::optional<QColor> colour;
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override {
        ++questions;
        return colour;
    }
    std::optional<CFontDescription> ChooseFont(QWidget*, const CFontDescription&) override { return {}; }
    void ShowInvalid(QWidget*, const QString&) override {}
};

} // namespace

// Unchecked, checked, under the mouse, disabled: the ring stands out from the
// dialog's background and a checked button reads differently from an unchecked one.
TEST(DarkSkin, RadioIndicatorsShowInEveryState) {
    ApplyDarkTheme(*qApp); // the program's skin, as main() applies it
    CXYChart chart;
    std::vector<double> values{1, 2, 1, 2};
    chart.AddData(2, 2, values);
    CDataSettingsDialog dialog(chart, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QColor background = dialog.palette().color(QPalette::Window);
    const QList<QRadioButton*> radios = dialog.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    QRadioButton* radio = radios.front();
    QRadioButton* other = radios.back(); // checking it unchecks `radio`: one group
    for (bool enabled : {true, false}) {
        radio->setEnabled(enabled);
        for (bool hovered : {false, true}) {
            if (hovered && !enabled)
                continue;
            radio->setAttribute(Qt::WA_UnderMouse, hovered);
            other->setChecked(true);
            ASSERT_FALSE(radio->isChecked());
            const QImage off = Indicator(radio);
            radio->setChecked(true);
            const QImage on = Indicator(radio);
            const std::string state =
                std::string(enabled ? "enabled" : "disabled") + (hovered ? ", hovered" : "");
            EXPECT_GE(StrongestContrast(off, background), 3.0) << "unchecked, " << state;
            EXPECT_GE(StrongestContrast(on, background), 3.0) << "checked, " << state;
            EXPECT_GE(Contrast(Centre(on), Centre(off)), enabled ? 3.0 : 2.0)
                << "checked against unchecked, " << state;
        }
    }
}

// A single click with the left button opens the colour chooser; other buttons
// do not ask, nor does a press dragged off the swatch.
TEST(DarkSkin, ColourSwatchAsksOnASingleClick) {
    NoColourChosen prompt;
    SetChartPrompt(&prompt);
    CColorControl swatch;
    swatch.resize(40, 20);
    swatch.show();
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(prompt.questions, 1);
    EXPECT_EQ(swatch.GetColor(), QColor(255, 255, 255)); // cancelled
    prompt.colour = QColor(28, 134, 238);
    QTest::mouseClick(&swatch, Qt::RightButton);
    EXPECT_EQ(prompt.questions, 1);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(prompt.questions, 2);
    EXPECT_EQ(swatch.GetColor(), QColor(28, 134, 238));
    QTest::mouseDClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(prompt.questions, 3);
    // A press that leaves the swatch before the release changes nothing.
    QTest::mousePress(&swatch, Qt::LeftButton);
    QTest::mouseRelease(&swatch, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(prompt.questions, 3);
    SetChartPrompt(nullptr);
}
