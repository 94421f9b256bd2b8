// The "Equalizing Input" page driven through its real controls: slider drags
// with the mouse, keys, typing into the edits, moving the focus, clicking the
// buttons. Every check looks at what the page left in the model.
#include "../../../core/app/InputSection.h"
#include "../../../support/ModelState.h"

#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "controls/SkinButton.h"
#include "pages/input/InputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"

#include "HostedPage.h"
#include "PageLayout.h"
#include "QtTestCase.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

using namespace sonalis;

namespace {

// The input fields of a set, byte ranges of the record.
struct SetRange {
    const char* name;
    std::size_t offset;
    std::size_t size;
};
// The ranges rely on the order of the members in ParameterSet: the first runs from inputEqEnabled
// up to, not including, outputs, the second from lineInGain up to turnOffDelayMode. A field moved
// out of these spans drops out of the comparison, and a field added inside one joins it without a
// change here.
const SetRange kSetInputRanges[] = {
    {"input filters, gain, poweramp, preamp", offsetof(ParameterSet, inputEqEnabled),
     offsetof(ParameterSet, outputs) - offsetof(ParameterSet, inputEqEnabled)},
    {"line-in .. gain detection", offsetof(ParameterSet, lineInGain),
     offsetof(ParameterSet, turnOffDelayMode) - offsetof(ParameterSet, lineInGain)},
    {"compressor", offsetof(ParameterSet, compressor), sizeof(Compressor)},
};

// Compares the input section of two sets byte by byte and returns an empty string when they agree.
// The break leaves the inner loop only, so a range reports its first differing byte and the next
// range is still examined.
QString SetInputDifferences(const ParameterSet& expected, const ParameterSet& actual) {
    // Reading an object through unsigned char is the form of access the language allows for any
    // type, so the sets can be compared without naming their fields.
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    QString out;
    for (const SetRange& range : kSetInputRanges)
        for (std::size_t i = range.offset; i < range.offset + range.size; ++i)
            if (e[i] != a[i]) {
                // The offset counts from the start of the whole set, not from the start of the
                // range, so it can be compared directly with offsetof values.
                out += QStringLiteral("%1 at %2: %3 vs %4; ").arg(range.name).arg(i).arg(e[i]).arg(a[i]);
                break;
            }
    return out;
}

// The page's ids under the short names the cases use; the values come from the page's table.
using namespace InputId;
constexpr int kBand60 = kBands[0].slider, kBand60Edit = kBands[0].edit;
constexpr int kBand1k = kBands[4].slider, kBand1kEdit = kBands[4].edit;
constexpr int kBass = kTone[0].slider, kBassEdit = kTone[0].edit;
constexpr int kTreble = kTone[2].slider;
constexpr int kGain = Gain, kGainEdit = GainEdit, kPreamp = Preamp, kPreampEdit = PreampEdit;
constexpr int kPoweramp = Poweramp, kPowerampEdit = PowerampEdit, kLineIn = LineIn, kLineInEdit = LineInEdit;
constexpr int kSuppression = Suppression, kSuppressionEdit = SuppressionEdit;
constexpr int kDetection = GainDetection, kDetectionEdit = GainDetectionEdit;
constexpr int kCrossover = Crossover, kCrossoverEdit = CrossoverEdit, kPone = Pone, kPoneEdit = PoneEdit;
constexpr int kLower = LowerLimit, kLowerEdit = LowerLimitEdit;
constexpr int kCompGain = CompressorGain, kCompGainEdit = CompressorGainEdit;
constexpr int kExpander = ExpanderLimit, kExpanderEdit = ExpanderLimitEdit;
constexpr int kFactor = ExpanderFactor, kFactorEdit = ExpanderFactorEdit;
constexpr int kAttackEdit = AttackEdit, kReleaseEdit = ReleaseEdit, kDisable = DisableCheck;
constexpr int kEqButton = EqButton, kResetButton = ResetButton;

} // namespace

namespace {
// Slider id first, edit id second. EditOf and SliderOf search this table and the layout test walks
// it, so a slider used in a data row needs its entry here. The attack and release edits have no
// partner, and SliderOf returns 0 for them.
const std::pair<int, int> kPairs[] = {
    {kBand60, kBand60Edit},       {kBand1k, kBand1kEdit},       {kBass, kBassEdit},
    {kTreble, kTone[2].edit},     {kGain, kGainEdit},           {kPreamp, kPreampEdit},
    {kPoweramp, kPowerampEdit},   {kLineIn, kLineInEdit},       {kSuppression, kSuppressionEdit},
    {kDetection, kDetectionEdit}, {kCrossover, kCrossoverEdit}, {kPone, kPoneEdit},
    {kLower, kLowerEdit},         {kCompGain, kCompGainEdit},   {kExpander, kExpanderEdit},
    {kFactor, kFactorEdit},
};
} // namespace

// Qt Test runs the private slots as test functions and takes the rows from the slot of the same
// name ending in _data. init and cleanup run around every row, so a case starts with a new page
// and cannot see what an earlier one stored. The page, app, driver and curves members come from
// the HostedPage base.
class InputPageTest : public QObject, HostedPage<CInputEQ> {
    Q_OBJECT

private:
    CBitmapSlider* slider(int id) const { return page->control<CBitmapSlider>(id); }
    QLineEdit* edit(int id) const { return page->control<QLineEdit>(id); }
    CxSkinButton* button(int id) const { return page->control<CxSkinButton>(id); }
    QWidget* window() const { return driver->window(); }

    // The user's actions, through the shared page driver.
    void deliver() { driver->deliver(); }
    // Sends one raw mouse event. releasedCaptureWritesTheToneSliderAtOnce uses it instead of
    // releaseAt because it has to look at the model before it calls deliver itself.
    void mouse(CBitmapSlider* s, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        driver->mouse(s, type, at, held);
    }
    void dragTo(CBitmapSlider* s, int y) { driver->dragTo(s->GetControlId(), y); }
    void releaseAt(CBitmapSlider* s, int y) { driver->releaseAt(s->GetControlId(), y); }
    void key(CBitmapSlider* s, Qt::Key k) { driver->key(s->GetControlId(), k); }
    // A failing QVERIFY returns from this helper only, so the calling test runs on after the
    // failure has been recorded.
    void type(int editId, const QString& text) {
        driver->type(editId, text);
        QVERIFY(edit(editId)->hasFocus());
    }
    void leave() { driver->leave(); }
    void typeAndLeave(int editId, const QString& text) {
        type(editId, text);
        leave();
    }
    // The reference for the running block, designed anew from the current set. It uses the app's
    // own generator, so the reference and the running block are designed the same way.
    TargetBlock expectedBlock() const { return BuildTargetBlock(app->current(), app->generator()); }
    // Switching sets as the program does: the block rebuilt from the set, then the page shows it.
    void showAsTheProgramDoes(int slot) {
        // The order matters: the rebuild works from the current set, so the slot has to be
        // selected first, and the page is told last, when set and block already agree.
        app->SelectSet(static_cast<std::uint32_t>(slot));
        app->RebuildBlockFromSet();
        page->ShowSet(slot);
    }
    // An empty string means that the input section of the running block is what the current set
    // calls for. Most tests end with this check, which catches a control that wrote the set but
    // not the block, or the other way round.
    QString blockDifferences() const {
        return QString::fromStdString(input_section::Differences(expectedBlock(), app->block()));
    }

private slots:
    // The model as the program installs it: the start-up sets and their block.
    // No edit of the page holds the focus to begin with: leaving one writes it through.
    void init() { QVERIFY(startPage(true)); }
    void cleanup() { stopPage(); }

