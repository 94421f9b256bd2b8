// "Time Alignment..." on the "Output Group" page, in the whole program on the
// offscreen platform: typed distances show their delays before anything is
// written, Apply writes them through the page as one undo step, live mode
// sends them, refusals and split delay groups are said, and the distances
// come back per settings file.
#include "ModelState.h"
#include "SyntheticImpulse.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "pages/output/AudioRouterIds.h"
#include "pages/output/OutputGroup.h"
#include "ui/MeasurementCurves.h"
#include "ui/SonalisView.h"

#include "../../../support/ModelState.h"
#include "PageDriver.h"
#include "PageLayout.h"
#include "ProgramWindow.h"
#include "QtTestCase.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace sonalis;
using namespace OutputGroupId;

namespace {

// The car of the README: channel 8 unused.
constexpr double kCar[kOutputCount] = {85, 120, 80, 125, 150, 165, 190, 0};
// Each delay is the way still missing to the farthest speaker, 190 cm, at about 343.4 m/s for 20
// degrees, rounded to the page's 0.1 ms steps. Channel 1: 190 - 85 = 105 cm, 3.058 ms, so 3.1.
// Channel 7 is the farthest and gets 0.0.
constexpr float kCarDelays[7] = {3.1f, 2.0f, 3.2f, 1.9f, 1.2f, 0.7f, 0.0f};

// Compares raw bytes, so a change to a field that no test names still counts as a difference. This
// relies on the sets being plain data, and on one of them being a copy of the other when they are
// expected to match.
bool SameSet(const ParameterSet& a, const ParameterSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Each test gets a freshly started program and works through the real page and dialog: open()
// clicks the button, the helpers type distances or hold impulse responses, and the checks read the
// stored set, the page's controls and the running block. Channels are zero-based in the code and
// counted from 1 in the messages; channelToRecord turns one into the index used inside a set.
class TimeAlignmentTest : public QObject {
    Q_OBJECT

    ProgramWindow program;
    // The references bind to members of program, so program has to stay declared above them. Being
    // references to the pointers themselves, they follow when program.start() or stop() changes
    // what those point to.
    std::unique_ptr<CSonalisApp>& app = program.app;
    std::unique_ptr<CMainFrame>& frame = program.frame;
    std::unique_ptr<PageDriver> driver;
    CSonalisView*& view = program.view;
    // Not owned: it is one of the main frame's tab pages, looked up again in init() for every
    // test.
    COutputGroup* page = nullptr;

    // Reads the stored set rather than the page's edit, so a test can check the two separately.
    float delay(int ch) const { return app->current().outputs[channelToRecord[ch]].outputDelay; }

    // Goes through the page's button as a user would. Call it again after closing the dialog or
    // opening another settings file instead of keeping the old pointer.
    CTimeAlignmentDialog* open() {
        driver->click(kTimeAlignment);
        return page->alignmentDialog();
    }
    // Impulse responses of channels 1 and 2 on one time base: 3.0 and 4.2 ms after time zero.
    void holdArrivals(bool secondHasTimeReference) {
        // A test that depends on the set's delays at loading time must have changed the set before
        // this runs.
        CMeasurementCurves* curves = view->measurementCurves();
        if (curves == nullptr)
            QFAIL("the view holds no measurements");
        for (int ch : {0, 1}) {
            ImpulseResponse r;
            r.sampleRateHz = 48000.0;
            r.samples.assign(4800, 0.0);
            // Counted from time zero at sample 480: 144 samples at 48 kHz are 3.000 ms, 201 are
            // 4.1875 ms, shown as 4.188.
            const std::size_t at = 480 + (ch == 0 ? 144 : 201);
            // One sample stands out of silence, so the arrival has a single possible place.
            r.samples[at] = 0.5;
            // Without a time zero the second arrival counts from the start of the recording: (480
            // + 201) / 48 = 14.188 ms, which the dialog marks as relative.
            if (ch == 0 || secondHasTimeReference)
                r.timeZero = 480.0;
            // SetImpulse returns its refusal as text; an empty string means the response was
            // taken.
            QCOMPARE(QString::fromStdString(curves->SetImpulse(channelToRecord[ch], "ir.txt", r)), QString());
        }
    }

    // Types a distance as a user does: the spin box's text replaced, key by key.
    static void typeDistance(CTimeAlignmentDialog& dialog, int ch, double value) {
        // Selecting everything first makes the keys replace the old number instead of being
        // inserted into it. The value is typed with one decimal and a decimal point, so a test
        // distance finer than 0.1 would be rounded here.
        QDoubleSpinBox* box = dialog.distance(ch);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        QTest::keyClicks(box, QString::number(value, 'f', 1));
    }
    // Ticks channels 1 to 7, unticks channel 8 and types the distances. The tick comes before the
    // typing because the distance box of a channel that takes no part is disabled.
    static void enterCar(CTimeAlignmentDialog& dialog) {
        for (int ch = 0; ch < kOutputCount; ++ch) {
            // A click toggles, so it is sent only where the tick differs from the wanted state;
            // which channels start ticked is not assumed.
            if (dialog.takesPart(ch)->isChecked() != (ch < 7))
                QTest::mouseClick(dialog.takesPart(ch), Qt::LeftButton);
            if (ch < 7)
                typeDistance(dialog, ch, kCar[ch]);
        }
    }

private slots:
    void init() {
        QVERIFY(program.start());
        // The cast gives null if tab 3 holds another page, so a changed tab order stops the test
        // in init() instead of failing somewhere later.
        page = qobject_cast<COutputGroup*>(ShowProgramTab(*frame, 3));
        QVERIFY(page != nullptr);
        driver = std::make_unique<PageDriver>(*app, page);
    }
    // Runs after a failed test too, when the dialog may still be open. The dialog is closed first,
    // then the driver goes, since it was built on the app and page that program.stop() takes down.
    void cleanup() {
        if (page != nullptr && page->alignmentDialog() != nullptr)
            page->alignmentDialog()->close();
        driver.reset();
        program.stop();
    }

    void previewShowsDelaysSamplesAndResidualsWithoutWriting() {
        const ParameterSet before = app->current();
        CTimeAlignmentDialog* dialog = open();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        // Each row names the source the channel is routed to, as the routing page does.
        for (int ch = 0; ch < kOutputCount; ++ch)
            QCOMPARE(dialog->source(ch)->text(),
                     QString::fromUtf8(RouterId::kSources[app->current().routing[channelToRecord[ch]]]));
        QCOMPARE(dialog->temperature()->value(), 20.0);
        enterCar(*dialog);
        // Millimetres by which the rounded delay misses the exact way. Channel 1: 3.1 ms at 343.4
        // m/s is 1064.6 mm, where 1050 mm are needed, so +14.6; channel 2: 686.8 mm against 700
        // mm, so -13.2.
        const char* residuals[7] = {"+14.6", "-13.2", "-1.1", "+2.5", "+12.1", "-9.6", "0.0"};
        // Whole samples of the rounded delay, not of the exact one, at roughly 49.5 samples per
        // ms: 2.0 ms give 99 and 3.1 ms give 153.
        const int samples[7] = {153, 99, 158, 94, 59, 35, 0};
        for (int ch = 0; ch < 7; ++ch) {
            QCOMPARE(dialog->delay(ch)->text(), QString::number(kCarDelays[ch], 'f', 1));
            QCOMPARE(dialog->samples(ch)->text(), QString::number(samples[ch]));
            QCOMPARE(dialog->residual(ch)->text(), QString::fromUtf8(residuals[ch]));
        }
        // Channel 8 takes no part: no delay is worked out for it and its distance cannot be typed.
        QCOMPARE(dialog->delay(7)->text(), QStringLiteral("-"));
        QVERIFY(!dialog->distance(7)->isEnabled());
        QVERIFY(dialog->applyButton()->isEnabled());
        // Warmer air is faster: the same way takes less time.
        dialog->temperature()->setValue(40.0);
        // Channel 3 is 110 cm nearer than the farthest speaker: 3.2 ms at 20 degrees, just under
        // 3.1 ms at 40.
        QCOMPARE(dialog->delay(2)->text(), QStringLiteral("3.1"));
        // All the typing and the new temperature changed only the dialog; the set is still byte
        // for byte the one from before it opened.
        QVERIFY(SameSet(app->current(), before));
        QCOMPARE(driver->blockDifferences(), QString());
    }

    void applyIsOneUndoStepAndTheBlockFollows() {
        const ParameterSet before = app->current();
        CTimeAlignmentDialog* dialog = open();
        enterCar(*dialog);
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        driver->deliver();
        for (int ch = 0; ch < 7; ++ch) {
            QCOMPARE(delay(ch), kCarDelays[ch]);
            QCOMPARE(driver->text(kDelay[ch].msEdit), QString::number(kCarDelays[ch], 'f', 1));
            // The slider counts tenths of a millisecond downwards from zero, so 3.1 ms sits at
            // -31. Adding 0.5 before the cast rounds to the nearest step, as the cast alone would
            // cut off a product that lands just below a whole number.
            QCOMPARE(driver->slider(kDelay[ch].slider)->GetPos(),
                     -static_cast<int>(kCarDelays[ch] * 10.0f + 0.5f));
        }
        QCOMPARE(delay(7), 0.0f);
        QCOMPARE(driver->blockDifferences(), QString());
        QCOMPARE(view->UndoText(), QStringLiteral("Undo Time Alignment"));

        // A single Undo has to restore the whole set and leave nothing more to undo; seven
        // separate steps, one per channel, would fail both checks.
        QVERIFY(view->Undo());
        QVERIFY(SameSet(app->current(), before));
        QVERIFY(!view->CanUndo());
        QCOMPARE(driver->text(kDelay[2].msEdit), QStringLiteral("0.0"));
        QCOMPARE(driver->blockDifferences(), QString());
        QVERIFY(view->Redo());
        QCOMPARE(delay(2), 3.2f);
        QCOMPARE(driver->blockDifferences(), QString());

        // The page's own group moves start from the applied values.
        driver->typeAndLeave(kDelay[0].msEdit, QStringLiteral("3.5"));
        // Channel 2 is in another delay group here, so moving channel 1 to 3.5 ms must leave it at
        // its applied 2.0 ms.
        QCOMPARE(delay(0), 3.5f);
        QCOMPARE(delay(1), 2.0f);
        QCOMPARE(driver->blockDifferences(), QString());
    }

    // A channel's delay on "Equalizing Output" plays with its group delay: shown beside it and
    // counted, so the totals arrive together; the nearer speaker with 2 ms of its own arrives last.
    void theChannelDelaysAreShownAndCounted() {
        // The set is changed behind the pages' backs, so the block has to be rebuilt and the pages
        // refreshed by hand before the dialog opens.
        ChangeCurrentSet(*app, [](ParameterSet& set) { set.outputs[channelToRecord[1]].delay = 2.0f; });
        app->RebuildBlockFromSet();
        app->RefreshAllPages();
        CTimeAlignmentDialog* dialog = open();
        for (int ch = 0; ch < kOutputCount; ++ch) {
            if (dialog->takesPart(ch)->isChecked() != (ch < 2))
                QTest::mouseClick(dialog->takesPart(ch), Qt::LeftButton);
        }
        // Channel 1 needs 200 cm, 5.82 ms. Channel 2 needs 190 cm, 5.53 ms, plus its own 2.0 ms,
        // 7.53 ms in all. The difference of 1.71 ms goes to channel 1 as 1.7, though it is the
        // farther speaker.
        typeDistance(*dialog, 0, 200.0);
        typeDistance(*dialog, 1, 190.0);
        QCOMPARE(dialog->otherDelay(0)->text(), QStringLiteral("0.0"));
        QCOMPARE(dialog->otherDelay(1)->text(), QStringLiteral("2.0"));
        QCOMPARE(dialog->delay(0)->text(), QStringLiteral("1.7"));
        QCOMPARE(dialog->delay(1)->text(), QStringLiteral("0.0"));
        QCOMPARE(dialog->samples(0)->text(), QStringLiteral("84"));
        QCOMPARE(dialog->samples(1)->text(), QStringLiteral("99")); // the whole 2.0 ms
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        driver->deliver();
        QCOMPARE(delay(0), 1.7f);
        QCOMPARE(delay(1), 0.0f);
        QCOMPARE(app->current().outputs[channelToRecord[1]].delay, 2.0f); // kept
        // The block holds one sample count for both delays of a channel: 1.7 ms of output delay
        // make 84, and 2.0 ms of channel delay with no output delay make 99.
        QCOMPARE(app->block().outputs[channelToRecord[0]].delaySamples, 84u);
        QCOMPARE(app->block().outputs[channelToRecord[1]].delaySamples, 99u);
        QCOMPARE(driver->blockDifferences(), QString());
    }

    void returnInADistanceAppliesAndKeepsTheDialog() {
        CTimeAlignmentDialog* dialog = open();
        enterCar(*dialog);
        // Channel 7 takes part, so its box is enabled and gets the key.
        QTest::keyClick(dialog->distance(6), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(delay(2), 3.2f);
        QCOMPARE(view->UndoText(), QStringLiteral("Undo Time Alignment"));
        QTest::keyClick(dialog->distance(6), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    }

    void liveModeSendsTheAppliedDelays() {
        view->OnSwitchMode();
        LiveMessage message{};
        // Takes the message that is waiting once live mode is on. Otherwise it would still be
        // there at the next check and hide whether the dialog had sent anything.
        QVERIFY(app->TakeLiveSnapshot(message));
        CTimeAlignmentDialog* dialog = open();
        enterCar(*dialog);
        QVERIFY(!app->TakeLiveSnapshot(message)); // nothing goes out before Apply
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        driver->deliver();
        QVERIFY(app->TakeLiveSnapshot(message));
        // The expected block is built from the set after Apply, so the message must carry the
        // whole current state and not just the new delays.
        const TargetBlock expected = BuildTargetBlock(app->current(), app->generator());
        QVERIFY(std::memcmp(message.data(), &expected, sizeof expected) == 0);
        QCOMPARE(expected.outputs[channelToRecord[2]].delaySamples, 158u);
        view->OnSwitchMode();
    }

    void fromMeasurementsTakesTheArrivalsLessTheDelaysWhenMeasured() {
        // Channel 1 measured with 0.25 ms of output delay, between the page's steps.
        ChangeCurrentSet(*app, [](ParameterSet& s) { s.outputs[channelToRecord[0]].outputDelay = 0.25f; });
        // After a direct change of the set, the block and the pages are brought up to date and the
        // change is committed as an undo step of its own, which keeps it apart from the step that
        // Apply makes later.
        app->RebuildBlockFromSet();
        app->ShowSetOnAllPages(app->currentSet());
        view->Committed(0, QStringLiteral("delay"));
        // Loaded only after the 0.25 ms are in the set, because the delay held at loading time is
        // what the dialog offers as the measured one.
        holdArrivals(true);
        const ParameterSet before = app->current();
        CTimeAlignmentDialog* dialog = open();
        QVERIFY(dialog->fromMeasurements()->isEnabled());
        QCOMPARE(dialog->arrival(0)->text(), QStringLiteral("3.000"));
        QCOMPARE(dialog->arrival(1)->text(), QStringLiteral("4.188"));
        QCOMPARE(dialog->arrival(2)->text(), QStringLiteral("-"));
        QCOMPARE(dialog->measuredDelay(0)->value(), 0.25); // the set's delay when it was loaded
        for (int ch : {0, 1})
            if (!dialog->takesPart(ch)->isChecked())
                QTest::mouseClick(dialog->takesPart(ch), Qt::LeftButton);
        QTest::mouseClick(dialog->fromMeasurements(), Qt::LeftButton);
        QVERIFY(!dialog->distance(0)->isEnabled());
        QVERIFY(dialog->measuredDelay(0)->isEnabled());
        // Channel 3 has no response, so there is no measured delay to correct.
        QVERIFY(!dialog->measuredDelay(2)->isEnabled());
        // Its driver arrives at 2.75 ms, 1.4375 ms before channel 2's.
        QCOMPARE(dialog->delay(0)->text(), QStringLiteral("1.4"));
        QCOMPARE(dialog->delay(1)->text(), QStringLiteral("0.0"));
        QCOMPARE(dialog->delay(2)->text(), QStringLiteral("-")); // no response: left alone
        // Measured with 0.5 ms on channel 1 already: its driver is 0.5 ms earlier.
        dialog->measuredDelay(0)->setValue(0.5);
        // 3.000 - 0.5 = 2.5 ms against 4.1875 ms leaves 1.6875 ms, shown as 1.7.
        QCOMPARE(dialog->delay(0)->text(), QStringLiteral("1.7"));
        QVERIFY(SameSet(app->current(), before));
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        driver->deliver();
        // The new delay replaces the old 0.25 ms rather than adding to it, as the old one was
        // already taken off the arrival.
        QCOMPARE(delay(0), 1.7f);
        QCOMPARE(delay(1), 0.0f);
        QCOMPARE(delay(2), before.outputs[channelToRecord[2]].outputDelay);
        QCOMPARE(view->UndoText(), QStringLiteral("Undo Time Alignment"));
        QCOMPARE(driver->blockDifferences(), QString());
    }

    void fromMeasurementsRefusesMixedTimeReferences() {
        holdArrivals(false);
        CTimeAlignmentDialog* dialog = open();
        QCOMPARE(dialog->arrival(1)->text(), QStringLiteral("14.188 (relative)"));
        for (int ch : {0, 1})
            if (!dialog->takesPart(ch)->isChecked())
                QTest::mouseClick(dialog->takesPart(ch), Qt::LeftButton);
        QTest::mouseClick(dialog->fromMeasurements(), Qt::LeftButton);
        // Channel 1 counts from a stated time zero and channel 2 from the start of its recording,
        // so their difference says nothing about the speakers and there is nothing to apply.
        QVERIFY(!dialog->applyButton()->isEnabled());
        QVERIFY2(dialog->message()->text().contains(QStringLiteral("cannot be compared")),
                 qPrintable(dialog->message()->text()));
        // Without the relative one, the other aligns alone.
        QTest::mouseClick(dialog->takesPart(1), Qt::LeftButton);
        QVERIFY(dialog->applyButton()->isEnabled());
    }

    void bestDelayAndPolarityIsOfferedAndAppliedAsOneStep() {
        // Channels 1 and 2 a second-order pair at 2 kHz; the tweeter's sound 0.5 ms early.
        ChangeCurrentSet(*app, [](ParameterSet& s) {
            for (int ch : {0, 1}) {
                // Everything else that could shift level or phase is switched off, so the
                // crossover pair and the pulse positions alone decide the best delay and polarity.
                OutputChannel& c = s.outputs[channelToRecord[ch]];
                c.mute = 0;
                c.delay = c.outputDelay = 0.0f;
                c.invertPhase = 0;
                for (FilterParams& f : c.filters)
                    f.bypass = 1;
                c.crossovers[0].enabled = c.crossovers[1].enabled = 0;
            }
            // Second-order low and high passes at one frequency are 180 degrees apart there, which
            // is why the search is expected to propose inverted polarity.
            s.outputs[channelToRecord[0]].crossovers[1] = {1, kLowPass, 2000, 2, 0};
            s.outputs[channelToRecord[1]].crossovers[0] = {1, kHighPass, 2000, 2, 0};
        });
        app->RebuildBlockFromSet();
        app->ShowSetOnAllPages(app->currentSet());
        // Commits the prepared set as its own step, so the single Undo at the end stops at this
        // state and not at the startup set.
        view->Committed(0, QStringLiteral("crossovers"));
        for (int ch : {0, 1}) {
            ImpulseResponse r;
            r.sampleRateHz = synthetic::kImpulseRate;
            // 24 samples at 48 kHz are 0.5 ms. Channel 2's pulse comes first, so it is the one to
            // be delayed. Time zero at 240 is the same for both, which makes them comparable.
            r.samples = synthetic::DelayedPulse(4800, ch == 0 ? 504.0 : 480.0);
            r.timeZero = 240.0;
            QCOMPARE(
                QString::fromStdString(view->measurementCurves()->SetImpulse(channelToRecord[ch], "ir", r)),
                QString());
        }
        CTimeAlignmentDialog* dialog = open();
        for (int ch = 0; ch < kOutputCount; ++ch)
            if (dialog->takesPart(ch)->isChecked() != (ch < 2))
                QTest::mouseClick(dialog->takesPart(ch), Qt::LeftButton);
        QVERIFY(!dialog->bestJunctionButton()->isEnabled()); // from distances: no measurements
        QTest::mouseClick(dialog->fromMeasurements(), Qt::LeftButton);
        QVERIFY(dialog->bestJunctionButton()->isEnabled());
        const ParameterSet before = app->current();
        QTest::mouseClick(dialog->bestJunctionButton(), Qt::LeftButton);
        // With no band entered, the search covers an octave to each side of the 2 kHz crossover.
        QVERIFY2(dialog->message()->text().startsWith(QStringLiteral(
                     "Channel 2 against Channel 1, 1000 to 4000 Hz: output delay 0.5 ms, inverted polarity")),
                 qPrintable(dialog->message()->text()));
        QVERIFY(SameSet(app->current(), before)); // offered, not applied
        // A band of the user's own is searched instead; the offer then waits for Best again.
        dialog->junctionFrom()->setValue(1500);
        dialog->junctionTo()->setValue(3000);
        // The offer belongs to the band it was searched in, so changing the band withdraws it.
        QVERIFY(!dialog->applyJunctionButton()->isEnabled());
        QTest::mouseClick(dialog->bestJunctionButton(), Qt::LeftButton);
        QVERIFY2(dialog->message()->text().contains(
                     QStringLiteral("1500 to 3000 Hz: output delay 0.5 ms, inverted")),
                 qPrintable(dialog->message()->text()));
        QTest::mouseClick(dialog->applyJunctionButton(), Qt::LeftButton);
        driver->deliver();
        QCOMPARE(delay(1), 0.5f);
        QCOMPARE(int{app->current().outputs[channelToRecord[1]].invertPhase}, 1);
        QCOMPARE(driver->text(kDelay[1].msEdit), QStringLiteral("0.5"));
        QCOMPARE(driver->blockDifferences(), QString());
        QCOMPARE(view->UndoText(), QStringLiteral("Undo Time Alignment"));
        // An applied offer is used up; the button waits for the next search.
        QVERIFY(!dialog->applyJunctionButton()->isEnabled());
        QVERIFY(view->Undo());
        // Delay and polarity both return with one Undo, so the two were written as one step.
        QVERIFY(SameSet(app->current(), before));
        QCOMPARE(driver->blockDifferences(), QString());
    }

    void aSpreadOverTheLimitIsRefusedNamingTheChannels() {
        CTimeAlignmentDialog* dialog = open();
        for (int ch = 2; ch < kOutputCount; ++ch)
            if (dialog->takesPart(ch)->isChecked())
                QTest::mouseClick(dialog->takesPart(ch), Qt::LeftButton);
        // Only unticking was done above. Channels 1 and 2 are needed as they start, and the test
        // is skipped where the startup set leaves one of them out.
        if (!dialog->takesPart(0)->isChecked() || !dialog->takesPart(1)->isChecked())
            QSKIP("channels 1 and 2 start muted or silenced");
        typeDistance(*dialog, 0, 10.0);
        // Just inside the limit: 216 - 10 = 206 cm take 5.999 ms, which rounds to the largest
        // delay, 6.0.
        typeDistance(*dialog, 1, 216.0);
        QVERIFY(dialog->applyButton()->isEnabled());
        QCOMPARE(dialog->delay(0)->text(), QStringLiteral("6.0"));
        // 217.8 - 10 = 207.8 cm take 6.051 ms, which rounds to 6.1 and is refused. Nothing is cut
        // down to 6.0, as that would leave the channels misaligned without a word.
        typeDistance(*dialog, 1, 217.8);
        QVERIFY(!dialog->applyButton()->isEnabled());
        QCOMPARE(dialog->message()->text(),
                 QStringLiteral("Channel 1 (10.0 cm) would need 6.1 ms of delay behind "
                                "Channel 2 (217.8 cm); the output delay goes up to 6.0 ms"));
        QCOMPARE(dialog->delay(0)->text(), QStringLiteral("-"));
        const ParameterSet before = app->current();
        // A click on the disabled button must do nothing: the set stays as it was and no undo step
        // appears.
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        QVERIFY(SameSet(app->current(), before));
        QVERIFY(!view->CanUndo());
    }

    void channelsOfOneDelayGroupGettingDifferentDelaysAreSaid() {
        driver->choose(kDelay[1].group, 0); // channel 2 joins channel 1 in group A
        CTimeAlignmentDialog* dialog = open();
        enterCar(*dialog);
        QCOMPARE(dialog->message()->text(),
                 QStringLiteral(
                     "Delay group A: Channel 1 3.1 ms, Channel 2 2.0 ms: each channel is set on its own; "
                     "the group then moves them together."));
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        // Apply writes each channel's own value although both are in group A; moving them as a
        // group would have given them the same shift.
        QCOMPARE(delay(0), 3.1f);
        QCOMPARE(delay(1), 2.0f);
        QCOMPARE(driver->blockDifferences(), QString());
    }

    void unitSwitchKeepsTheDistances() {
        CTimeAlignmentDialog* dialog = open();
        typeDistance(*dialog, 0, 100.0);
        QTest::mouseClick(dialog->inches(), Qt::LeftButton);
        // 100 cm / 2.54 = 39.37 inches. The upper limit is converted as well: 3937.01 inches are
        // 10000 cm.
        QCOMPARE(dialog->distance(0)->value(), 39.37);
        QCOMPARE(dialog->distance(0)->maximum(), 3937.01);
        QTest::mouseClick(dialog->centimetres(), Qt::LeftButton);
        QCOMPARE(dialog->distance(0)->value(), 100.0);
    }

    void distancesAreKeptPerSettingsFile() {
        QTemporaryDir dir;
        const QString car = dir.filePath(QStringLiteral("car.eqs"));
        const QString van = dir.filePath(QStringLiteral("van.eqs"));
        ParameterSet sets[kSetCount];
        // The startup sets are copied into an array because that is the form WriteSettingsFile is
        // given here. Both files get the same content, so any difference seen later comes from
        // what the dialog remembers and not from the sets.
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
        for (const QString& path : {car, van})
            QVERIFY(WriteSettingsFile(path.toStdString(), sets).ok());

        QVERIFY(view->OpenSettingsFile(car));
        CTimeAlignmentDialog* dialog = open();
        typeDistance(*dialog, 3, 123.4);
        QTest::mouseClick(dialog->inches(), Qt::LeftButton);
        dialog->temperature()->setValue(31.0);
        QTest::mouseClick(dialog->takesPart(5), Qt::LeftButton);
        // The tick is read after the click and compared later, so the test holds whichever way
        // channel 6 starts.
        const bool sixTakesPart = dialog->takesPart(5)->isChecked();
        dialog->close();

        QVERIFY(view->OpenSettingsFile(van));
        dialog = open();
        // 100.0 cm is the dialog's starting distance. Van was never edited, so neither car's 123.4
        // nor its inches may show up here.
        QCOMPARE(dialog->distance(3)->value(), 100.0); // a file of its own starts afresh
        QVERIFY(dialog->centimetres()->isChecked());
        dialog->close();

        QVERIFY(view->OpenSettingsFile(car));
        dialog = open();
        QVERIFY(dialog->inches()->isChecked());
        // 123.4 / 2.54 = 48.583, shown with two decimals. The distance was typed in centimetres
        // and comes back in the unit that was chosen last.
        QCOMPARE(dialog->distance(3)->value(), 48.58); // 123.4 cm
        QCOMPARE(dialog->temperature()->value(), 31.0);
        QCOMPARE(dialog->takesPart(5)->isChecked(), sixTakesPart);
    }

    void buttonFitsThePage() {
        // Returns one text per layout problem, so a failure prints them all at once.
        const QStringList problems = PageLayoutProblems(*page, *frame);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(page->control<QAbstractButton>(kTimeAlignment)->text(), QStringLiteral("Time Alignment..."));
    }
};

// The class has Q_OBJECT inside a source file, so its moc output is included at the end, where the
// class is already defined.
SONALIS_QTEST(TimeAlignmentTest)
#include "TimeAlignmentTest.moc"
