// The dialogs' number boxes: under any desktop language they show a '.' as the pages do,
// and read a typed '.' or ',' alike (never a comma as a thousands separator).
#include "controls/DecimalSpinBox.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

TEST(DecimalSpinBox, ShowsAPointAndReadsEitherMarkUnderAGermanLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        CDecimalSpinBox box;
        box.setRange(0, 20000);
        box.setDecimals(1);
        box.setSuffix(QStringLiteral(" Hz"));
        box.setValue(1234.5);
        EXPECT_EQ(box.cleanText(), QStringLiteral("1234.5"));
        const struct {
            const char* typed;
            double value;
        } cases[] = {{"20,5", 20.5}, {"20.5", 20.5}, {"1000", 1000.0}, {"0,5", 0.5}};
        for (const auto& c : cases) {
            QLineEdit* edit = box.findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_NEAR(box.value(), c.value, 1e-9) << c.typed;
            EXPECT_FALSE(box.cleanText().contains(QLatin1Char(','))) << c.typed;
        }
    }
    QLocale::setDefault(previous);
}