    // ---- start-up ----------------------------------------------------------

    void initialisationLeavesTheBlockMirroringTheSetAndAgreesWithStartupSets() {
        QCOMPARE(blockDifferences(), QString());
        const auto startup = StartupSets(0);
        for (int s = 0; s < kSetCount; ++s)
            QVERIFY2(SetInputDifferences(startup[s], app->sets()[s]).isEmpty(),
                     qPrintable(QStringLiteral("slot %1: ").arg(s) +
                                SetInputDifferences(startup[s], app->sets()[s])));
        // The page shows the start-up sets; it stores nothing of its own.
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        // What the controls show is what the set holds.
        QCOMPARE(edit(kGainEdit)->text(), QStringLiteral("-12.0"));
        // Slider positions run against the value, because position grows downwards while gain
        // grows upwards. Gains with one decimal count in tenths, so -12.0 dB is position 120; the
        // preamp counts whole decibels, so -5 dB is position 5.
        QCOMPARE(slider(kGain)->GetPos(), 120);
        QCOMPARE(edit(kPreampEdit)->text(), QStringLiteral("-5"));
        QCOMPARE(slider(kPreamp)->GetPos(), 5);
        QCOMPARE(edit(kPowerampEdit)->text(), QStringLiteral("2"));
        QCOMPARE(edit(kBand60Edit)->text(), QStringLiteral("0.0"));
        QCOMPARE(edit(kCrossoverEdit)->text(), QStringLiteral("120"));
        QCOMPARE(edit(kPoneEdit)->text(), QStringLiteral("-10.0"));
        QCOMPARE(edit(kExpanderEdit)->text(), QStringLiteral("-50.0"));
        QCOMPARE(edit(kAttackEdit)->text(), QStringLiteral("10"));
        // The box says "disable", so it is checked while compressorEnabled is 0.
        QVERIFY(button(kDisable)->GetCheck());
        // The label follows eqBypass in the block, not inputEqEnabled in the set, which is still 0
        // at this point; eqSwitchTwiceReturnsToTheStart covers that difference.
        QCOMPARE(button(kEqButton)->text(), QStringLiteral("EQ On"));
        // The page keeps its own copies of the three linked thresholds in tenths of a decibel, so
        // -100 is -10.0 dB.
        QCOMPARE(page->poneValue, -100);
        QCOMPARE(page->lowerLimitValue, -300);
        QCOMPARE(page->expanderLimitValue, -500);
        QVERIFY(curves.inputCalls > 0);
        QCOMPARE(app->inputCurveCache(12), app->inputCoefficients(12));
        QCOMPARE(app->curveDirty(), std::uint8_t{0});
        // Sliders carry the page's ranges.
        QCOMPARE(slider(kPoweramp)->GetRangeMin(), -3);
        // With the sign turned round, the largest value becomes the range minimum at the top of
        // the slider: -600 stands for 600, and -400 for a compressor gain of 40.0.
        QCOMPARE(slider(kCrossover)->GetRangeMin(), -600);
        QCOMPARE(slider(kCompGain)->GetRangeMin(), -400);
    }

    // ---- loading a set ---------------------------------------------------------

    void showSetLoadsEveryControlAndKeepsTheSet_data() {
        // The thresholds limit one another, so loading them one after the other could clamp a new
        // value against an old one. Row 0 loads a PONE of -800 over -50, row 1 loads -50 over
        // -800, and row 2 goes to the ends of the ranges.
        QTest::addColumn<int>("variant");
        QTest::newRow("high thresholds after low ones") << 0;
        QTest::newRow("low thresholds after high ones") << 1;
        QTest::newRow("limits of every range") << 2;
    }
    void showSetLoadsEveryControlAndKeepsTheSet() {
        QFETCH(int, variant);
        // Fills the input fields with values that lie on the steps of the controls, so what is
        // shown and what is stored can agree exactly. For variants 0 and 1 the filter gains are (i
        // * 7 - 40) / 10, which gives -4.0 dB for filter 0 and -1.2 dB for filter 4.
        auto fill = [](ParameterSet& s, int v) {
            for (int i = 0; i < kInputFilterCount; ++i)
                InputFilter(s, i).gain =
                    v == 2 ? (i % 2 ? 20.0f : -20.0f) : static_cast<float>(i * 7 - 40) / 10.0f;
            s.inputGain = v == 2 ? 20.0f : -12.0f;
            s.preampGain = static_cast<std::int8_t>(v == 2 ? -60 : -7);
            s.powerampGain = static_cast<std::uint8_t>(v == 2 ? 3 : 1);
            s.lineInGain = static_cast<std::int8_t>(v == 2 ? -60 : -13);
            s.suppressionStep = static_cast<std::uint8_t>(v == 2 ? 7 : 2);
            s.gainDetectionLevel = v == 2 ? 100000 : 40000;
            Compressor& c = s.compressor;
            // In all three variants PONE is at or above the lower limit, and the lower limit at or
            // above the expander limit: -800, -900, -1000 for variant 0, -50, -60, -70 for variant
            // 1, and 0, -1200, -1200 for variant 2. A set that broke this order would test the
            // limiting instead of the loading.
            c.pone = static_cast<std::int16_t>(v == 1 ? -50 : v == 2 ? 0 : -800);
            c.compressorLowerLimit = static_cast<std::int16_t>(v == 1 ? -60 : v == 2 ? -1200 : -900);
            c.expanderUpperLimit = static_cast<std::int16_t>(v == 1 ? -70 : v == 2 ? -1200 : -1000);
            c.compressorGain = static_cast<std::int16_t>(v == 2 ? 400 : -35);
            c.expanderFactor = static_cast<std::int16_t>(v == 2 ? -1200 : 115);
            c.attackTime = static_cast<std::uint16_t>(v == 2 ? 20000 : 250);
            c.releaseTime = static_cast<std::uint16_t>(v == 2 ? 0 : 75);
            c.compressorCrossover = static_cast<std::uint16_t>(v == 2 ? 20 : 600);
            c.compressorEnabled = v == 1 ? 0 : 1;
        };
        // The first load moves the thresholds somewhere else, the second must still land exactly.
        ChangeSet(*app, 3, [&](ParameterSet& s) { fill(s, variant == 1 ? 0 : 1); });
        ChangeSet(*app, 2, [&](ParameterSet& s) { fill(s, variant); });
        showAsTheProgramDoes(3);
        // Copied before slot 2 is shown, so a threshold that gets clamped during the load shows up
        // as a difference from this copy.
        const ParameterSet loaded = app->sets()[2];
        showAsTheProgramDoes(2);
        // Clearing the flag after the switch and showing the same set once more ties the
        // blockChanged check below to ShowSet alone, apart from selecting the set and rebuilding
        // the block.
        app->ClearChanged();
        page->ShowSet(2);

        QCOMPARE(SetInputDifferences(loaded, app->current()), QString());
        QCOMPARE(blockDifferences(), QString());
        QCOMPARE(app->blockChanged(), std::uint8_t{0}); // showing stores nothing
        QCOMPARE(slider(kGain)->GetPos(), variant == 2 ? -200 : 120);
        QCOMPARE(edit(kAttackEdit)->text(), QString::number(loaded.compressor.attackTime));
        QCOMPARE(button(kDisable)->GetCheck(), loaded.compressor.compressorEnabled == 0);
        QCOMPARE(page->poneValue, std::int32_t{loaded.compressor.pone});
        QCOMPARE(page->expanderLimitValue, std::int32_t{loaded.compressor.expanderUpperLimit});
    }

