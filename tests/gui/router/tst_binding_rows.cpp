// The page base's number rules for rows that are not a plain negated value:
// a zero away from position 0, positions that rise with the value, a text for
// the lowest value, rounding of typed text and text without digits.
#include "ui/BindingPage.h"

#include "QtTestCase.h"

namespace {

ValueBinding Row(int minimum, int maximum, int tenthsPerStep, std::uint32_t flags, int zero = 0,
                 const char* floorText = nullptr) {
    ValueBinding row;
    row.minimum = minimum;
    row.maximum = maximum;
    row.tenthsPerStep = tenthsPerStep;
    row.flags = flags;
    row.zeroPosition = zero;
    row.floorText = floorText;
    return row;
}

// A decoder gain: -300 is 0 dB at the top, 0 is minus infinity at the bottom.
const ValueBinding kGain = Row(-300, 0, 1, binding::RoundsTyped, -300, "-Inf.");
// A delay in whole milliseconds, growing to the right.
const ValueBinding kDelay = Row(0, 150, 10, binding::Rising | binding::NoNumberKeeps);
// The plain form the input page uses: negated tenths.
const ValueBinding kPlain = Row(-200, 200, 1, 0);

} // namespace

class BindingRowsTest : public QObject {
    Q_OBJECT

private slots:
    void positionsAreShown_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("gain top") << 0 << -300 << "0.0";
        QTest::newRow("gain -2.3") << 0 << -277 << "-2.3";
        QTest::newRow("gain -29.9") << 0 << -1 << "-29.9";
        QTest::newRow("gain bottom") << 0 << 0 << "-Inf.";
        QTest::newRow("delay 0") << 1 << 0 << "0";
        QTest::newRow("delay 150") << 1 << 150 << "150";
        QTest::newRow("plain -12.5") << 2 << 125 << "-12.5";
        QTest::newRow("plain 0") << 2 << 0 << "0.0";
    }
    void positionsAreShown() {
        QFETCH(int, row);
        QFETCH(int, position);
        QFETCH(QString, text);
        const ValueBinding* rows[] = {&kGain, &kDelay, &kPlain};
        QCOMPARE(CBindingPage::PositionText(*rows[row], position), text);
        // What is shown reads back as the same position.
        QCOMPARE(CBindingPage::TypedPosition(*rows[row], text), std::int64_t{position});
    }

    void typedTextIsRead_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("readable");
        QTest::newRow("gain -inf.") << 0 << " -inf. " << qint64(0) << true;
        QTest::newRow("gain rounds -2.34") << 0 << "-2.34" << qint64(-277) << true;
        QTest::newRow("gain rounds -2.36") << 0 << "-2.36" << qint64(-276) << true;
        QTest::newRow("gain beyond the bottom") << 0 << "-45" << qint64(150) << true;
        QTest::newRow("delay 12.7 is 12") << 1 << "12.7" << qint64(12) << true;
        QTest::newRow("delay -5") << 1 << "-5" << qint64(-5) << true;
        QTest::newRow("delay letters") << 1 << "abc" << qint64(0) << false;
        QTest::newRow("delay nothing") << 1 << "" << qint64(0) << false;
        QTest::newRow("plain truncates -2.36") << 2 << "-2.36" << qint64(23) << true;
        QTest::newRow("plain letters are 0") << 2 << "abc" << qint64(0) << true;
    }
    void typedTextIsRead() {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(qint64, position);
        QFETCH(bool, readable);
        const ValueBinding* rows[] = {&kGain, &kDelay, &kPlain};
        QCOMPARE(CBindingPage::Readable(*rows[row], typed), readable);
        if (readable)
            QCOMPARE(CBindingPage::TypedPosition(*rows[row], typed), std::int64_t{position});
    }

    void theFloorIsTheLowestValue() {
        QCOMPARE(CBindingPage::FloorPosition(kGain), 0);  // bottom of a vertical slider
        QCOMPARE(CBindingPage::FloorPosition(kDelay), 0); // left of a rising one
        QCOMPARE(CBindingPage::FloorPosition(kPlain), 200);
    }
};

SONALIS_QTEST(BindingRowsTest)
#include "tst_binding_rows.moc"
