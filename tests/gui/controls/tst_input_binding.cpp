/*
 * Checks how the two bindings keep a vertical slider and its edits in step, using real widgets. A
 * slider position is the negated scaled value, so 2.5 at scale 10 stands at -25, and the advanced
 * binding also fills a second edit with the value times 34.3 (milliseconds to centimetres of sound
 * travel). The tests set one side, call the binding's method directly and then read the other
 * side, so they do not depend on signals between the controls. The number reading and formatting
 * under these conversions is checked on its own first.
 */
#include "../GuiTestApp.h"
#include "controls/BitmapSlider.h"
#include "controls/InputBinding.h"

#include <QLineEdit>
#include <QtTest>

#include <cmath>

namespace {

// One row of the output group page: a vertical slider with its edits.
struct Row {
    // Declared before the controls because their initialisers pass it as parent. It owns them and
    // deletes them with itself, so the raw pointers are not deleted here.
    QWidget page;
    CBitmapSlider* slider = new CBitmapSlider(&page);
    QLineEdit* value = new QLineEdit(&page);
    QLineEdit* derived = new QLineEdit(&page);

    Row(int minScaled, int maxScaled) {
        slider->SetVertical(true);
        // Negating swaps the ends: scaled limits -60 and 180 become the range -180 to 60. A
        // vertical slider has its minimum at the top, so the largest value stands there.
        slider->SetRange(-maxScaled, -minScaled);
    }
};

// Gains -6 to 18 dB and delays 0 to 6 ms, both in steps of 0.1.
struct GainRow : Row {
    // The Row base is built before this member and destroyed after it, so the controls outlive the
    // binding. The last three arguments are the scale and the scaled limits: -60 / 10 = -6 and 180
    // / 10 = 18.
    CInputBase binding{slider, value, nullptr, 10, -60, 180};
    GainRow() : Row(-60, 180) {}
};
struct DelayRow : Row {
    // The limits also bound the derived edit: 60 / 10 = 6 ms, and 6 * 34.3 = 205.8 cm.
    CInputAdvanced binding{slider, value, derived, nullptr, 10, 0, 60};
    DelayRow() : Row(0, 60) {}
};

} // namespace