    // ShowSet with a slot other than the current one changes what the controls display and nothing
    // else. Slot 4 was never selected, so neither the current set, nor slot 4, nor the block may
    // take up anything from the page.
    void showSetOfAnotherSlotShowsItAndChangesNoSet() {
        ChangeSet(*app, 4, [](ParameterSet& s) {
            s.inputEqBands[4].gain = 1.2f;
            s.compressor.compressorCrossover = 300;
        });
        const ParameterSet current = app->current();
        const ParameterSet shown = app->sets()[4];
        page->ShowSet(4);
        QCOMPARE(edit(kBand1kEdit)->text(), QStringLiteral("1.2"));
        QCOMPARE(slider(kBand1k)->GetPos(), -12);
        QCOMPARE(edit(kCrossoverEdit)->text(), QStringLiteral("300"));
        QVERIFY(std::memcmp(&current, &app->current(), sizeof current) == 0);
        QVERIFY(std::memcmp(&shown, &app->sets()[4], sizeof shown) == 0);
        QCOMPARE(blockDifferences(), QString());
    }

    // Display and storage part here: the controls stop at the ends of their ranges while the set
    // keeps the raw values. A gain of 35 dB shows 20.0 at position -200, and suppression step 200
    // shows as step 7, which reads -21 at 3 dB a step. The block must still match what the raw set
    // builds.
    void showSetShowsValuesOutsideTheRangesAtTheEndsAndKeepsThem() {
        ChangeSet(*app, 1, [](ParameterSet& s) {
            s.inputGain = 35.0f;
            s.inputEqBands[0].gain = -99.0f;
            s.preampGain = 9;
            s.suppressionStep = 200;
            s.compressor.compressorCrossover = 5000;
            s.compressor.attackTime = 60000;
        });
        // The whole set is compared with this copy afterwards, so fields outside the input section
        // are covered too.
        const ParameterSet loaded = app->set(1);
        showAsTheProgramDoes(1);
        QVERIFY(std::memcmp(&loaded, &app->current(), sizeof loaded) == 0);
        QCOMPARE(edit(kGainEdit)->text(), QStringLiteral("20.0"));
        QCOMPARE(slider(kGain)->GetPos(), -200);
        QCOMPARE(edit(kBand60Edit)->text(), QStringLiteral("-20.0"));
        QCOMPARE(edit(kPreampEdit)->text(), QStringLiteral("0"));
        QCOMPARE(edit(kSuppressionEdit)->text(), QStringLiteral("-21"));
        QCOMPARE(edit(kCrossoverEdit)->text(), QStringLiteral("600"));
        QCOMPARE(edit(kAttackEdit)->text(), QStringLiteral("20000"));
        QCOMPARE(blockDifferences(), QString());
    }

    // ---- reset -------------------------------------------------------------------

    void resetRestoresTheStartValuesAfterConfirmation() {
        ScriptedPrompt prompt;
        prompt.answer(IPrompt::Answer::Ok);
        // The values typed here all differ from the start values, so the reset has to restore each
        // of them. PONE at -70 dB also drags the lower limit from -30 and the expander limit from
        // -50 down to -70, which means the linked thresholds must come back as well.
        typeAndLeave(kBassEdit, QStringLiteral("7.5"));
        typeAndLeave(kPreampEdit, QStringLiteral("-30"));
        typeAndLeave(kAttackEdit, QStringLiteral("250"));
        typeAndLeave(kPoneEdit, QStringLiteral("-70"));
        typeAndLeave(kCrossoverEdit, QStringLiteral("450"));
        typeAndLeave(kSuppressionEdit, QStringLiteral("-9"));
        // The compressor starts disabled; this click enables it, and the reset has to disable it
        // again.
        QTest::mouseClick(button(kDisable), Qt::LeftButton);
        QVERIFY(!button(kDisable)->GetCheck());
        // The edits above have marked the block. Without clearing the flag here, the check after
        // the reset would pass even if the reset marked nothing.
        app->ClearChanged();

        QTest::mouseClick(button(kResetButton), Qt::LeftButton);

        QCOMPARE(prompt.messages().size(), std::size_t{1});
        QCOMPARE(prompt.messages()[0].text,
                 QStringLiteral(
                     "Reset the input EQ, compressor and input gain?\r\nThe current settings will be lost!"));
        QCOMPARE(prompt.messages()[0].buttons, IPrompt::Buttons::ResetCancel);
        QCOMPARE(prompt.messages()[0].icon, IPrompt::Icon::Question);
        // The reference is slot 0 of the start-up sets, and the comparison covers the whole input
        // section, not just the controls that were changed.
        QCOMPARE(SetInputDifferences(StartupSets(0)[0], app->current()), QString());
        QCOMPARE(blockDifferences(), QString());
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(edit(kAttackEdit)->text(), QStringLiteral("10"));
        QCOMPARE(edit(kBassEdit)->text(), QStringLiteral("0.0"));
        QCOMPARE(edit(kPreampEdit)->text(), QStringLiteral("-5"));
        QCOMPARE(edit(kCompGainEdit)->text(), QStringLiteral("8.0"));
        QVERIFY(button(kDisable)->GetCheck());
    }

