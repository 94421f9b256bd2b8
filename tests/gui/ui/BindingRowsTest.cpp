// The page base's number rules for rows that are not a plain value in tenths:
// a text for the lowest value, whole units, steps of several units, and text
// that is not a number.
#include "ui/BindingPage.h"

#include "QtTestCase.h"

namespace {

ValueBinding Row(const sonalis::ValueRange& range, const char* floorText = nullptr) {
    ValueBinding row;
    row.range = range;
    row.floorText = floorText;
    return row;
}

// A decoder gain: -30 dB, the bottom of the slider, is minus infinity.
const ValueBinding kGain = Row(sonalis::kDecoderGainRange, "-Inf.");
// A delay in whole milliseconds.
const ValueBinding kDelay = Row(sonalis::kSurroundDelayRange);
// The suppression: -3 dB per step.
const ValueBinding kSuppression = Row(sonalis::kSuppressionRange);

const ValueBinding* const kRows[] = {&kGain, &kDelay, &kSuppression};

} // namespace

class BindingRowsTest : public QObject {
    Q_OBJECT

private slots:
    void valuesAreShown_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("gain top") << 0 << 0.0 << "0.0";
        QTest::newRow("gain -2.3") << 0 << -2.3 << "-2.3";
        QTest::newRow("gain -29.9") << 0 << -29.9 << "-29.9";
        QTest::newRow("gain bottom") << 0 << -30.0 << "-Inf.";
        QTest::newRow("gain off the grid") << 0 << -2.34 << "-2.3";
        QTest::newRow("delay 0") << 1 << 0.0 << "0";
        QTest::newRow("delay 150") << 1 << 150.0 << "150";
        QTest::newRow("suppression -6") << 2 << -6.0 << "-6";
        QTest::newRow("suppression beyond the range") << 2 << -40.0 << "-21";
    }
    void valuesAreShown() {
        QFETCH(int, row);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CBindingPage::ValueText(*kRows[row], value), text);
        // What is shown reads back as the value on the grid.
        QCOMPARE(CBindingPage::TypedValue(*kRows[row], text),
                 std::optional<double>(kRows[row]->range.Nearest(value)));
    }

    void typedTextIsRead_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("value");
        QTest::newRow("gain -inf.") << 0 << " -inf. " << true << -30.0;
        QTest::newRow("gain -INF") << 0 << "-INF" << true << -30.0;
        QTest::newRow("gain rounds -2.34") << 0 << "-2.34" << true << -2.3;
        QTest::newRow("gain rounds -2.36") << 0 << "-2.36" << true << -2.4;
        QTest::newRow("gain beyond the bottom") << 0 << "-45" << true << -30.0;
        QTest::newRow("delay 12.7 rounds to 13") << 1 << "12.7" << true << 13.0;
        QTest::newRow("delay -5 is the lowest") << 1 << "-5" << true << 0.0;
        QTest::newRow("delay -inf has no floor text") << 1 << "-inf" << false << 0.0;
        QTest::newRow("delay letters") << 1 << "abc" << false << 0.0;
        QTest::newRow("delay nothing") << 1 << "" << false << 0.0;
        QTest::newRow("suppression -4.4 is -3") << 2 << "-4.4" << true << -3.0;
        QTest::newRow("suppression -4,5 is -6") << 2 << "-4,5" << true << -6.0;
    }
    void typedTextIsRead() {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(bool, readable);
        QFETCH(double, value);
        const std::optional<double> read = CBindingPage::TypedValue(*kRows[row], typed);
        QCOMPARE(read.has_value(), readable);
        if (readable)
            QCOMPARE(*read, value);
    }
};

SONALIS_QTEST(BindingRowsTest)
#include "BindingRowsTest.moc"
