// The pages' text of a number: fixed decimals with a "." point, never "-0.0".
#include "controls/EditNumber.h"

#include "QtTestCase.h"

#include <QtTest>

class EditNumberTest : public QObject {
    Q_OBJECT

private slots:
    void formatting_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << 5.5 << 1 << "5.5";
        // 85.75 is exact in binary even as a float, so this is a true tie between 85.7 and 85.8,
        // and the even last digit, 8, wins.
        QTest::newRow("rounds like printf") << double(85.75f) << 1 << "85.8";
        // Also a tie, but here the even digit is the lower one: 0.25 gives 0.2, where rounding
        // half up would give 0.3.
        QTest::newRow("exact binary tie goes even") << 0.25 << 1 << "0.2";
        QTest::newRow("no decimals") << 18.0 << 0 << "18";
        QTest::newRow("no decimals negative") << -6.0 << 0 << "-6";
        QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
        // The sign has to be judged after rounding: -0.04 becomes zero and loses its minus, while
        // -0.06 below becomes -0.1 and keeps it.
        QTest::newRow("rounds to negative zero") << -0.04 << 1 << "0.0";
        QTest::newRow("small negative kept") << -0.06 << 1 << "-0.1";
    }
    void formatting() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(EditNumber::Format(value, decimals), text);
    }
};

SONALIS_QTEST(EditNumberTest)
#include "EditNumberTest.moc"