    void resetIsRefusedInLiveModeAndCancelChangesNothing_data() {
        QTest::addColumn<bool>("live");
        QTest::newRow("live mode on") << true;
        QTest::newRow("cancelled") << false;
    }
    // Both rows must leave set, block, flag and text as they were. In live mode the one message is
    // the request to turn it off, and the confirmation does not follow; otherwise the confirmation
    // appears and is answered with Cancel.
    void resetIsRefusedInLiveModeAndCancelChangesNothing() {
        QFETCH(bool, live);
        ScriptedPrompt prompt;
        prompt.answer(IPrompt::Answer::Cancel);
        typeAndLeave(kBand60Edit, QStringLiteral("3.3"));
        typeAndLeave(kLineInEdit, QStringLiteral("-20"));
        if (live)
            app->SetLiveMode(true);
        // This comes after the typed edits and after the switch to live mode, so the flag can only
        // have been raised again by the click on the reset button.
        app->ClearChanged();
        const ParameterSet setBefore = app->current();
        TargetBlock blockBefore;
        // Copying the bytes, padding included, makes the later memcmp a fair comparison of the
        // whole block.
        std::memcpy(&blockBefore, &app->block(), sizeof blockBefore);
        const QString textBefore = edit(kBand60Edit)->text();

        QTest::mouseClick(button(kResetButton), Qt::LeftButton);

        QCOMPARE(prompt.messages().size(), std::size_t{1});
        QCOMPARE(prompt.messages()[0].text,
                 live ? QStringLiteral("Please turn off Live Mode")
                      : QStringLiteral("Reset the input EQ, compressor and input gain?\r\nThe current "
                                       "settings will be lost!"));
        QVERIFY(std::memcmp(&setBefore, &app->current(), sizeof setBefore) == 0);
        QVERIFY(std::memcmp(&blockBefore, &app->block(), sizeof blockBefore) == 0);
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        QCOMPARE(edit(kBand60Edit)->text(), textBefore);
        QCOMPARE(app->current().lineInGain, std::int8_t{-20});
    }

    // ---- dragging ------------------------------------------------------------------

    void bandDragShowsWholeDecibelsThenOneDecimalAndMarksOnlyOnRelease() {
        CBitmapSlider* s = slider(kBand1k);
        app->ClearChanged();
        const int before = curves.inputCalls;
        // Pixel 20 of the 77-pixel channel lies between two whole-dB positions.
        dragTo(s, 20);
        // Positions are negated tenths, so a position of -105 would be 10.5 dB. During the drag
        // the edit would then read 10, cut towards zero, while the set already holds 10.5.
        const int p = s->GetPos();
        const float dB = static_cast<float>(-p) / 10.0f;
        QVERIFY2(p % 10 != 0, "the drag must end between whole decibels");
        QCOMPARE(edit(kBand1kEdit)->text(), QString::number(static_cast<int>(std::trunc(dB))));
        QCOMPARE(s->GetPos(), p); // the whole-dB text does not move the slider back
        QCOMPARE(app->current().inputEqBands[4].gain, dB);
        // The block holds whole decibels here, cut towards zero like the text. The equaliser bands
        // start at index 3 of filterGains, so band 4 is entry 7.
        QCOMPARE(app->block().input[1].filterGains[3 + 4], static_cast<std::int8_t>(std::trunc(dB)));
        // The set and the block already follow the drag, but the change is not marked until the
        // button is released; the flag is checked again after releaseAt.
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        // The curve follows the drag.
        QVERIFY(curves.inputCalls > before);
        // The curve is that of the real filter, read near 1 kHz, so it is compared with a
        // tolerance of 0.3 dB and not for equality.
        QVERIFY(std::abs(curves.gainAt(1000.0) - static_cast<double>(dB)) < 0.3);

        releaseAt(s, 20);
        QCOMPARE(edit(kBand1kEdit)->text(), EditNumberText(dB));
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(blockDifferences(), QString());
    }

    // Sliders differ in what they do while the button is held. The preamp, suppression and gain
    // detection write the set and mark the block at once; the filters, gain, poweramp and line-in
    // write but do not mark; the compressor's sliders change only their read-out. After the
    // release all of them have written and marked.
    void whichSlidersMarkWhileDragging_data() {
        QTest::addColumn<int>("sliderId");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("writes");
        QTest::newRow("band 60") << int(kBand60) << false << true;
        QTest::newRow("treble") << int(kTreble) << false << true;
        QTest::newRow("gain") << int(kGain) << false << true;
        QTest::newRow("preamp") << int(kPreamp) << true << true;
        QTest::newRow("poweramp") << int(kPoweramp) << false << true;
        QTest::newRow("line-in") << int(kLineIn) << false << true;
        QTest::newRow("suppression") << int(kSuppression) << true << true;
        QTest::newRow("gain detection") << int(kDetection) << true << true;
        QTest::newRow("crossover") << int(kCrossover) << false << false;
        QTest::newRow("PONE") << int(kPone) << false << false;
        QTest::newRow("compressor gain") << int(kCompGain) << false << false;
        QTest::newRow("expander factor") << int(kFactor) << false << false;
    }
    void whichSlidersMarkWhileDragging() {
        QFETCH(int, sliderId);
        QFETCH(bool, marks);
        QFETCH(bool, writes);
        CBitmapSlider* s = slider(sliderId);
        const ParameterSet before = app->current();
        app->ClearChanged();
        const QString textBefore = page->control<QLineEdit>(EditOf(sliderId))->text();
        // Picks the end of the channel that is farther from the present position: a thumb below
        // pixel 40 goes up to 8, any other goes down to 70. The drag therefore changes the value
        // whatever the start-up set holds.
        dragTo(s, s->PositionToPixel(s->GetPos()) > 40 ? 8 : 70);
        QCOMPARE(app->blockChanged(), static_cast<std::uint8_t>(marks ? 1 : 0));
        // Comparing the whole set also catches a slider of the compressor that stores into some
        // other field during the drag.
        QCOMPARE(std::memcmp(&before, &app->current(), sizeof before) != 0, writes);
        QVERIFY(page->control<QLineEdit>(EditOf(sliderId))->text() != textBefore); // the read-out follows
        releaseAt(s, 8);
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(blockDifferences(), QString());
    }

    void releasedCaptureWritesTheToneSliderAtOnce() {
        CBitmapSlider* s = slider(kBass);
        dragTo(s, 60);
        // The drag is over and its signals are delivered, so a mark found after the next event
        // comes from the release itself.
        app->ClearChanged();
        // Before the queued `moved` arrives, the release itself has written and marked.
        mouse(s, QEvent::MouseButtonRelease, {s->width() / 2, 60}, Qt::NoButton);
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(app->current().inputExtraFilters[0].gain, static_cast<float>(-s->GetPos()) / 10.0f);
        QCOMPARE(edit(kBassEdit)->text(), EditNumberText(static_cast<float>(-s->GetPos()) / 10.0f));
        // Now the queued signal arrives as well. It must agree with what the release has written
        // and leave set and block in step.
        deliver();
        QCOMPARE(blockDifferences(), QString());
    }

    // Keys go the same way as a drag that has been released: the value reaches the edit, the set
    // and the block without a further action. Home selects the range minimum at the top, which is
    // the largest value because the positions are negated.
    void keysMoveTheSliderAndWriteThrough() {
        CBitmapSlider* s = slider(kPoweramp);
        s->setFocus();
        key(s, Qt::Key_Home); // minimum -3 at the top: 3 dB
        QCOMPARE(app->current().powerampGain, std::uint8_t{3});
        QCOMPARE(edit(kPowerampEdit)->text(), QStringLiteral("3"));
        key(s, Qt::Key_End);
        QCOMPARE(app->current().powerampGain, std::uint8_t{0});
        QCOMPARE(app->block().powerampGain, std::uint8_t{0});
        CBitmapSlider* suppression = slider(kSuppression);
        suppression->setFocus();
        // The last position is step 7. The set stores the step, while the edit shows decibels at 3
        // dB a step, hence -21.
        key(suppression, Qt::Key_End);
        QCOMPARE(edit(kSuppressionEdit)->text(), QStringLiteral("-21"));
        QCOMPARE(app->current().suppressionStep, std::uint8_t{7});
        CBitmapSlider* detection = slider(kDetection);
        detection->setFocus();
        key(detection, Qt::Key_Home);
        for (int i = 0; i < 6; ++i)
            key(detection, Qt::Key_Down); // -10 + 6 = position -4
        QCOMPARE(edit(kDetectionEdit)->text(), QStringLiteral("4"));
        // The slider counts in units of 10000 with the sign turned round, so position -4 is stored
        // as 40000 and reads 4.
        QCOMPARE(app->current().gainDetectionLevel, 40000);
        QCOMPARE(app->block().gainDetectionLevel, 40000);
    }