class InputBindingTest : public QObject {
    Q_OBJECT

private slots:
    void readLeadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("plain") << "2.5" << 2.5;
        QTest::newRow("negative") << "-6" << -6.0;
        QTest::newRow("plus sign") << "+7" << 7.0;
        QTest::newRow("leading blanks") << "  \t3.25" << 3.25;
        QTest::newRow("trailing text") << "12dB" << 12.0;
        QTest::newRow("exponent") << "1e1" << 10.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        // Reading stops at the comma, so the rest is dropped like any trailing text and 2 remains.
        QTest::newRow("comma is not a decimal point") << "2,5" << 2.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("lone sign") << "-" << 0.0;
        QTest::newRow("double sign") << "+-3" << 0.0;
        // A nan is neither above nor below a limit, so limiting could not catch it; as 0 it gives
        // the slider a definite position.
        QTest::newRow("nan reads as zero") << "nan" << 0.0;
        // Overflow comes back as an infinity, not as 0, so editToSlider can still limit it to the
        // nearer end, as its "huge" rows show.
        QTest::newRow("overflow") << "1e999" << HUGE_VAL;
        QTest::newRow("negative overflow") << "-1e999" << -HUGE_VAL;
        QTest::newRow("underflow") << "1e-999" << 0.0;
    }
    void readLeadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, number);
        QCOMPARE(EditNumber::ReadLeading(text), number);
    }

    // The same rows as in EditNumberTest; a change of the rounding rule has to be made in both.
    void formatting_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << 5.5 << 1 << "5.5";
        QTest::newRow("rounds like printf") << double(85.75f) << 1 << "85.8";
        QTest::newRow("exact binary tie goes even") << 0.25 << 1 << "0.2";
        QTest::newRow("no decimals") << 18.0 << 0 << "18";
        QTest::newRow("no decimals negative") << -6.0 << 0 << "-6";
        QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
        QTest::newRow("rounds to negative zero") << -0.04 << 1 << "0.0";
        QTest::newRow("small negative kept") << -0.06 << 1 << "-0.1";
    }
    void formatting() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(EditNumber::Format(value, decimals), text);
    }

    void sliderToEdits_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("derived");
        QTest::newRow("zero is never negative") << 0 << "0.0"
                                                << "0.0";
        QTest::newRow("-55") << -55 << "5.5"
                             << "188.6";
        QTest::newRow("-25") << -25 << "2.5"
                             << "85.8";
        // The binding's own limits are not applied in this direction: 23 gives -23 / 10 = -2.3
        // although the delay row's minimum is 0, and -2.3 * 34.3 = -78.89 shows as -78.9.
        QTest::newRow("positive position") << 23 << "-2.3"
                                           << "-78.9";
    }
    void sliderToEdits() {
        QFETCH(int, position);
        QFETCH(QString, value);
        QFETCH(QString, derived);
        DelayRow row;
        // Both rows get the same positions, and 23 or -55 lies outside one of their own ranges or
        // close to its end. The wide range lets each position through unchanged.
        row.slider->SetRange(-1000, 1000);
        row.slider->SetPos(position);
        row.binding.sliderToEdits();
        QCOMPARE(row.value->text(), value);
        QCOMPARE(row.derived->text(), derived);

        GainRow gain;
        gain.slider->SetRange(-1000, 1000);
        gain.slider->SetPos(position);
        gain.binding.sliderToEdits();
        QCOMPARE(gain.value->text(), value);
        QVERIFY(gain.derived->text().isEmpty()); // not bound
    }

    // A typed value outside the limits is replaced by the limit, written without decimals. A value
    // inside them keeps its text exactly as typed, blanks and units included, and only the slider
    // moves.
    void gainEditToSlider_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("position");
        QTest::newRow("above the maximum") << "25"
                                           << "18" << -180;
        QTest::newRow("below the minimum") << "-10"
                                           << "-6" << 60;
        QTest::newRow("in range") << "2.3"
                                  << "2.3" << -23;
        QTest::newRow("at the maximum") << "18"
                                        << "18" << -180;
        // 2.37 * 10 = 23.7 is cut to 23 and then negated. The edit keeps the finer value, so text
        // and slider may differ by less than one step.
        QTest::newRow("truncated toward zero") << "2.37"
                                               << "2.37" << -23;
        QTest::newRow("negative in range") << "-5.5"
                                           << "-5.5" << 55;
        QTest::newRow("trailing text") << "  7.5dB"
                                       << "  7.5dB" << -75;
        QTest::newRow("not a number reads 0") << "abc"
                                              << "abc" << 0;
        QTest::newRow("nan reads 0") << "nan"
                                     << "nan" << 0;
        QTest::newRow("infinite") << "inf"
                                  << "18" << -180;
        QTest::newRow("huge") << "1e999"
                              << "18" << -180;
        QTest::newRow("huge negative") << "-1e999"
                                       << "-6" << 60;
    }
    void gainEditToSlider() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, position);
        GainRow row;
        // A start that no row expects, so the rows ending at 0 also prove that the slider was
        // moved.
        row.slider->SetPos(-100);
        row.value->setText(typed);
        row.binding.editToSlider();
        QCOMPARE(row.value->text(), shown);
        QCOMPARE(row.slider->GetPos(), position);
    }

    void delayEditToSliderShowsCentimetres_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("derived");
        QTest::addColumn<int>("position");
        QTest::newRow("2.5 ms") << "2.5"
                                << "2.5"
                                << "85.8" << -25;
        // The centimetres follow the limited value, not the typed one: 6 * 34.3 = 205.8, where 9
        // would give 308.7.
        QTest::newRow("above 6 ms") << "9"
                                    << "6"
                                    << "205.8" << -60;
        QTest::newRow("below 0 ms") << "-1"
                                    << "0"
                                    << "0.0" << 0;
    }
    void delayEditToSliderShowsCentimetres() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, derived);
        QFETCH(int, position);
        DelayRow row;
        row.value->setText(typed);
        row.binding.editToSlider();
        QCOMPARE(row.value->text(), shown);
        QCOMPARE(row.derived->text(), derived);
        QCOMPARE(row.slider->GetPos(), position);
    }

    // Only text outside 0 to 205.8 is rewritten, with one decimal; "100" does not become "100.0".
    // Nothing is carried back to the milliseconds, so the two edits may disagree after this call.
    void derivedEditLimits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("above the maximum") << "500"
                                           << "205.8";
        QTest::newRow("below the minimum") << "-3"
                                           << "0.0";
        QTest::newRow("in range untouched") << "100"
                                            << "100";
        QTest::newRow("at the maximum untouched") << "205.8"
                                                  << "205.8";
    }
    void derivedEditLimits() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        DelayRow row;
        row.slider->SetPos(-30);
        row.value->setText(QStringLiteral("3.0"));
        row.derived->setText(typed);
        row.binding.derivedEditChanged();
        QCOMPARE(row.derived->text(), shown);
        // The millisecond edit and the slider stay as they were.
        QCOMPARE(row.value->text(), QStringLiteral("3.0"));
        QCOMPARE(row.slider->GetPos(), -30);
    }

    void derivedEditChangedIsANoOpWithoutDerivedEdit() {
        GainRow row;
        // Far above the gain maximum of 18, so limiting the wrong edit by mistake would change
        // this text.
        row.value->setText(QStringLiteral("500"));
        row.binding.derivedEditChanged();
        QCOMPARE(row.value->text(), QStringLiteral("500"));
    }

    void showPosition() {
        DelayRow row;
        // The argument is the scaled value itself, 25 / 10 = 2.5, whereas sliderToEdits needs
        // position -25 for the same text.
        row.binding.showPosition(25);
        QCOMPARE(row.value->text(), QStringLiteral("2.5"));
        QCOMPARE(row.derived->text(), QStringLiteral("85.8"));
        GainRow gain;
        gain.binding.showPosition(-55); // no negation here
        QCOMPARE(gain.value->text(), QStringLiteral("-5.5"));
        QCOMPARE(gain.slider->GetPos(), 0); // the slider is not touched
    }

    void setValue() {
        GainRow gain;
        // 2.3f is slightly below 2.3, so ten times its exact value would truncate to 22; this is
        // where setValue differs from editToSlider.
        gain.binding.setValue(2.3f);
        QCOMPARE(gain.slider->GetPos(), -23); // rounded, not truncated
        QCOMPARE(gain.value->text(), QStringLiteral("2.3"));
        gain.binding.setValue(100.0f);
        QCOMPARE(gain.slider->GetPos(), -180); // limited to the slider's range
        // The text shows the limited value, not the 100 passed in, and has one decimal where
        // editToSlider writes "18".
        QCOMPARE(gain.value->text(), QStringLiteral("18.0"));
        // Far beyond the range of int, so it must be limited before the conversion, which would
        // otherwise be undefined.
        gain.binding.setValue(-1e30f);
        QCOMPARE(gain.slider->GetPos(), 60);

        // Through the virtual table both edits are refreshed.
        DelayRow delay;
        CInputBase& base = delay.binding;
        base.setValue(2.5f);
        QCOMPARE(delay.slider->GetPos(), -25);
        QCOMPARE(delay.value->text(), QStringLiteral("2.5"));
        QCOMPARE(delay.derived->text(), QStringLiteral("85.8"));
    }

    // A zero scale acts as 1 instead of dividing by zero.
    void zeroScale() {
        DelayRow row;
        row.slider->SetRange(-100, 100);
        // The binding reads its public fields on each call, so changes after construction take
        // effect. With the scale acting as 1, one slider step is one whole unit.
        row.binding.scale = 0;
        row.binding.minScaled = -50;
        row.binding.maxScaled = 50;
        row.slider->SetPos(-5);
        row.binding.sliderToEdits();
        QCOMPARE(row.value->text(), QStringLiteral("5.0"));
        QCOMPARE(row.derived->text(), QStringLiteral("171.5"));
        row.value->setText(QStringLiteral("3"));
        row.binding.editToSlider();
        QCOMPARE(row.slider->GetPos(), -3);
        row.value->setText(QStringLiteral("80"));
        row.binding.editToSlider();
        QCOMPARE(row.value->text(), QStringLiteral("50"));
        // The derived limit follows the changed maximum: 50 / 1 * 34.3 = 1715.
        row.derived->setText(QStringLiteral("9999"));
        row.binding.derivedEditChanged();
        QCOMPARE(row.derived->text(), QStringLiteral("1715.0"));
        row.binding.showPosition(7);
        QCOMPARE(row.value->text(), QStringLiteral("7.0"));
        row.binding.setValue(2.0f);
        QCOMPARE(row.slider->GetPos(), -2);
    }

    // Missing controls are skipped: nothing moves, nothing crashes.
    void missingControls() {
        Row row(0, 60);
        // Away from 0, so a call that wrongly moved the slider would be noticed.
        row.slider->SetPos(-30);
        CInputAdvanced noEdits(row.slider, nullptr, nullptr, nullptr, 10, 0, 60);
        noEdits.sliderToEdits();
        noEdits.editToSlider();
        noEdits.derivedEditChanged();
        noEdits.showPosition(5);
        QCOMPARE(row.slider->GetPos(), -30);
        // The slider alone is enough for setValue: 1.0 * 10 is negated to -10.
        noEdits.setValue(1.0f);
        QCOMPARE(row.slider->GetPos(), -10);

        CInputAdvanced noSlider(nullptr, row.value, row.derived, nullptr, 10, 0, 60);
        row.value->setText(QStringLiteral("2.5"));
        // The derived edit is filled from the typed value, so this half works without a slider:
        // 2.5 * 34.3 = 85.75.
        noSlider.editToSlider();
        QCOMPARE(row.derived->text(), QStringLiteral("85.8"));
        noSlider.sliderToEdits();
        // Without a slider setValue leaves the edits alone too, so the typed 2.5 remains instead
        // of 3.0.
        noSlider.setValue(3.0f);
        QCOMPARE(row.value->text(), QStringLiteral("2.5"));
    }
};

SONALIS_GUI_TEST_MAIN(InputBindingTest)
#include "tst_input_binding.moc"