    // ---- typing --------------------------------------------------------------------

    // Each case is committed once by leaving the edit and once by Return; afterwards
    // the edit shows the value as stored (limited, read as the number rules say).
    void typedTextIsReadLimitedAndStored_data() {
        // The position column holds where the slider must stand while the text is still in the
        // edit, and it must stay there after the commit. shownAfter is the text once committed,
        // and stores tells whether the commit counts as a change.
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<bool>("stores");
        struct Case {
            const char* name;
            int editId;
            const char* typed;
            int position;
            const char* shownAfter;
            bool stores; // a number: stored; anything else leaves the stored value
        };
        // Positions follow from the value after rounding and limiting: 1.25 rounds to 1.3 and
        // gives -13, 25 is limited to 20.0 and gives -200. Suppression moves in steps of 3 dB, so
        // -10 goes to the nearest step, 3, and reads -9. A text that is no number leaves the
        // slider at the stored position, 120 for a gain of -12 dB.
        const Case cases[] = {
            {"bass 1.25 rounds up", kBassEdit, "1.25", -13, "1.3", true},
            {"bass 1.24 rounds down", kBassEdit, "1.24", -12, "1.2", true},
            {"bass -0.5", kBassEdit, "-0.5", 5, "-0.5", true},
            {"bass decimal comma", kBassEdit, "1,5", -15, "1.5", true},
            {"band 25 limited", kBand60Edit, "25", -200, "20.0", true},
            {"band -99 limited", kBand60Edit, "-99", 200, "-20.0", true},
            // Not a number: the stored -12 dB stays and is shown again.
            {"gain letters inside", kGainEdit, "-1x2.3y4", 120, "-12.0", false},
            {"gain not a number", kGainEdit, "abc", 120, "-12.0", false},
            {"gain empty", kGainEdit, "", 120, "-12.0", false},
            {"gain second point", kGainEdit, "1.2.9", 120, "-12.0", false},
            {"gain minus not first", kGainEdit, "5-", 120, "-12.0", false},
            {"gain exponent", kGainEdit, "1e9", 120, "-12.0", false},
            {"gain plus sign", kGainEdit, "+3.5", -35, "3.5", true},
            {"preamp 7 limited", kPreampEdit, "7", 0, "0", true},
            {"preamp -7", kPreampEdit, "-7", 7, "-7", true},
            {"line-in -99 limited", kLineInEdit, "-99", 60, "-60", true},
            {"poweramp -2 limited", kPowerampEdit, "-2", 0, "0", true},
            {"poweramp 3", kPowerampEdit, "3", -3, "3", true},
            {"suppression -21", kSuppressionEdit, "-21", 7, "-21", true},
            {"suppression -10", kSuppressionEdit, "-10", 3, "-9", true},
            {"suppression 6 limited", kSuppressionEdit, "6", 0, "0", true},
            {"detection 4", kDetectionEdit, "4", -4, "4", true},
            {"detection -4 limited", kDetectionEdit, "-4", 0, "0", true},
            {"crossover 600", kCrossoverEdit, "600", -600, "600", true},
            {"crossover 5 limited", kCrossoverEdit, "5", -20, "20", true},
            {"crossover huge", kCrossoverEdit, "99999999999999999999999", -600, "600", true},
            {"compressor gain 50 limited", kCompGainEdit, "50", -400, "40.0", true},
            {"expander factor -12.3", kFactorEdit, "-12.3", 123, "-12.3", true},
        };
        // The suffix keeps the two rows of a case apart in the test report, so a failure names the
        // way of committing as well as the text.
        for (const Case& c : cases)
            for (const bool byReturn : {false, true})
                QTest::newRow(qPrintable(QString::fromUtf8(c.name) + (byReturn ? " (Return)" : " (leave)")))
                    << c.editId << QString::fromUtf8(c.typed) << c.position << QString::fromUtf8(c.shownAfter)
                    << byReturn << c.stores;
    }
    // Follows one text through two stages. While it is being typed, the slider moves, but the
    // block is not marked and no curve is drawn. After the commit, the slider, the edit, the flag,
    // the block and the stored value are all checked, and the result has to be the same by Return
    // as by leaving.
    void typedTextIsReadLimitedAndStored() {
        QFETCH(int, editId);
        QFETCH(QString, typed);
        QFETCH(int, position);
        QFETCH(QString, shownAfter);
        QFETCH(bool, byReturn);
        QFETCH(bool, stores);
        const int sliderId = SliderOf(editId);
        app->ClearChanged();
        const int curvesBefore = curves.inputCalls;
        type(editId, typed);
        // Typing moves the slider only.
        QCOMPARE(slider(sliderId)->GetPos(), position);
        // Half-typed numbers pass through here, so typing must not mark the block: on the way to
        // -21 the edit holds -2 for a moment.
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        QCOMPARE(curves.inputCalls, curvesBefore);
        if (byReturn) {
            QTest::keyClick(edit(editId), Qt::Key_Return);
            deliver();
            QVERIFY(edit(editId)->hasFocus()); // Return commits in place
        } else {
            leave();
        }
        QCOMPARE(slider(sliderId)->GetPos(), position);
        QCOMPARE(edit(editId)->text(), shownAfter);
        QCOMPARE(app->blockChanged(), static_cast<std::uint8_t>(stores ? 1 : 0));
        QCOMPARE(blockDifferences(), QString());
        // The slider alone would not prove that anything was stored. StoredPosition works from the
        // set, so this fails when the slider has moved but the model has not.
        QCOMPARE(StoredPosition(sliderId), position);
    }

    void bandTypedAboveTheRangeStoresTheLimit() {
        typeAndLeave(kBand60Edit, QStringLiteral("25"));
        QCOMPARE(app->current().inputEqBands[0].gain, 20.0f);
        // Band 0 sits at index 3 of the block's filter gains. The block gets the limited 20, not
        // the typed 25.
        QCOMPARE(app->block().input[0].filterGains[3], std::int8_t{20});
        QCOMPARE(edit(kBand60Edit)->text(), QStringLiteral("20.0"));
    }

    // The stored column is the expected value after rounding to a whole number and limiting to 0
    // to 20000: 12.9 gives 13, 30000 gives 20000, and -5 gives 0. A value of -1 marks text that is
    // no number.
    void timeEditsAreReadOnLeavingAndLimited_data() {
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("attack 250") << int(kAttackEdit) << "250" << 250;
        QTest::newRow("attack 30000") << int(kAttackEdit) << "30000" << 20000;
        QTest::newRow("attack 12.9 rounds up") << int(kAttackEdit) << "12.9" << 13;
        QTest::newRow("attack 12.4 rounds down") << int(kAttackEdit) << "12.4" << 12;
        QTest::newRow("release negative") << int(kReleaseEdit) << "-5" << 0;
        QTest::newRow("release letters keep it") << int(kReleaseEdit) << "ms" << -1;
        QTest::newRow("release 20000") << int(kReleaseEdit) << "20000" << 20000;
    }
    // The time edits have no slider to preview the value, so nothing in the model may move while
    // text is typed; the commit on leaving writes the set and both compressor records of the
    // block.
    void timeEditsAreReadOnLeavingAndLimited() {
        QFETCH(int, editId);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        // The parameter is auto because the lambda reads the same two field names from two types,
        // the set's compressor and the compressor records of the block.
        const auto field = [&](const auto& c) {
            return editId == kAttackEdit ? c.attackTime : c.releaseTime;
        };
        const int before = field(app->current().compressor);
        app->ClearChanged();
        type(editId, typed);
        QCOMPARE(int(field(app->current().compressor)), before); // nothing until the edit is left
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        leave();
        // -1: not a number, the stored value stays.
        const bool stores = stored >= 0;
        // For text that is no number, the expectation becomes the value read before typing, so the
        // checks below serve both kinds of row.
        if (!stores)
            stored = before;
        QCOMPARE(edit(editId)->text(), QString::number(stored));
        QCOMPARE(int(field(app->current().compressor)), stored);
        QCOMPARE(int(field(app->block().compressor[0])), stored);
        QCOMPARE(int(field(app->block().compressor[1])), stored);
        QCOMPARE(app->blockChanged(), static_cast<std::uint8_t>(stores ? 1 : 0));
    }

    // ---- linked thresholds ------------------------------------------------------------

    void thresholdsStayOrdered_data() {
        // The rule is PONE at or above the lower limit, and the lower limit at or above the
        // expander limit. A threshold moved down pulls those below it along, while a limit moved
        // up stops at the one above it. The rows start from -100, -300 and -500 tenths, so PONE at
        // -60 dB brings all three to -600, and a lower limit of -5 dB stops at -100.
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pone");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("expander");
        QTest::newRow("PONE -40 pulls the lower limit") << int(kPoneEdit) << "-40" << -400 << -400 << -500;
        QTest::newRow("PONE -60 pulls both limits") << int(kPoneEdit) << "-60" << -600 << -600 << -600;
        QTest::newRow("PONE up leaves the limits") << int(kPoneEdit) << "0" << 0 << -300 << -500;
        QTest::newRow("lower limit stops at PONE") << int(kLowerEdit) << "-5" << -100 << -100 << -500;
        QTest::newRow("lower limit down pulls the expander")
            << int(kLowerEdit) << "-70" << -100 << -700 << -700;
        QTest::newRow("expander stops at the lower limit")
            << int(kExpanderEdit) << "-10" << -100 << -300 << -300;
        QTest::newRow("expander within range") << int(kExpanderEdit) << "-80" << -100 << -300 << -800;
    }
    // Typing into one edit can change the other thresholds too, so the test looks at all the
    // places that hold them: the set, the sliders, the edits, the page's own copies and the block.
    // A copy that was left behind would limit the next edit against an outdated value.
    void thresholdsStayOrdered() {
        QFETCH(int, editId);
        QFETCH(QString, typed);
        QFETCH(int, pone);
        QFETCH(int, lower);
        QFETCH(int, expander);
        typeAndLeave(editId, typed);
        const Compressor& c = app->current().compressor;
        QCOMPARE(int(c.pone), pone);
        QCOMPARE(int(c.compressorLowerLimit), lower);
        QCOMPARE(int(c.expanderUpperLimit), expander);
        QCOMPARE(slider(kLower)->GetPos(), -lower);
        QCOMPARE(slider(kExpander)->GetPos(), -expander);
        QCOMPARE(edit(kLowerEdit)->text(), EditNumberText(static_cast<float>(lower) / 10.0f));
        QCOMPARE(edit(kExpanderEdit)->text(), EditNumberText(static_cast<float>(expander) / 10.0f));
        QCOMPARE(page->poneValue, pone);
        QCOMPARE(page->lowerLimitValue, lower);
        QCOMPARE(page->expanderLimitValue, expander);
        QCOMPARE(blockDifferences(), QString());
    }

    void lowerLimitSliderStopsAtPone() {
        CBitmapSlider* s = slider(kLower);
        s->setFocus();
        key(s, Qt::Key_Home); // position 0: 0 dB, above PONE's -10 dB
        // The slider itself is moved back to position 100, so it does not stay at a position that
        // the set does not hold.
        QCOMPARE(s->GetPos(), 100);
        QCOMPARE(app->current().compressor.compressorLowerLimit, std::int16_t{-100});
        QCOMPARE(edit(kLowerEdit)->text(), QStringLiteral("-10.0"));
    }

    void crossoverSplitsBothCompressorRecords() {
        app->SetTransform(sonalis::Transform::Mixed); // the page designs the split itself
        typeAndLeave(kCrossoverEdit, QStringLiteral("600"));
        BilinearGenerator reference;
        BiquadCoefficients high{}, low{};
        // The two halves of the split overlap around the typed 600: the high-pass is designed at
        // 540, which is 10 percent below, and the low-pass at 660, which is 10 percent above. Both
        // are designed here by a separate generator and compared with what the page left in the
        // block.
        reference.designCrossover(CrossoverParams{1, kHighPass, 540, 2, 0}, high);
        reference.designCrossover(CrossoverParams{1, kLowPass, 660, 2, 0}, low);
        // Both compressor records must receive the same pair of filters; a page that updated just
        // one of them would fail here.
        for (const CompressorBlock& record : app->block().compressor) {
            QCOMPARE(record.highPass, high);
            QCOMPARE(record.lowPass, low);
        }
        QCOMPARE(app->block().compressorCrossover[1], std::uint16_t{600});
        QCOMPARE(app->current().compressor.compressorCrossover, std::uint16_t{600});
    }

    void crossoverGeneratorWarnsOnceThroughThePrompt() {
        ScriptedPrompt prompt;
        BiquadCoefficients out{};
        // Far above half the sample rate the band split cannot be built.
        const CrossoverParams split{1, kLowPass, 30000, 2, 0};
        // Both attempts must report failure to the caller, but the user is told once. The slider
        // can ask for a design many times during a drag, and a box for each would block the work.
        QVERIFY(!page->crossoverGenerator().designCrossover(split, out));
        QVERIFY(!page->crossoverGenerator().designCrossover(split, out));
        QCOMPARE(prompt.messages().size(), std::size_t{1});
        QCOMPARE(prompt.messages()[0].text.toStdString(), std::string(kUnstableFilterWarning));
    }

    // ---- switches --------------------------------------------------------------------

    void eqSwitchTwiceReturnsToTheStart() {
        // Kept from before the first click, for the check at the end. The label reads "EQ On"
        // although this byte is 0, because the page takes the state from the block. The first
        // click therefore switches off and writes 0, and the second writes 1.
        const std::uint8_t setByte = app->current().inputEqEnabled;
        QTest::mouseClick(button(kEqButton), Qt::LeftButton);
        QCOMPARE(button(kEqButton)->text(), QStringLiteral("EQ Off"));
        // The block stores the opposite sense of the set: eqBypass is 1 when inputEqEnabled is 0.
        // Both input records have to switch together.
        QCOMPARE(app->block().input[0].eqBypass, std::uint8_t{1});
        QCOMPARE(app->block().input[1].eqBypass, std::uint8_t{1});
        QCOMPARE(app->current().inputEqEnabled, std::uint8_t{0});
        app->ClearChanged();
        QTest::mouseClick(button(kEqButton), Qt::LeftButton);
        QCOMPARE(button(kEqButton)->text(), QStringLiteral("EQ On"));
        QCOMPARE(app->block().input[0].eqBypass, std::uint8_t{0});
        QCOMPARE(app->block().input[1].eqBypass, std::uint8_t{0});
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(app->current().inputEqEnabled, std::uint8_t{1});
        QCOMPARE(setByte, std::uint8_t{0}); // the set says "off" until the switch is first used
    }

    // The box and the stored flag have opposite senses: a checked box means compressorEnabled 0.
    // Clearing the box enables the compressor in the set and in both records of the block, and
    // checking it again undoes that and marks the block.
    void disableBoxSwitchesTheCompressor() {
        QVERIFY(button(kDisable)->GetCheck());
        QTest::mouseClick(button(kDisable), Qt::LeftButton);
        QVERIFY(!button(kDisable)->GetCheck());
        QCOMPARE(app->current().compressor.compressorEnabled, std::uint8_t{1});
        QCOMPARE(app->block().compressor[0].compressorEnabled, std::uint8_t{1});
        QCOMPARE(app->block().compressor[1].compressorEnabled, std::uint8_t{1});
        app->ClearChanged();
        QTest::mouseClick(button(kDisable), Qt::LeftButton);
        QCOMPARE(app->current().compressor.compressorEnabled, std::uint8_t{0});
        QCOMPARE(app->block().compressor[1].compressorEnabled, std::uint8_t{0});
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
    }

    // Return must be taken by the edit as a commit. If it reached the page as a dialog's accept
    // key, the page would disappear from the tab; if it moved the focus, the user could not go on
    // typing.
    void enterInAnEditLeavesThePageInPlace() {
        type(kBassEdit, QStringLiteral("3"));
        QTest::keyClick(edit(kBassEdit), Qt::Key_Return);
        QVERIFY(page->isVisible());
        QCOMPARE(page->parentWidget(), window());
        QVERIFY(edit(kBassEdit)->hasFocus());
    }

    // A load from the amplifier may be writing the block while the page starts up:
    // the page reads the EQ switch under the block lock, so it sees the load's value.
    void startupReadsTheBlockUnderItsLock() {
        // A separate app is used, so holding its lock cannot disturb the page that init has
        // started. The loader sets eqBypass at the end of its sleep, so a page that read without
        // waiting for the lock would see the earlier value and its button would not say "EQ Off".
        CSonalisApp other;
        std::atomic<bool> locked{false};
        std::thread load([&] {
            auto lock = other.LockBlock();
            locked = true;
            // Long enough for the page to reach its read while the lock is held.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ChangeBlock(other, [&](sonalis::TargetBlock& b) { b.input[0].eqBypass = 1; });
        });
        // Waits until the loader really holds the lock. Otherwise the page could read first and
        // the test would say nothing about locking.
        while (!locked)
            std::this_thread::yield();
        auto* second = new CInputEQ(other, window());
        second->OnInitDialog();
        // The thread refers to local variables by reference, so it has to end before they go out
        // of scope; joining before the check also covers the case where the check fails and
        // returns early.
        load.join();
        QCOMPARE(second->control<CxSkinButton>(kEqButton)->text(), QStringLiteral("EQ Off"));
    }

    // The whole program's start-up (every page initialised by the view) leaves the
    // input section of all five sets as the start-up sets have it, mirrored in the block.
    void programStartupAgreesWithStartupSets() {
        // Without the output pages the output records stay zero, and their Q of 0
        // draws the generator's warning when the reference block is designed.
        ScriptedPrompt prompt;
        CSonalisApp shellApp;
        CMainFrame frame(shellApp, ProgramPages());
        QVERIFY(qobject_cast<CInputEQ*>(frame.view()->page(0)) != nullptr);
        const auto startup = StartupSets(0);
        for (int s = 0; s < kSetCount; ++s)
            QVERIFY2(SetInputDifferences(startup[s], shellApp.sets()[s]).isEmpty(),
                     qPrintable(QStringLiteral("slot %1: ").arg(s) +
                                SetInputDifferences(startup[s], shellApp.sets()[s])));
        // Built with the shell's own generator, from the set as the start-up left it, so the
        // comparison is between the block and its set and not with a stored copy.
        const TargetBlock expected = BuildTargetBlock(shellApp.current(), shellApp.generator());
        QCOMPARE(QString::fromStdString(input_section::Differences(expected, shellApp.block())), QString());
    }

    // In the program, the plot window's chart shows the input curve of every change, during a drag too.
    void plotWindowFollowsTheDragAndEveryChange() {
        CSonalisApp shellApp;
        CMainFrame frame(shellApp, ProgramPages());
        frame.show();
        frame.view()->OnShowPlot();
        auto* plot = qobject_cast<CPlotDlg*>(frame.view()->plotWindow());
        QVERIFY(plot != nullptr && plot->isVisible());
        auto* shown = qobject_cast<CInputEQ*>(frame.view()->page(0));
        QVERIFY(shown != nullptr);
        // Returns the curve's height at the plotted point nearest to hz, since the chart need not
        // have a point at that exact frequency. With no curve or no points it returns -999, which
        // no close comparison with a real gain can match.
        const auto plotted = [&](double hz) {
            const CChartData* data = plot->chart().Data(0);
            if (data == nullptr || data->PointCount() == 0)
                return -999.0;
            int best = 0;
            for (int k = 0; k < data->PointCount(); ++k)
                if (std::abs(data->X(k) - hz) < std::abs(data->X(best) - hz))
                    best = k;
            return data->Y(best);
        };
        QVERIFY(std::abs(plotted(1000.0)) < 0.05); // flat at start-up

        auto* band = shown->control<CBitmapSlider>(kBand1k);
        // Builds the mouse event by hand because this page belongs to the whole program and not to
        // the hosted driver. The posted events are sent on straight away, since the slider's
        // signal is queued and the chart would otherwise still show the previous position.
        const auto send = [&](QEvent::Type type, int y) {
            const QPoint at(band->width() / 2, y);
            QMouseEvent event(
                type, QPointF(at), QPointF(band->mapTo(band->window(), at)), QPointF(band->mapToGlobal(at)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(band, &event);
            QCoreApplication::sendPostedEvents();
        };
        // Pressing at the present position takes hold of the thumb without moving it, so the
        // change seen next comes from the move.
        send(QEvent::MouseButtonPress, band->PositionToPixel(band->GetPos()));
        send(QEvent::MouseMove, 15);
        const double whileDragging = static_cast<double>(-band->GetPos()) / 10.0;
        // Pixel 15 is near the top of the channel and stands for a clear boost. The check makes
        // sure that the curve has something to follow, as a value close to 0 would match the flat
        // start-up curve as well.
        QVERIFY(whileDragging > 5.0);
        QVERIFY2(std::abs(plotted(1000.0) - whileDragging) < 0.3,
                 qPrintable(QString::number(plotted(1000.0))));
        // Pixel 30 is lower on the channel, so the gain gets smaller. A second move while the
        // button is held shows that the chart keeps following and did not just react to the first
        // one.
        send(QEvent::MouseMove, 30);
        const double later = static_cast<double>(-band->GetPos()) / 10.0;
        QVERIFY(later < whileDragging);
        QVERIFY(std::abs(plotted(1000.0) - later) < 0.3);
        send(QEvent::MouseButtonRelease, 30);
        QVERIFY(std::abs(plotted(1000.0) - later) < 0.3);

        // A typed value shows once the edit is left.
        QLineEdit* bass = shown->control<QLineEdit>(kBassEdit);
        // Keyboard focus takes effect in the active window, and leaving the edit is what commits
        // the text, so the test waits for activation before it sets the focus.
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        bass->setFocus(Qt::MouseFocusReason);
        // Selecting the old text lets the typed one replace it; otherwise -9 would be inserted
        // into the number already there.
        bass->selectAll();
        QTest::keyClicks(bass, QStringLiteral("-9"));
        // Moving the focus to another edit is the commit. The set is checked first and the curve
        // after it, at 30 Hz, where the bass filter must show nearly its full -9 dB.
        shown->control<QWidget>(kGainEdit)->setFocus(Qt::TabFocusReason);
        QCOMPARE(shellApp.current().inputExtraFilters[0].gain, -9.0f);
        QVERIFY2(plotted(30.0) < -8.0, qPrintable(QString::number(plotted(30.0))));
    }

    // ---- layout ---------------------------------------------------------------------

    // In the 1024 x 768 main window every control of the page is inside the page
    // and inside one frame, no two controls overlap, and no text is cut off.
    void layoutFitsTheMainWindowWithoutOverlapsOrClippedTexts() {
        // The layout is judged in the real main window and not in the hosted page, because the
        // space a page gets depends on the frame and the tabs around it.
        CSonalisApp shellApp;
        CMainFrame frame(shellApp, ProgramPages());
        auto* shown = qobject_cast<CInputEQ*>(ShowProgramTab(frame, 0));
        QVERIFY(shown != nullptr);
        // The helper returns a list of texts, so comparing it with an empty list reports what is
        // wrong in the failure message.
        QCOMPARE(PageLayoutProblems(*shown, frame), QStringList());
        // The widest read-outs fit their edits.
        QCOMPARE(ReadOutProblems(*shown, {{kGainEdit, "-20.0"},
                                          {kCompGainEdit, "-120.0"},
                                          {kAttackEdit, "20000"},
                                          {kCrossoverEdit, "600"}}),
                 QStringList());
        // Tone and equaliser run from low to high frequencies, left to right.
        std::vector<int> order;
        for (const Band& band : kTone)
            order.push_back(band.slider);
        for (const Band& band : kBands)
            order.push_back(band.slider);
        // Starts at 1 because each slider is compared with the one before it. The list has the
        // tone sliders first and the bands after them, so the check also covers the step from the
        // last tone slider to the first band.
        for (std::size_t i = 1; i < order.size(); ++i)
            QVERIFY(shown->control(order[i - 1])->x() < shown->control(order[i])->x());
        // Each read-out sits under its slider.
        for (const auto& [sliderId, editId] : kPairs) {
            QWidget* sl = shown->control(sliderId);
            QWidget* ed = shown->control(editId);
            // QRect::bottom() is the last pixel row inside the slider, so an edit that follows
            // directly passes. The positions are relative to the parent widget, so slider and edit
            // must share a parent for this to mean anything.
            QVERIFY(ed->y() >= sl->geometry().bottom());
            QVERIFY(std::abs(ed->geometry().center().x() - sl->geometry().center().x()) <= 3);
        }
    }

private:
    // The text the page is expected to show for a value with one decimal, formatted here on its
    // own, so the tests do not take their expectation from the page's formatting.
    static QString EditNumberText(float value) {
        return QString::asprintf("%.1f", static_cast<double>(value));
    }
    static int EditOf(int sliderId);
    static int SliderOf(int editId);
    // The slider position that the stored value of `sliderId` stands for.
    int StoredPosition(int sliderId) const;
};

// Looks up the edit that belongs to a slider in kPairs and returns 0 when the slider is not
// listed.
int InputPageTest::EditOf(int sliderId) {
    for (const auto& [s, e] : kPairs)
        if (s == sliderId)
            return e;
    return 0;
}

int InputPageTest::SliderOf(int editId) {
    for (const auto& [s, e] : kPairs)
        if (e == editId)
            return s;
    return 0;
}

// Turns the stored value back into the slider position that stands for it, each in the unit of its
// field. A gain of -12 dB gives 120, a poweramp gain of 3 gives -3, and a detection level of 40000
// gives -4. The expected positions of typedTextIsReadLimitedAndStored are checked against this.
int InputPageTest::StoredPosition(int sliderId) const {
    const ParameterSet& s = app->current();
    // Used for the gains that the set holds as float decibels. The compressor fields are already
    // integers in tenths, so for them a change of sign is enough.
    const auto tenths = [](float db) { return static_cast<int>(std::trunc(-10.0f * db)); };
    switch (sliderId) {
    case kBand60:
        return tenths(s.inputEqBands[0].gain);
    case kBass:
        return tenths(s.inputExtraFilters[0].gain);
    case kGain:
        return tenths(s.inputGain);
    case kPreamp:
        return -s.preampGain;
    case kPoweramp:
        return -s.powerampGain;
    case kLineIn:
        return -s.lineInGain;
    case kSuppression:
        return s.suppressionStep;
    case kDetection:
        return s.gainDetectionLevel / -10000;
    case kCrossover:
        // The field is unsigned, but it is promoted to int before the minus is applied, so 600
        // gives -600 and does not wrap round.
        return -s.compressor.compressorCrossover;
    case kCompGain:
        return -s.compressor.compressorGain;
    case kFactor:
        return -s.compressor.expanderFactor;
    default:
        // Far outside every slider range, so a typed-text row for a slider without a case here
        // fails and does not match by chance. A new slider in that table needs its own case.
        return 99999;
    }
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code is included at the end, where the class is already complete.
SONALIS_QTEST(InputPageTest)
#include "InputPageTest.moc"
