// The "Equalizing Output" page driven through its real controls: channel
// buttons, slider drags, typing and leaving the edits, combos and check boxes,
// the confirmations. Every check looks at what the page left in the model.
#include "pages/output/OutputEQ.h"
#include "../../../support/ModelState.h"
#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/FilterText.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "controls/EditNumber.h"
#include "controls/SkinButton.h"
#include "dsp/ResponseCurve.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/TabCtrl.h"

#include "HostedPage.h"
#include "PageLayout.h"
#include "QtTestCase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sys/stat.h>

using namespace sonalis;
namespace id = OutputEQId;

namespace {

// Compares raw bytes, padding and spare fields included, so it is stricter than comparing values:
// 0.0 and -0.0 would count as different.
bool SameSet(const ParameterSet& a, const ParameterSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Names the first differing byte by its offset in the set, with the expected value first, for
// example "set byte 12: 0 vs 1". Equal sets give an empty string.
QString SetDifference(const ParameterSet& expected, const ParameterSet& actual) {
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    for (std::size_t i = 0; i < sizeof expected; ++i)
        if (e[i] != a[i])
            return QStringLiteral("set byte %1: %2 vs %3").arg(i).arg(e[i]).arg(a[i]);
    return {};
}

// The output records and limiters of two blocks.
QString OutputDifferences(const TargetBlock& expected, const TargetBlock& actual) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test: a
    // range called "outputs" plus anything is taken, while "limiters" has to match in full.
    std::vector<block_diff::Range> ranges;
    for (const block_diff::Range& range : block_diff::WholeBlock())
        if (range.name.rfind("outputs", 0) == 0 || range.name == "limiters")
            ranges.push_back(range);
    return QString::fromStdString(block_diff::Differences(&expected, &actual, ranges));
}

// List entry k of the channel with label n ("Ch n").
int EntryOfLabel(int label) {
    // Rows are not in label order: "Ch 7" is entry 0. An unknown label gives -1, and the callers
    // use the result directly as an index, so they must pass labels that exist.
    for (int k = 0; k < kOutputCount; ++k)
        if (id::kRows[k].label == label)
            return k;
    return -1;
}

// A valid set with values the page's sliders cannot all show: a switched-off
// filter with its gain, off-grid values, a limiter of its own per channel.
ParameterSet EditedSet(int slot) {
    // Starts from the start-up values, so fields that are not assigned below stay valid and filter
    // 2 keeps its switched-off state.
    ParameterSet set = StartupSets(0)[static_cast<std::size_t>(slot)];
    for (int r = 0; r < kOutputCount; ++r) {
        OutputChannel& ch = set.outputs[r];
        ch.filters[2].gain = 6.5f; // stays off
        // 2.35 and 0.75 lie between the tenths that the edits can show. If the page wrote its
        // displayed value back, the stored bytes would change and the comparison would notice.
        ch.filters[3] = {kLowShelf, 0, 140, 2.35f, 0.75f, 0, {}};
        ch.filters[4].frequency = 20500; // above the slider
        ch.crossovers[1] = {1, kLowPass, 3500, 4, 0};
        // Differs from record to record, from -2.5 for record 0 to 1.0 for record 7, so a value
        // stored into the wrong record is seen.
        ch.volume = -2.5f + static_cast<float>(r) * 0.5f;
        ch.delay = 0.7f;
        ch.invertPhase = static_cast<std::uint8_t>(r % 2);
        // For record 7 this gives attack 47, release 107 and gain -37, which is -3.7 dB because
        // limiter gain and levels are stored in tenths. The attack value is checked by number
        // further down, so changing the formula means changing that check.
        set.limiters[r] = {40 + r, 100 + r, -30 - r, -80 - r, -250 - r, static_cast<std::uint8_t>(r % 2), {}};
    }
    return set;
}

// The page alone in a window, on the start-up model, its curves recorded, unmarked.
struct HostedOutputEQ : HostedPage<COutputEQ> {
    CxSkinButton* button(int controlId) const { return page->control<CxSkinButton>(controlId); }
    void startPage() {
        HostedPage<COutputEQ>::startPage(true);
        // Tests read blockChanged() as 0 or 1, so whatever building the page has marked must be
        // cleared before the first action.
        app->ClearChanged();
    }
};

} // namespace

// Drives the page through its controls and then reads the model. Each test function gets a fresh
// page from init() and loses it in cleanup(). The usual ending is blockDifferences(), which shows
// that the block followed the set and not just that the set is right.
class OutputEQPageTest : public QObject, HostedOutputEQ {
    Q_OBJECT

private:
    QString text(int editId) const { return driver->text(editId); }
    int pos(int sliderId) const { return driver->slider(sliderId)->GetPos(); }
    // Takes a record index, not a channel label, and fetches the current set on each call, so it
    // follows a change of the selected set.
    const OutputChannel& record(int r) const { return app->current().outputs[r]; }
    // The page alone owns the output records and the limiters of the block.
    QString blockDifferences() const { return OutputDifferences(driver->expectedBlock(), app->block()); }

    // "Assign to multiple Ch." answered with `answer`.
    void assignMultiple(IPrompt::Answer answer) {
        // The scripted prompt exists only during this call. Answered with Ok, the page enters
        // multi-channel mode with no box ticked; channels have to be ticked with checkChannel()
        // afterwards.
        ScriptedPrompt prompt;
        prompt.answer(answer);
        driver->click(id::AssignMultiple);
    }
    // Clicks the channel's radio button, which is available in single-channel mode only;
    // multi-channel mode hides these buttons and shows the boxes.
    void pickChannel(int label) { driver->click(id::kRows[EntryOfLabel(label)].radio); }
    // Ticking does more than select: it copies what the page shows, except the limiter, into that
    // channel. The order of ticks and edits in a test therefore matters.
    void checkChannel(int label) { driver->click(id::kRows[EntryOfLabel(label)].check); }

private slots:
    void init() { startPage(); }
    void cleanup() { stopPage(); }

    // ---- start-up --------------------------------------------------------------------

    void startUpWritesWhatTheCoreWritesAndShowsCh7() {
        // A second model without a page serves as the reference. All sets are compared, so a page
        // that stores something while it is being built is caught even if it touches a set it does
        // not show.
        CSonalisApp core;
        LoadStartupModel(core);
        for (int s = 0; s < kSetCount; ++s)
            QVERIFY2(SameSet(core.sets()[s], app->sets()[s]),
                     qPrintable(SetDifference(core.sets()[s], app->sets()[s])));
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
        QVERIFY(button(id::kRows[0].radio)->GetCheck());
        // The top bit stands for list entry 0, which is "Ch 7"; currentChannel holds the list
        // entry itself, hence 0 and not 7.
        QCOMPARE(app->selectedChannels(), std::uint8_t{0x80});
        QCOMPARE(page->currentChannel, std::uint8_t{0});
        QCOMPARE(button(id::DisableAll)->text(), QStringLiteral("Disable All Filters"));
        const char* frequencies[] = {"60", "170", "500", "1000", "2500", "6000", "12000", "16000"};
        for (int f = 0; f < kFiltersPerOutput; ++f) {
            QCOMPARE(driver->get<QComboBox>(id::kFilters[f].type)->currentText(), QStringLiteral("Peak"));
            QVERIFY(!driver->get<QAbstractButton>(id::kFilters[f].enabled)->isChecked());
            QCOMPARE(text(id::kFilters[f].frequencyEdit), QString::fromLatin1(frequencies[f]));
            QCOMPARE(text(id::kFilters[f].gainEdit), QStringLiteral("0.0"));
            QCOMPARE(text(id::kFilters[f].qualityEdit), QStringLiteral("1.0"));
        }
        // The limiter's gain and levels are stored in tenths of a dB, so -70 is shown as "-7.0",
        // while attack and release are whole numbers.
        QCOMPARE(text(id::LimiterGainEdit), QStringLiteral("-6.0"));
        QCOMPARE(text(id::ActivateLevelEdit), QStringLiteral("-7.0"));
        QCOMPARE(text(id::DeactivateLevelEdit), QStringLiteral("-21.0"));
        QCOMPARE(text(id::AttackEdit), QStringLiteral("50"));
        QCOMPARE(text(id::ReleaseEdit), QStringLiteral("120"));
        QCOMPARE(driver->get<QComboBox>(id::kCrossovers[0].filter)->currentText(), QStringLiteral("HP"));
        QCOMPARE(driver->get<QComboBox>(id::kCrossovers[1].filter)->currentText(), QStringLiteral("LP"));
        QCOMPARE(text(id::kCrossovers[1].frequencyEdit), QStringLiteral("20000"));
        // The records do carry a delay, but the page keeps the group hidden, so a stored delay
        // can't be seen or edited here.
        QVERIFY(driver->get<QWidget>(id::Delay)->isHidden());
    }

    // ---- showing a set never changes it ---------------------------------------------------

    void showingASetKeepsItAndTheBlock_data() {
        // The two flags are independent, and the four rows cover their combinations: the same set
        // shown again or another one selected, in single-channel and in multi-channel mode.
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("switchSets");
        QTest::newRow("refresh, one channel") << false << false;
        QTest::newRow("refresh, several channels") << true << false;
        QTest::newRow("switch sets, one channel") << false << true;
        QTest::newRow("switch sets, several channels") << true << true;
    }
    void showingASetKeepsItAndTheBlock() {
        QFETCH(bool, multi);
        QFETCH(bool, switchSets);
        if (multi) {
            // The boxes are ticked before the edited set is put in. Ticking copies the page's
            // values into a channel and would otherwise overwrite part of the set under test.
            assignMultiple(IPrompt::Answer::Ok);
            checkChannel(3);
            checkChannel(6);
        }
        // Slot 0 is the set already shown, so it suits the refresh rows; slot 2 is a different one
        // and makes the page switch.
        const int slot = switchSets ? 2 : 0;
        app->ReplaceSet(slot, EditedSet(slot));
        const ParameterSet before = app->sets()[slot];
        // Every caller builds the block from the set first; showing it then stores nothing.
        if (switchSets)
            app->SelectSet(slot);
        app->RebuildBlockFromSet();
        // A copy, not a reference: it has to keep the block as it was before the page showed the
        // set.
        const TargetBlock built = app->block();
        if (switchSets)
            page->ShowSet(slot);
        else
            page->RefreshFromSet();
        driver->deliver();
        QCOMPARE(app->currentSet(), static_cast<std::uint32_t>(slot));
        QVERIFY2(SameSet(before, app->current()), qPrintable(SetDifference(before, app->current())));
        // Two comparisons with different references: the block the set should give, and the
        // snapshot taken before showing.
        QVERIFY2(OutputDifferences(driver->expectedBlock(), app->block()).isEmpty(),
                 qPrintable(OutputDifferences(driver->expectedBlock(), app->block())));
        QVERIFY2(OutputDifferences(built, app->block()).isEmpty(),
                 qPrintable(OutputDifferences(built, app->block())));
        QCOMPARE(page->multiChannel(), multi);
        if (!multi) {
            // The picked channel shows the stored values, the switched-off gain included.
            QCOMPARE(text(id::kFilters[2].gainEdit), QStringLiteral("6.5"));
            // The gain slider runs against the gain, in tenths: 6.5 dB is position -65, so a boost
            // sits at a negative position.
            QCOMPARE(pos(id::kFilters[2].gain), -65);
            // The edit stops at the slider's upper end, 20000, while the record keeps its 20500.
            // Display limits must not reach the stored value until the user edits it.
            QCOMPARE(text(id::kFilters[4].frequencyEdit), QStringLiteral("20000"));
            QCOMPARE(record(7).filters[4].frequency, std::uint16_t{20500});
            QCOMPARE(text(id::AttackEdit), QStringLiteral("47")); // record 7
        }
    }

    // Gain and bypass are separate fields. The gain of a switched-off filter has to survive being
    // shown, being copied to another channel and being switched on again; if switching off were
    // shown as gain 0, the copy would carry the 0 along.
    void aSwitchedOffFilterKeepsItsGainThroughCopiesAndSwitching() {
        ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[7].filters[2].gain = 6.0f; });
        ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[7].filters[2].bypass = 1; });
        page->RefreshFromSet();
        QCOMPARE(text(id::kFilters[2].gainEdit), QStringLiteral("6.0"));
        QCOMPARE(pos(id::kFilters[2].gain), -60);
        // Copied to another channel, the gain goes along.
        assignMultiple(IPrompt::Answer::Ok);
        // "Ch 7" is ticked first, so its own values are copied onto itself, and then "Ch 2", which
        // is record 4. Both belong to the selection when the filter is switched on below.
        checkChannel(7);
        checkChannel(2);
        QCOMPARE(record(4).filters[2].gain, 6.0f);
        QCOMPARE(record(4).filters[2].bypass, std::uint8_t{1});
        // Switched on again, it is exactly the filter it was.
        driver->click(id::kFilters[2].enabled);
        for (int r : {7, 4}) {
            QCOMPARE(record(r).filters[2].bypass, std::uint8_t{0});
            QCOMPARE(record(r).filters[2].gain, 6.0f);
        }
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // Picking a channel fills many controls, and each of them could report a change. The set and
    // the whole block must come out of it with the same bytes.
    void loadingAChannelStoresNothing() {
        ChangeCurrentSet(
            *app, [&](sonalis::ParameterSet& s) { s.limiters[3] = {20, 30, -100, -150, -300, 0, {}}; });
        ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[3].volume = 4.0f; });
        const ParameterSet before = app->current();
        // Copied after the two changes to the set, so the comparison below sees only what picking
        // the channel does.
        const TargetBlock blockBefore = app->block();
        pickChannel(5); // record 3
        QCOMPARE(page->shownRecord(), 3);
        QCOMPARE(text(id::LimiterGainEdit), QStringLiteral("-10.0"));
        QCOMPARE(text(id::AttackEdit), QStringLiteral("20"));
        // The box has the opposite sense of the stored field: enabled 0 shows as "disabled"
        // ticked.
        QVERIFY(driver->get<QAbstractButton>(id::LimiterDisabled)->isChecked());
        QCOMPARE(text(id::VolumeEdit), QStringLiteral("4.0"));
        QVERIFY2(SameSet(before, app->current()), qPrintable(SetDifference(before, app->current())));
        QVERIFY(std::memcmp(&blockBefore, &app->block(), sizeof blockBefore) == 0);
        // The selection is counted from the top bit by list entry, so entry 0 gives 0x80, entry 1
        // gives 0x40 and so on.
        QCOMPARE(app->selectedChannels(), std::uint8_t(0x80u >> EntryOfLabel(5)));
    }

    // ---- typed input --------------------------------------------------------------------------

    void typedValuesAreReadAndLimited_data() {
        // The stored column is in the unit of the record and the shown column is the edit's text.
        // They differ for the limiter: "-25" is limited to -20 dB, stored as -200 and shown as
        // "-20.0".
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withReturn");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("marks"); // a number is stored; anything else leaves the stored value
        const int gain = id::kFilters[1].gainEdit, quality = id::kFilters[1].qualityEdit;
        const int frequency = id::kFilters[1].frequencyEdit;
        QTest::newRow("gain above the range") << gain << "25" << false << 18.0 << "18.0" << true;
        QTest::newRow("gain below the range, Return") << gain << "-25" << true << -18.0 << "-18.0" << true;
        QTest::newRow("gain with a comma") << gain << "-3,5" << false << -3.5 << "-3.5" << true;
        QTest::newRow("gain letters keep it") << gain << "abc" << false << 0.0 << "0.0" << false;
        QTest::newRow("gain empty keeps it") << gain << "" << true << 0.0 << "0.0" << false;
        QTest::newRow("quality 2.3") << quality << "2.3" << false << 2.3 << "2.3" << true;
        QTest::newRow("quality 1,5") << quality << "1,5" << true << 1.5 << "1.5" << true;
        // Zero and negative quality both end at 0.1, the lower limit, so a filter is not stored
        // with a quality of zero.
        QTest::newRow("quality zero") << quality << "0" << false << 0.1 << "0.1" << true;
        QTest::newRow("quality negative") << quality << "-4" << false << 0.1 << "0.1" << true;
        QTest::newRow("frequency below") << frequency << "10" << false << 20.0 << "20" << true;
        // The number does not fit into 32 bits. It has to end at the upper limit like any large
        // value and must not wrap round into the valid range.
        QTest::newRow("frequency huge") << frequency << "99999999999" << true << 20000.0 << "20000" << true;
        QTest::newRow("volume above") << id::VolumeEdit << "30" << false << 18.0 << "18.0" << true;
        QTest::newRow("volume below") << id::VolumeEdit << "-9" << true << -6.0 << "-6.0" << true;
        QTest::newRow("crossover below")
            << id::kCrossovers[0].frequencyEdit << "5" << false << 20.0 << "20" << true;
        QTest::newRow("attack above") << id::AttackEdit << "250" << false << 200.0 << "200" << true;
        // Attack is kept as a whole number and rounded to the nearest: 37.9 gives 38 and 37.4
        // gives 37, so the fraction is not simply cut off.
        QTest::newRow("attack rounds up") << id::AttackEdit << "37.9" << true << 38.0 << "38" << true;
        QTest::newRow("attack rounds down") << id::AttackEdit << "37.4" << false << 37.0 << "37" << true;
        QTest::newRow("gain rounds to the tenth") << gain << "1.26" << false << 1.3 << "1.3" << true;
        QTest::newRow("quality rounds to the tenth") << quality << "2.36" << true << 2.4 << "2.4" << true;
        QTest::newRow("attack negative") << id::AttackEdit << "-5" << false << 0.0 << "0" << true;
        QTest::newRow("release letters keep it")
            << id::ReleaseEdit << "x" << false << 120.0 << "120" << false;
        QTest::newRow("limiter gain below")
            << id::LimiterGainEdit << "-25" << false << -200.0 << "-20.0" << true;
        QTest::newRow("limiter gain positive") << id::LimiterGainEdit << "5" << true << 0.0 << "0.0" << true;
    }
    // Types into a fresh page with "Ch 7" selected, leaves the edit by Return or by moving the
    // focus, and then checks the record, the text, the change mark and the block together.
    void typedValuesAreReadAndLimited() {
        QFETCH(int, editId);
        QFETCH(QString, typed);
        QFETCH(bool, withReturn);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(bool, marks);
        if (withReturn)
            driver->typeAndReturn(editId, typed);
        else
            driver->typeAndLeave(editId, typed);
        const OutputChannel& ch = record(7);
        const LimiterParams& lim = app->current().limiters[7];
        const auto d = [](auto v) { return static_cast<double>(v); };
        // Finds the stored field that belongs to the edit. An id without a branch falls through to
        // the frequency of crossover 0, so a row for a new edit needs a branch here as well.
        const double value = editId == id::kFilters[1].gainEdit        ? d(ch.filters[1].gain)
                             : editId == id::kFilters[1].qualityEdit   ? d(ch.filters[1].quality)
                             : editId == id::kFilters[1].frequencyEdit ? d(ch.filters[1].frequency)
                             : editId == id::VolumeEdit                ? d(ch.volume)
                             : editId == id::AttackEdit                ? d(lim.attackTime)
                             : editId == id::ReleaseEdit               ? d(lim.releaseTime)
                             : editId == id::LimiterGainEdit           ? d(lim.gain)
                                                                       : d(ch.crossovers[0].frequency);
        // The tolerance covers the step from float to double: 2.3 stored as a float is about 5e-8
        // away from the double 2.3.
        QVERIFY2(std::abs(value - stored) < 1e-5, qPrintable(QString::number(value)));
        // The edit tells what was stored.
        QCOMPARE(text(editId), shown);
        // Input without a number must not mark the block as changed, even though the edit's text
        // was rewritten.
        QCOMPARE(app->blockChanged(), static_cast<std::uint8_t>(marks ? 1 : 0));
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    void aTypedGainRoundsToTheStepAndReadsACommaAsThePoint_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("gain");
        QTest::newRow("2.5") << "2.5" << 2.5f;
        QTest::newRow("-0.7") << "-0.7" << -0.7f;
        QTest::newRow("1.24 rounds down") << "1.24" << 1.2f;
        QTest::newRow("1.26 rounds up") << "1.26" << 1.3f;
        QTest::newRow("1,5") << "1,5" << 1.5f;
        QTest::newRow("no digits keep the gain") << "dB" << 4.0f;
    }
    // The gain is first set to 4.0, which is not the start-up value. The row "dB" can then tell
    // "kept the old gain" from "fell back to 0".
    void aTypedGainRoundsToTheStepAndReadsACommaAsThePoint() {
        QFETCH(QString, typed);
        QFETCH(float, gain);
        driver->typeAndLeave(id::kFilters[1].gainEdit, QStringLiteral("4.0"));
        driver->typeAndLeave(id::kFilters[1].gainEdit, typed);
        QCOMPARE(record(7).filters[1].gain, gain);
        // The expected text comes from the page's own formatter for this edit, so the check
        // follows the number of decimals defined for the value.
        QCOMPARE(text(id::kFilters[1].gainEdit),
                 CBindingPage::ValueText(*page->findValue(id::kFilters[1].gainEdit), gain));
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // ---- sliders ---------------------------------------------------------------------------------

    void aGainDragWritesBothChannelsAndMarksOnRelease() {
        // Entering multi-channel mode clears the selection, so "Ch 7" is no longer part of it. Its
        // record 7 serves as the untouched channel at the end.
        assignMultiple(IPrompt::Answer::Ok);
        checkChannel(2); // record 4
        checkChannel(5); // record 3
        // The filter starts switched off and would not show in the curve, which is checked during
        // the drag. The click also marks the block, hence the ClearChanged() after it.
        driver->click(id::kFilters[2].enabled);
        app->ClearChanged();
        const int gainId = id::kFilters[2].gain;
        CBitmapSlider* s = driver->slider(gainId);
        const int calls = curves.outputCalls;
        // The mouse button stays down after this call, so the checks that follow see the state in
        // the middle of the drag.
        driver->dragTo(gainId, s->PositionToPixel(-90));
        // The position is read back instead of assumed, because pixels and positions need not
        // match exactly. A position of -90 would mean a gain of 9.0 dB.
        const int during = pos(gainId);
        QVERIFY(during < -30);
        // During the drag the records already hold the new gain, but the block is not marked as
        // changed until the button is released.
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        for (int r : {4, 3})
            QCOMPARE(record(r).filters[2].gain, static_cast<float>(-during) / 10.0f);
        QVERIFY(curves.outputCalls > calls);
        QVERIFY(std::abs(curves.peak() - (-during) / 10.0) < 0.5);
        // The drag moves on before the release, so the final value differs from the one checked
        // above and must come from the release position.
        driver->moveTo(gainId, s->PositionToPixel(-120));
        driver->releaseAt(gainId, s->PositionToPixel(-120));
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(text(id::kFilters[2].gainEdit), QString::number(-pos(gainId) / 10.0, 'f', 1));
        for (int r : {4, 3})
            QCOMPARE(record(r).filters[2].gain, static_cast<float>(-pos(gainId)) / 10.0f);
        QCOMPARE(record(7).filters[2].gain, 0.0f); // not checked
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // The volume slider runs in the same direction as its value, unlike the gain sliders: position
    // 100 stands for 10.0 dB. It also stores while moving and marks on release.
    void volumeDragMarksOnlyAtTheEnd() {
        CBitmapSlider* s = driver->slider(id::Volume);
        driver->dragTo(id::Volume, s->PositionToPixel(100));
        QVERIFY(pos(id::Volume) > 50);
        QCOMPARE(record(7).volume, static_cast<float>(pos(id::Volume)) / 10.0f);
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        driver->releaseAt(id::Volume, s->PositionToPixel(100));
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // ---- the limiter's coupling ------------------------------------------------------------

    void limiterLevelsStayInOrder_data() {
        // The rule is that the deactivate level is not above the activate level; both are in
        // tenths of a dB and start at -210 and -70. Lowering activate to -250 passes -210, so
        // deactivate follows to -250. Typing -3 for deactivate would be -30, above -70, and is set
        // to -70.
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("activate");
        QTest::addColumn<int>("deactivate");
        QTest::newRow("activate -10 leaves deactivate") << id::ActivateLevelEdit << "-10" << -100 << -210;
        QTest::newRow("activate -25 pulls deactivate") << id::ActivateLevelEdit << "-25" << -250 << -250;
        QTest::newRow("deactivate above activate snaps back")
            << id::DeactivateLevelEdit << "-3" << -70 << -70;
        QTest::newRow("deactivate below is kept") << id::DeactivateLevelEdit << "-30" << -70 << -300;
    }
    void limiterLevelsStayInOrder() {
        QFETCH(int, editId);
        QFETCH(QString, typed);
        QFETCH(int, activate);
        QFETCH(int, deactivate);
        assignMultiple(IPrompt::Answer::Ok);
        // "Ch 7" and "Ch 1" are records 7 and 2. Both must obey the rule, and record 0, which is
        // not ticked, keeps its -210.
        checkChannel(7); // record 7
        checkChannel(1); // record 2
        driver->typeAndLeave(editId, typed);
        for (int r : {7, 2}) {
            QCOMPARE(app->current().limiters[r].activateLevel, activate);
            QCOMPARE(app->current().limiters[r].deactivateLevel, deactivate);
        }
        // The level sliders run against the stored value: -250 is position 250.
        QCOMPARE(pos(id::ActivateLevel), -activate);
        QCOMPARE(pos(id::DeactivateLevel), -deactivate);
        QCOMPARE(text(id::DeactivateLevelEdit), QString::number(deactivate / 10.0, 'f', 1));
        QCOMPARE(text(id::ActivateLevelEdit), QString::number(activate / 10.0, 'f', 1));
        QCOMPARE(app->current().limiters[0].deactivateLevel, -210); // not checked
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // The limiter sliders behave differently from gain and volume: moving them changes the
    // read-out alone, and the record is written on release. The coupling with the other level is
    // applied at that moment too.
    void limiterSliderStoresOnReleaseAndPullsTheOtherLevel() {
        CBitmapSlider* s = driver->slider(id::ActivateLevel);
        driver->dragTo(id::ActivateLevel, s->PositionToPixel(300));
        QCOMPARE(app->current().limiters[7].activateLevel, -70); // moving only shows
        QCOMPARE(text(id::ActivateLevelEdit), QString::number(-pos(id::ActivateLevel) / 10.0, 'f', 1));
        driver->releaseAt(id::ActivateLevel, s->PositionToPixel(300));
        const int v = -pos(id::ActivateLevel);
        // Makes sure that the drag went below the stored deactivate level of -210. If it had
        // stopped above, the other level would not have to move and the next checks would prove
        // nothing.
        QVERIFY(v < -210);
        QCOMPARE(app->current().limiters[7].activateLevel, v);
        QCOMPARE(app->current().limiters[7].deactivateLevel, v);
        QCOMPARE(pos(id::DeactivateLevel), -v);
    }

    // ---- crossovers, phase, limiter switch ---------------------------------------------------

    void crossoverOrderRedesignsAndRedraws() {
        // The crossover is switched on and set to 1000 Hz first, so that it shapes the curve. Its
        // gain at the last curve point is then compared before and after the change of order.
        driver->click(id::kCrossovers[1].enabled);
        driver->typeAndLeave(id::kCrossovers[1].frequencyEdit, QStringLiteral("1000"));
        const BiquadCoefficients before = app->crossoverCoefficients(7, 1);
        const int calls = curves.outputCalls;
        const double steepBefore = curves.last.gainDb.back();
        // Entry 1 of the list is stored as order 4. The field holds the filter order and not the
        // list index.
        driver->choose(id::kCrossovers[1].order, 1);
        QCOMPARE(record(7).crossovers[1].order, std::uint8_t{4});
        QCOMPARE(record(7).crossovers[1].passMode, std::uint8_t{kLowPass});
        QVERIFY(curves.outputCalls > calls);
        // The same section, now run twice.
        QVERIFY(std::abs(curves.last.gainDb.back() - 2.0 * steepBefore) < 1e-9);
        // The higher order reuses the same coefficients and passes the signal through them twice,
        // which doubles the gain in dB: a point at -20 dB goes to -40 dB.
        QCOMPARE(app->crossoverCoefficients(7, 1), before);
        driver->choose(id::kCrossovers[1].filter, 0);
        QCOMPARE(record(7).crossovers[1].passMode, std::uint8_t{kHighPass});
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // A crossover is designed for 44.1 kHz and plays 12 % higher at 49.5 kHz: "plays at" says where,
    // and a frequency typed there stores the design frequency that plays nearest to it.
    void crossoverPlaysAtIsShownAndCanBeTyped() {
        // The factor is 49500 / 44100, about 1.1224. A stored 2500 plays at 2806. For a typed 2500
        // the nearest design frequency is 2227, which plays at 2499.7 and is shown as 2500.
        const id::CrossoverGroup& xo = id::kCrossovers[1];
        driver->typeAndLeave(xo.frequencyEdit, QStringLiteral("2500"));
        QCOMPARE(text(xo.playedEdit), QStringLiteral("2806"));
        driver->typeAndReturn(xo.playedEdit, QStringLiteral("2500"));
        QCOMPARE(record(7).crossovers[1].frequency, std::uint16_t{2227});
        QCOMPARE(text(xo.frequencyEdit), QStringLiteral("2227"));
        QCOMPARE(text(xo.playedEdit), QStringLiteral("2500"));
        QCOMPARE(pos(xo.frequency), driver->slider(xo.frequency)->PositionOf(2227));
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
        // Past the top it is held at the top of what a crossover can play.
        driver->typeAndLeave(xo.playedEdit, QStringLiteral("30000"));
        // The limit applies to the stored frequency. It is held at 20000, so the read-out shows
        // 20000 * 49500 / 44100 = 22449 and not the typed 30000.
        QCOMPARE(record(7).crossovers[1].frequency, std::uint16_t{20000});
        QCOMPARE(text(xo.playedEdit), QStringLiteral("22449"));
        // A drag of the stored frequency moves the read-out with it.
        driver->drag(xo.frequency, driver->slider(xo.frequency)->PositionOf(80));
        const double stored = record(7).crossovers[1].frequency;
        // Confirms that the drag moved the frequency far down from 20000 before the read-out is
        // compared with it.
        QVERIFY(stored < 200);
        QCOMPARE(text(xo.playedEdit), QString::number(std::lround(stored * 49500.0 / 44100.0)));
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // The matched-z and mixed equalisers of service mode are worked out for 44.1 kHz: the
    // frequency controls of a filter say where it plays; the bilinear one plays as stored.
    void serviceModeEqualisersSayWhereTheyPlay() {
        driver->typeAndLeave(id::kFilters[1].frequencyEdit, QStringLiteral("1000"));
        // Sends the control a tooltip request as hovering would and reads the text afterwards. The
        // event is handled before sendEvent returns, so the text belongs to the transform set just
        // before.
        const auto asked = [&](int controlId) {
            QWidget* w = driver->get<QWidget>(controlId);
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(w, &help);
            return w->toolTip();
        };
        // With the start-up transform there is no tooltip, because the stored frequency is also
        // the played one.
        QCOMPARE(asked(id::kFilters[1].frequencyEdit), QString());
        app->SetTransform(Transform::MatchedZ);
        // 1000 * 49500 / 44100 is 1122.4, shown without decimals; the 2000 typed further down
        // gives 2244.9 and so 2245.
        QCOMPARE(asked(id::kFilters[1].frequencyEdit), QStringLiteral("plays at 1122 Hz"));
        app->SetTransform(Transform::Mixed);
        QCOMPARE(asked(id::kFilters[1].frequency), QStringLiteral("plays at 1122 Hz"));
        driver->typeAndLeave(id::kFilters[1].frequencyEdit, QStringLiteral("2000"));
        QCOMPARE(asked(id::kFilters[1].frequencyEdit), QStringLiteral("plays at 2245 Hz"));
        app->SetTransform(Transform::Bilinear);
        // Going back to the bilinear transform must clear the text, or the control would keep
        // announcing the old frequency.
        QCOMPARE(asked(id::kFilters[1].frequency), QString());
    }

    // Covers the controls without a number. The limiter box starts unticked, so one click stores
    // enabled 0, and the list entries 0 and 2 are checked by the filter kind they store.
    void switchesReachTheSelection() {
        driver->click(id::InvertPhase);
        QCOMPARE(record(7).invertPhase, std::uint8_t{1});
        driver->click(id::LimiterDisabled);
        QCOMPARE(app->current().limiters[7].enabled, std::uint8_t{0});
        driver->choose(id::kFilters[5].type, 0);
        QCOMPARE(record(7).filters[5].kind, std::uint8_t{kLowShelf});
        driver->choose(id::kFilters[5].type, 2);
        QCOMPARE(record(7).filters[5].kind, std::uint8_t{kHighShelf});
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // ---- multi-channel mode ----------------------------------------------------------------------

    void cancellingTheMultiChannelQuestionChangesNothing() {
        // A channel other than the first is picked, so that the question has to name the picked
        // channel and the selection to be kept is not the start-up one.
        pickChannel(2);
        const std::uint8_t selection = app->selectedChannels();
        ScriptedPrompt prompt;
        prompt.answer(IPrompt::Answer::Cancel);
        driver->click(id::AssignMultiple);
        // The count is checked before the first message is read; QCOMPARE leaves the function on
        // failure, so the index below is valid.
        QCOMPARE(prompt.messages().size(), std::size_t{1});
        QCOMPARE(prompt.messages()[0].text,
                 QStringLiteral("Copy the settings of Ch 2 to each channel you tick?\r\n"
                                "The current channel settings will be lost!"));
        QCOMPARE(prompt.messages()[0].icon, IPrompt::Icon::Question);
        QCOMPARE(prompt.messages()[0].buttons, IPrompt::Buttons::AssignCancel);
        QVERIFY(!page->multiChannel());
        QCOMPARE(app->selectedChannels(), selection);
        // Cancelling must leave the page in single-channel mode: radio buttons visible, boxes
        // hidden.
        QVERIFY(button(id::kRows[EntryOfLabel(2)].radio)->isVisible());
        QVERIFY(button(id::kRows[0].check)->isHidden());
    }

    // An empty selection is a normal state right after entering multi-channel mode. The controls
    // still work, but there is no record to write to, so neither set nor block may change.
    void withNoChannelCheckedNothingChanges() {
        assignMultiple(IPrompt::Answer::Ok);
        QVERIFY(page->multiChannel());
        QCOMPARE(app->selectedChannels(), std::uint8_t{0});
        for (const id::ChannelRow& row : id::kRows) {
            QVERIFY(button(row.radio)->isHidden());
            QVERIFY(button(row.check)->isVisible() && !button(row.check)->GetCheck());
        }
        const ParameterSet before = app->current();
        // One action for each kind of control: slider, edit, filter switch, phase, limiter and the
        // button for all filters. Each has its own way to the records and must cope with an empty
        // selection by itself.
        driver->drag(id::kFilters[0].gain, -100);
        driver->typeAndLeave(id::VolumeEdit, QStringLiteral("5"));
        driver->click(id::kFilters[0].enabled);
        driver->click(id::InvertPhase);
        driver->typeAndLeave(id::AttackEdit, QStringLiteral("10"));
        driver->click(id::DisableAll);
        QVERIFY2(SameSet(before, app->current()), qPrintable(SetDifference(before, app->current())));
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // The edits go to "Ch 7" first and are still on the page when "Ch 8" is ticked, which is what
    // gets copied to record 1.
    void checkingAChannelCopiesThePageButNotTheLimiter() {
        driver->typeAndLeave(id::kFilters[6].gainEdit, QStringLiteral("4.5"));
        driver->typeAndLeave(id::VolumeEdit, QStringLiteral("3"));
        driver->click(id::InvertPhase);
        driver->choose(id::kCrossovers[0].order, 1);
        driver->typeAndLeave(id::AttackEdit, QStringLiteral("11"));
        assignMultiple(IPrompt::Answer::Ok);
        checkChannel(8); // record 1
        const OutputChannel& copy = record(1);
        QCOMPARE(copy.filters[6].gain, 4.5f);
        QCOMPARE(copy.volume, 3.0f);
        QCOMPARE(copy.invertPhase, std::uint8_t{1});
        QCOMPARE(copy.crossovers[0].order, std::uint8_t{4});
        // The page shows an attack of 11, but record 1 still has the start-up 50. Each channel
        // keeps its own limiter until one is edited with the channel ticked.
        QCOMPARE(app->current().limiters[1].attackTime, 50);
        // Edits now reach exactly the checked channel.
        driver->typeAndLeave(id::kFilters[0].frequencyEdit, QStringLiteral("80"));
        // Record 7 stays at 60 although the page was showing it before: the channel the values
        // came from does not belong to the selection unless its own box is ticked.
        for (int r = 0; r < kOutputCount; ++r)
            QCOMPARE(record(r).filters[0].frequency, std::uint16_t(r == 1 ? 80 : 60));
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // A design that fails its range test, copied to another channel by checking its box: the
    // copy's block words are those of the set, not what that channel's record held before.
    void unstableDesignCopiedByABoxGivesTheSetsOwnBlock_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("quality");
        QTest::newRow("18 dB high shelf at 440 Hz, Q 11.1") << "440"
                                                            << "11.1";
        QTest::newRow("18 dB high shelf at 7087 Hz, Q 19.6") << "7087"
                                                             << "19.6";
    }
    // Prepares record 1 with a design of its own, gives record 7 the design from the row, and
    // copies it by ticking "Ch 8". The block words of both have to match a block built from the
    // set.
    void unstableDesignCopiedByABoxGivesTheSetsOwnBlock() {
        QFETCH(QString, frequency);
        QFETCH(QString, quality);
        ScriptedPrompt warning; // the one-time design warning
        pickChannel(8);         // record 1 gets words of its own first
        // A gain of -7.5 leaves record 1 with words unlike the start-up ones. If the copy kept old
        // words, the comparison at the end would show them.
        driver->typeAndLeave(id::kFilters[2].gainEdit, QStringLiteral("-7.5"));
        pickChannel(7); // record 7
        driver->choose(id::kFilters[2].type,
                       driver->get<QComboBox>(id::kFilters[2].type)->findText(QStringLiteral("High Shelf")));
        driver->typeAndLeave(id::kFilters[2].frequencyEdit, frequency);
        driver->typeAndLeave(id::kFilters[2].qualityEdit, quality);
        driver->typeAndLeave(id::kFilters[2].gainEdit, QStringLiteral("18"));
        assignMultiple(IPrompt::Answer::Ok);
        checkChannel(8);
        // These checks prove that the copy took place. Without them the block comparison could
        // pass on a record that had not been changed at all.
        QCOMPARE(record(1).filters[2].kind, std::uint8_t{kHighShelf});
        QCOMPARE(record(1).filters[2].gain, 18.0f);
        QCOMPARE(record(1).filters[2].frequency, record(7).filters[2].frequency);
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // ---- buttons ---------------------------------------------------------------------------------

    void disableAllTwiceLeavesEveryFilterOn() {
        // One filter is switched on beforehand and the others are off. The first click switches
        // off whatever is on; the second switches on all eight, since the button does not remember
        // which ones were on before.
        driver->click(id::kFilters[1].enabled);
        driver->click(id::DisableAll);
        QCOMPARE(button(id::DisableAll)->text(), QStringLiteral("Enable All Filters"));
        for (int f = 0; f < kFiltersPerOutput; ++f)
            QCOMPARE(record(7).filters[f].bypass, std::uint8_t{1});
        driver->click(id::DisableAll);
        QCOMPARE(button(id::DisableAll)->text(), QStringLiteral("Disable All Filters"));
        for (int f = 0; f < kFiltersPerOutput; ++f) {
            QCOMPARE(record(7).filters[f].bypass, std::uint8_t{0});
            QVERIFY(driver->get<QAbstractButton>(id::kFilters[f].enabled)->isChecked());
        }
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    void resetIsRefusedInLiveModeAndNeedsTheOk() {
        // A gain of 5 makes the channel differ from its start-up values, so a reset that went
        // through by mistake would change the set.
        driver->typeAndLeave(id::kFilters[0].gainEdit, QStringLiteral("5"));
        const ParameterSet before = app->current();
        {
            // Live mode is checked before the question is asked: the single message is the
            // refusal, with an Ok button only. The mode is switched off again for the second half.
            app->SetLiveMode(true);
            ScriptedPrompt prompt;
            driver->click(id::ResetChannel);
            QCOMPARE(prompt.messages().size(), std::size_t{1});
            QCOMPARE(prompt.messages()[0].text, QStringLiteral("Please turn off Live Mode"));
            QCOMPARE(prompt.messages()[0].buttons, IPrompt::Buttons::Ok);
            app->SetLiveMode(false);
        }
        {
            // A new prompt starts with an empty message list, so index 0 is the reset question and
            // not the refusal above.
            ScriptedPrompt prompt;
            prompt.answer(IPrompt::Answer::Cancel);
            driver->click(id::ResetChannel);
            QCOMPARE(prompt.messages()[0].icon, IPrompt::Icon::Question);
            QCOMPARE(prompt.messages()[0].buttons, IPrompt::Buttons::ResetCancel);
            QCOMPARE(
                prompt.messages()[0].text,
                QStringLiteral("Reset all settings of Ch 7?\r\nThe current channel settings will be lost!"));
        }
        // One comparison covers both halves, the refusal and the cancelled question.
        QVERIFY(SameSet(before, app->current()));
    }

    void resetGivesTheChannelItsStartUpValues() {
        // Record 7 is given values that differ from the defaults in filters, crossover, volume,
        // phase and limiter, so the reset has something to undo in each group.
        ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[7] = EditedSet(0).outputs[7]; });
        ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.limiters[7] = EditedSet(0).limiters[7]; });
        ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[7].mute = 1; });
        app->RebuildBlockFromSet(); // as every caller of the page does
        page->RefreshFromSet();
        {
            ScriptedPrompt prompt;
            prompt.answer(IPrompt::Answer::Ok);
            driver->click(id::ResetChannel);
        }
        // Starts from the record after the reset and writes the defaults over it. Fields that the
        // defaults do not write are therefore equal by construction; the mute is the exception and
        // is set by hand below.
        OutputChannel expected = record(7);
        LimiterParams expectedLimiter{};
        WriteOutputChannelDefaults(expected, expectedLimiter);
        expected.mute = 1; // the view's mute box is not the page's
        QVERIFY(std::memcmp(&expected, &record(7), sizeof expected) == 0);
        QVERIFY(std::memcmp(&expectedLimiter, &app->current().limiters[7], sizeof expectedLimiter) == 0);
        QCOMPARE(text(id::kFilters[7].frequencyEdit), QStringLiteral("16000"));
        QCOMPARE(text(id::DeactivateLevelEdit), QStringLiteral("-21.0"));
        QVERIFY(!driver->get<QAbstractButton>(id::kCrossovers[1].enabled)->isChecked());
        QVERIFY2(blockDifferences().isEmpty(), qPrintable(blockDifferences()));
    }

    // ---- routing labels and the curve ----------------------------------------------------------

    void routingLabelsNameEachChannelsSource() {
        // Called through the interface, as other parts of the program would do it. The index is
        // the record: 7 belongs to the first row, "Ch 7", and 2 to the row of "Ch 1".
        IRoutingLabels& labels = *page;
        labels.SetRoutingLabel(7, QStringLiteral("Subwoofer"));
        labels.SetRoutingLabel(2, QStringLiteral("LeftTotal"));
        QCOMPARE(driver->get<QLabel>(id::kRows[0].source)->text(), QStringLiteral("Subwoofer"));
        QCOMPARE(driver->get<QLabel>(id::kRows[EntryOfLabel(1)].source)->text(), QStringLiteral("LeftTotal"));
    }

    void theCurveFollowsThePickedChannel() {
        // One boosted filter in record 4 makes the two channels easy to tell apart: "Ch 1" must
        // give a flat curve and "Ch 2" a peak close to 9 dB.
        ChangeCurrentSet(*app, [](ParameterSet& s) {
            OutputChannel& ch = s.outputs[4]; // "Ch 2"
            ch.filters[1].gain = 9.0f;
            ch.filters[1].bypass = 0;
        });
        app->RebuildBlockFromSet(); // as every caller of the page does
        page->RefreshFromSet();
        pickChannel(1);
        QCOMPARE(app->lastRecord(), 2);
        QVERIFY(std::abs(curves.peak()) < 0.01);
        pickChannel(2);
        QCOMPARE(app->lastRecord(), 4);
        QVERIFY(std::abs(curves.peak() - 9.0) < 0.3);
    }
};

int controlIdOf(const CTabDialog* page, const QWidget* w) {
    for (const auto& [controlId, widget] : page->controls().all())
        if (widget == w)
            return controlId;
    return 0;
}

// The page in the program: files, the plot window and the layout.
class OutputEQProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Takes the route of a user's file: an edited set is written to disk and opened in a complete
    // main window. This shows that loading also rebuilds the output part of the block and that the
    // page's display does not alter the loaded values.
    void openingAFileReachesTheOutputSideOfTheBlock() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ParameterSet sets[kSetCount];
        const auto startup = StartupSets(0);
        std::copy(startup.begin(), startup.end(), sets);
        sets[0] = EditedSet(0);
        const std::string path = dir.filePath(QStringLiteral("tuned.eqs")).toStdString();
        QVERIFY(WriteSettingsFile(path, sets).ok());

        CSonalisApp app;
        CMainFrame frame(app, ProgramPages());
        QVERIFY(frame.view()->OpenSettingsFile(QString::fromStdString(path)));
        // Built from the loaded set and not taken from the program, so a block that was not
        // refreshed after loading is noticed.
        const TargetBlock expected = BuildTargetBlock(app.current(), app.generator());
        QVERIFY2(OutputDifferences(expected, app.block()).isEmpty(),
                 qPrintable(OutputDifferences(expected, app.block())));
        QVERIFY2(SameSet(sets[0], app.current()), qPrintable(SetDifference(sets[0], app.current())));
    }

    void theOutputTabOfThePlotShowsThePagesChannel() {
        CSonalisApp app;
        CMainFrame frame(app, ProgramPages());
        // The number is the tab's position in the program; the cast gives null if another page is
        // there.
        auto* page = qobject_cast<COutputEQ*>(frame.view()->page(2));
        QVERIFY(page != nullptr);
        // A cut is used instead of a boost, so the check below looks for the lowest point of the
        // curve, which must lie near -8 dB.
        ChangeCurrentSet(app,
                         [&](sonalis::ParameterSet& s) { s.outputs[5].filters[0].gain = -8.0f; }); // "Ch 6"
        ChangeCurrentSet(app, [&](sonalis::ParameterSet& s) { s.outputs[5].filters[0].bypass = 0; });
        app.RebuildBlockFromSet(); // as every caller of the page does
        page->RefreshFromSet();
        QTest::mouseClick(page->control<CxSkinButton>(id::kRows[EntryOfLabel(6)].radio), Qt::LeftButton);
        // Another page's curve, then back to the output tab.
        frame.view()->tabControl()->ShowPage(0);
        frame.view()->OnTabClicked();
        // The recorder is connected after leaving the output tab, so the calls it counts come from
        // the return to that tab.
        CurveRecorder curves;
        app.SetCurveSink(&curves);
        frame.view()->tabControl()->ShowPage(2);
        frame.view()->OnTabClicked();
        QVERIFY(curves.outputCalls > 0);
        QVERIFY(std::abs(*std::min_element(curves.last.gainDb.begin(), curves.last.gainDb.end()) + 8.0) <
                0.3);
        // The recorder is destroyed before the frame and the app, being declared last. Without
        // this line the app would still point to it while the window is taken down.
        app.SetCurveSink(&frame.view()->plotWindow()->curveSink());
    }

    void layoutFitsTheMainWindowWithoutOverlapsOrClippedTexts() {
        CSonalisApp app;
        CMainFrame frame(app, ProgramPages());
        // The layout is measured on the page as the program shows it in its main window, because
        // that window sets the space the page has.
        auto* shown = qobject_cast<COutputEQ*>(ShowProgramTab(frame, 2));
        QVERIFY(shown != nullptr);
        // The longest source names fit their labels.
        for (int r = 0; r < kOutputCount; ++r)
            shown->SetRoutingLabel(r, QStringLiteral("FrontRightCenter"));
        // The delay group and the multi-channel boxes are hidden and left out.
        const QStringList problems = PageLayoutProblems(*shown, frame);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // The widest read-outs fit their edits, each under its slider.
        for (const id::FilterColumn& c : id::kFilters) {
            // The texts are the longest each edit has to show: five digits for the frequency, and
            // sign, two digits and a decimal for the gain.
            QCOMPARE(
                ReadOutProblems(*shown,
                                {{c.frequencyEdit, "20000"}, {c.gainEdit, "-18.0"}, {c.qualityEdit, "20.0"}}),
                QStringList());
            for (const auto& [sliderId, editId] :
                 {std::pair{c.frequency, c.frequencyEdit}, std::pair{c.gain, c.gainEdit},
                  std::pair{c.quality, c.qualityEdit}}) {
                QWidget* e = shown->control(editId);
                QWidget* s = shown->control(sliderId);
                // QRect::bottom() is the last row inside the slider, so an edit that follows
                // directly below passes. The centres may differ by up to 3 pixels.
                QVERIFY(e->y() >= s->geometry().bottom());
                QVERIFY(std::abs(e->geometry().center().x() - s->geometry().center().x()) <= 3);
            }
        }
        QCOMPARE(ReadOutProblems(*shown, {{id::LimiterGainEdit, "-20.0"},
                                          {id::DeactivateLevelEdit, "-40.0"},
                                          {id::VolumeEdit, "-6.0"},
                                          {id::kCrossovers[0].frequencyEdit, "20000"},
                                          {id::AttackEdit, "200"}}),
                 QStringList());
        // The channel rows run "Ch 1" to "Ch 8" from the top.
        for (int label = 2; label <= kOutputCount; ++label)
            QVERIFY(shown->control(id::kRows[EntryOfLabel(label - 1)].radio)->y() <
                    shown->control(id::kRows[EntryOfLabel(label)].radio)->y());
    }
};

namespace {

// A filter file as a measurement program writes it, with a switched-off filter and a "None" line.
constexpr const char* kMeasured = "Filter Settings file\r\n"
                                  "\r\n"
                                  "Equaliser: Generic\r\n"
                                  "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -3.5 dB  Q  4.00\r\n"
                                  "Filter  2: ON  LS       Fc  120 Hz  Gain   2.0 dB  Q  0.71\r\n"
                                  "Filter  3: OFF PK       Fc 1000 Hz  Gain   1.0 dB  Q  2.00\r\n"
                                  "Filter  4: ON  HSC      Fc 8000 Hz  Gain  -2.0 dB  Q  0.71\r\n"
                                  "Filter  5: ON  None\r\n"
                                  "Filter: ON PK Fc 2500 Hz Gain -1.5 dB Q 3.2\r\n";

// `count` peaking filters, filter n at n * 100 Hz with n dB.
std::string PeakLines(int count) {
    std::string text = "Equaliser: Generic\n";
    for (int n = 1; n <= count; ++n)
        text += "Filter " + std::to_string(n) + ": ON PK Fc " + std::to_string(n * 100) + " Hz Gain " +
                std::to_string(n) + " dB Q 1.0\n";
    return text;
}

// The curve the plot should show for a record: the designed words of the set's own block.
ResponseCurve RecordCurve(const ParameterSet& set, sonalis::CSonalisApp& app, int record) {
    // The block is built from the set passed in and not read from the app, so the expected curve
    // does not depend on what the page left there.
    const TargetBlock block = BuildTargetBlock(set, app.generator());
    const ChannelSections sections =
        ActiveOutputSections(set.outputs[record], block.outputs[record].filterCoefficients,
                             block.outputs[record].crossoverCoefficients);
    ResponseCurve curve;
    ComputeResponse(sections.span(), curve);
    return curve;
}

// The largest distance in dB at a single curve point. Two curves that agree except at one
// frequency still count as different.
double LargestDifference(const ResponseCurve& a, const ResponseCurve& b) {
    double largest = 0;
    for (std::size_t k = 0; k < kCurvePoints; ++k)
        largest = std::max(largest, std::abs(a.gainDb[k] - b.gainDb[k]));
    return largest;
}

} // namespace

// "Import Filters..." and "Export Filters...": filter files of measurement programs
// through the page's file dialogs, into and out of the selected channels.
class OutputEQFilterFileTest : public QObject, HostedOutputEQ {
    Q_OBJECT

private:
    // Made anew for each test and removed with its files when the pointer is reset.
    std::unique_ptr<QTemporaryDir> dir;

    // Writes the bytes as given. The file is not opened in text mode, so "\r\n" and "\n" reach the
    // importer unchanged on every platform.
    QString file(const char* name, const std::string& text) const {
        const QString path = dir->filePath(QString::fromLatin1(name));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    // Clicks "Import Filters..." with the file chooser answered by `path`, then the scripted answers.
    void import(ScriptedPrompt& prompt, const QString& path) {
        // The path has to be queued before the click, because the chooser is answered while the
        // click is being handled. An empty path stands for a cancelled chooser.
        prompt.path(path);
        driver->click(id::ImportFilters);
    }
    void pickChannel(int label) { driver->click(id::kRows[EntryOfLabel(label)].radio); }
    // The set as it would be with `filters` in the channels with these labels, and nothing else changed.
    ParameterSet withFilters(const ParameterSet& before, std::initializer_list<int> labels,
                             const FilterParams (&filters)[kFiltersPerOutput]) const {
        // Works on a copy and leaves the caller's set alone. The mask has one bit per record, so
        // label 3 sets bit channelToRecord[2]. Comparing the whole set afterwards also shows that
        // other channels were not touched.
        ParameterSet expected = before;
        std::uint8_t mask = 0;
        for (int label : labels)
            mask = static_cast<std::uint8_t>(mask | (1u << channelToRecord[label - 1]));
        ApplyOutputFilters(expected, mask, filters);
        return expected;
    }
    // The set before an operation, with the block's mark cleared (picking channels marks it).
    ParameterSet settled() {
        app->ClearChanged();
        return app->current();
    }
    // Expects that settled() was called before the operation; otherwise the mark left by picking a
    // channel would fail the last check. The QVERIFY macros return from this helper only, so a
    // caller continues after a failure here.
    void expectUnchanged(const ParameterSet& before) {
        QVERIFY2(SameSet(before, app->current()), qPrintable(SetDifference(before, app->current())));
        QVERIFY2(driver->blockDifferences().isEmpty(), qPrintable(driver->blockDifferences()));
        QCOMPARE(int{app->blockChanged()}, 0);
    }

private slots:
    void init() {
        startPage();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() {
        // The page goes first, while the folder with its files still exists.
        stopPage();
        dir.reset();
    }

    // The two buttons have ids of their own: none of the template's other controls uses them.
    void theButtonsIdsAreTheirOwn() {
        for (int buttonId : {id::ImportFilters, id::ExportFilters}) {
            const auto& controls = OutputEQLayout().controls;
            // Exactly one match. Two controls with the same id could not be told apart when looked
            // up by id.
            QCOMPARE(std::count_if(controls.begin(), controls.end(),
                                   [&](const ControlSpec& c) { return c.id == buttonId; }),
                     std::ptrdiff_t{1});
        }
        QCOMPARE(button(id::ImportFilters)->text(), QStringLiteral("Import Filters..."));
        QCOMPARE(button(id::ExportFilters)->text(), QStringLiteral("Export Filters..."));
    }

    void importIntoOneChannelShowsStoresAndDrawsIt() {
        pickChannel(3);
        // Label 3 is element 2 of the table, because labels start at 1 and the table at 0.
        const int record = channelToRecord[2];
        const ParameterSet before = settled();
        // The parser is called directly to get the reference. What is tested here is the way from
        // the parsed filters to the record, the block, the page and the curve.
        const FilterImportResult expected = ImportFilterText(kMeasured);
        QVERIFY(expected.ok);
        const int drawn = curves.outputCalls;
        ScriptedPrompt prompt;
        import(prompt, file("measured.txt", kMeasured));

        QCOMPARE(prompt.requests().front().kind, ScriptedPrompt::Kind::OpenFile);
        QCOMPARE(prompt.requests().front().dialog.filter,
                 QStringLiteral("Filter text files (*.txt)|*.txt|All files (*.*)|*.*||"));
        QVERIFY(prompt.messages().empty()); // no warnings: the file is within every range
        const ParameterSet after = withFilters(before, {3}, expected.filters);
        QVERIFY2(SameSet(after, app->current()), qPrintable(SetDifference(after, app->current())));
        const FilterParams& first = app->current().outputs[record].filters[0];
        QCOMPARE(first.kind, std::uint8_t{kPeak});
        QCOMPARE(first.frequency, std::uint16_t{63});
        QCOMPARE(first.gain, -3.5f);
        QCOMPARE(first.quality, 4.0f);
        // The four numbered filters fill places 0 to 3. The "None" line takes no place, so the
        // last line, which has no number, lands at index 4 and not 5.
        QCOMPARE(app->current().outputs[record].filters[4].frequency, std::uint16_t{2500}); // "None" skipped
        QVERIFY2(driver->blockDifferences().isEmpty(), qPrintable(driver->blockDifferences()));
        QCOMPARE(int{app->blockChanged()}, 1);

        // The page shows the new filters.
        QCOMPARE(driver->text(id::kFilters[0].frequencyEdit), QStringLiteral("63"));
        QCOMPARE(driver->text(id::kFilters[0].gainEdit), QStringLiteral("-3.5"));
        QCOMPARE(driver->text(id::kFilters[0].qualityEdit), QStringLiteral("4.0"));
        QVERIFY(driver->get<QAbstractButton>(id::kFilters[0].enabled)->isChecked());
        QCOMPARE(driver->get<QComboBox>(id::kFilters[1].type)->currentText(), QStringLiteral("Low Shelf"));
        QCOMPARE(driver->get<QComboBox>(id::kFilters[3].type)->currentText(), QStringLiteral("High Shelf"));
        // The curve at once, as the designed words give it.
        QVERIFY(curves.outputCalls > drawn);
        QCOMPARE(app->lastRecord(), record);
        // The recorded curve must agree with one calculated from the set's own block, at each
        // curve point.
        QVERIFY(LargestDifference(curves.last, RecordCurve(app->current(), *app, record)) < 1e-6);
        // Rules out that both curves are flat, in which case the comparison above would say
        // nothing about the import.
        QVERIFY(std::abs(curves.peak()) > 1.0);
    }

    // An "OFF" line is a switched-off filter that keeps its gain: shown, and kept through switching channels.
    void aSwitchedOffImportedFilterKeepsItsGain() {
        pickChannel(3);
        const int record = channelToRecord[2];
        ScriptedPrompt prompt;
        import(prompt, file("measured.txt", kMeasured));
        // A reference into the current set, read straight after the import and before the page
        // loads another channel.
        const FilterParams& off = app->current().outputs[record].filters[2];
        QCOMPARE(off.bypass, std::uint8_t{1});
        QCOMPARE(off.gain, 1.0f);
        QCOMPARE(off.frequency, std::uint16_t{1000});
        QVERIFY(!driver->get<QAbstractButton>(id::kFilters[2].enabled)->isChecked());
        QCOMPARE(driver->text(id::kFilters[2].gainEdit), QStringLiteral("1.0"));
        // Going to another channel and back makes the page load the record again. If the display
        // wrote a switched-off filter back as 0 dB, the gain would be lost here.
        pickChannel(1);
        pickChannel(3);
        QCOMPARE(app->current().outputs[record].filters[2].gain, 1.0f);
        QCOMPARE(driver->text(id::kFilters[2].gainEdit), QStringLiteral("1.0"));
        QVERIFY(!driver->get<QAbstractButton>(id::kFilters[2].enabled)->isChecked());
        QVERIFY(driver->blockDifferences().isEmpty());
    }

    void importIntoTheCheckedChannelsInMultiChannelMode() {
        {
            // This prompt has its own scope, so the question about several channels is finished
            // before the prompt for the import is set up.
            ScriptedPrompt prompt;
            prompt.answer(IPrompt::Answer::Ok);
            driver->click(id::AssignMultiple);
        }
        driver->click(id::kRows[EntryOfLabel(2)].check);
        driver->click(id::kRows[EntryOfLabel(5)].check);
        // Taken after the ticks, because ticking copies settings into the channels and marks the
        // block. What differs afterwards comes from the import.
        const ParameterSet before = settled();
        const std::string text = PeakLines(8);
        ScriptedPrompt prompt;
        import(prompt, file("eight.txt", text));
        const FilterImportResult expected = ImportFilterText(text);
        const ParameterSet after = withFilters(before, {2, 5}, expected.filters);
        QVERIFY2(SameSet(after, app->current()), qPrintable(SetDifference(after, app->current())));
        // Makes sure that the import had something to change; with identical sets the check above
        // would pass without an import.
        QVERIFY(!SameSet(before, after));
        QVERIFY2(driver->blockDifferences().isEmpty(), qPrintable(driver->blockDifferences()));
        QCOMPARE(driver->text(id::kFilters[7].gainEdit), QStringLiteral("8.0"));
        QCOMPARE(driver->text(id::kFilters[7].frequencyEdit), QStringLiteral("800"));
    }

    void withNoChannelCheckedNoFileIsAskedFor() {
        {
            ScriptedPrompt prompt;
            prompt.answer(IPrompt::Answer::Ok);
            driver->click(id::AssignMultiple);
        }
        const ParameterSet before = settled();
        ScriptedPrompt prompt;
        import(prompt, file("eight.txt", PeakLines(8)));
        // The scripted path is not used: the one request is a warning, and the file chooser does
        // not appear. The selection is therefore checked before a file is asked for.
        QCOMPARE(prompt.requests().size(), std::size_t{1});
        QCOMPARE(prompt.requests().front().kind, ScriptedPrompt::Kind::Message);
        QCOMPARE(prompt.requests().front().icon, IPrompt::Icon::Warning);
        expectUnchanged(before);
    }

    void aCancelledChooserChangesNothing() {
        const ParameterSet before = settled();
        ScriptedPrompt prompt;
        import(prompt, QString());
        QVERIFY(prompt.messages().empty());
        expectUnchanged(before);
    }

    void aFaultyFileChangesNothingAndNamesTheLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown type")
            << QStringLiteral("Equaliser: Generic\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n"
                              "Filter 2: ON LP Fc 100 Hz\n")
            << QStringLiteral("line 3");
        QTest::newRow("no frequency")
            << QStringLiteral("Filter 1: ON PK Gain 1 dB Q 1\n") << QStringLiteral("line 1");
        QTest::newRow("unreadable number")
            << QStringLiteral("\r\n\r\nFilter 1: ON PK Fc 1k Hz Gain x dB Q 1\r\n")
            << QStringLiteral("line 3");
        // A fault after the eighth filter stops the import too; no question about keeping eight.
        QTest::newRow("fault after eight")
            << QString::fromStdString(PeakLines(9) + "Filter 10: ON XY Fc 10 Hz\n")
            << QStringLiteral("line 11");
    }
    // One error message must name the line and contain the parser's own text, and the set, the
    // block and the change mark must stay as they were. An import is taken over completely or not
    // at all.
    void aFaultyFileChangesNothingAndNamesTheLine() {
        QFETCH(QString, text);
        QFETCH(QString, named);
        pickChannel(4);
        const ParameterSet before = settled();
        ScriptedPrompt prompt;
        import(prompt, file("faulty.txt", text.toStdString()));
        const auto messages = prompt.messages();
        QCOMPARE(messages.size(), std::size_t{1});
        QCOMPARE(messages[0].icon, IPrompt::Icon::Error);
        QVERIFY2(messages[0].text.contains(named), qPrintable(messages[0].text));
        QVERIFY2(messages[0].text.contains(
                     QString::fromStdString(ImportFilterText(text.toStdString(), true).error)),
                 qPrintable(messages[0].text));
        expectUnchanged(before);
    }

    void filesThatAreNoFilterFilesAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("missing.txt");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("FIFO") << QStringLiteral("fifo.txt"); // refused at once, never waited on
        QTest::newRow("larger than 1 MiB") << QStringLiteral("large.txt");
    }
    void filesThatAreNoFilterFilesAreRefused() {
        QFETCH(QString, name);
        // The folder, the FIFO and the large file are created for each row, although a row uses
        // one name at most; "missing.txt" is the one that is not created.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));
        // Opening a FIFO for reading normally blocks until somebody opens it for writing. An
        // importer that opened it like a plain file would hang here instead of failing.
        QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath(QStringLiteral("fifo.txt"))).constData(), 0600), 0);
        // The content begins with eight valid filters and is padded with blanks past the limit, so
        // the size is the one reason to refuse it.
        file("large.txt", PeakLines(8) + std::string(kFilterTextMaxBytes, ' '));
        const ParameterSet before = settled();
        ScriptedPrompt prompt;
        import(prompt, dir->filePath(name));
        const auto messages = prompt.messages();
        QCOMPARE(messages.size(), std::size_t{1});
        QCOMPARE(messages[0].icon, IPrompt::Icon::Error);
        expectUnchanged(before);
    }

    void warningsComeInOneMessageAfterTheImport() {
        // The two lines exceed a limit in four places: 25000 Hz becomes 20000, -25 dB becomes -18,
        // 10 Hz becomes 20 and a quality of 40 becomes 20. Values out of range are limited and
        // reported, and the import still goes through.
        pickChannel(6);
        const int record = channelToRecord[5];
        ScriptedPrompt prompt;
        import(prompt, file("limits.txt", "Filter 1: ON PK Fc 25000 Hz Gain -25 dB Q 1\n"
                                          "Filter 2: ON PK Fc 10 Hz Gain 3 dB Q 40\n"));
        const auto messages = prompt.messages();
        QCOMPARE(messages.size(), std::size_t{1});
        QCOMPARE(messages[0].icon, IPrompt::Icon::Warning);
        for (const char* part : {"line 1", "line 2", "20000", "-18.0", "20 Hz", "20.0"})
            QVERIFY2(messages[0].text.contains(QString::fromLatin1(part)), qPrintable(messages[0].text));
        QCOMPARE(app->current().outputs[record].filters[0].frequency, std::uint16_t{20000});
        QCOMPARE(app->current().outputs[record].filters[0].gain, -18.0f);
        QCOMPARE(app->current().outputs[record].filters[1].quality, 20.0f);
        QCOMPARE(driver->text(id::kFilters[0].gainEdit), QStringLiteral("-18.0"));
        QVERIFY(driver->blockDifferences().isEmpty());
    }

    // Half a million junk lines and one filter: the filter comes in, and the
    // one warning box lists the first warnings and counts the rest.
    void manyIgnoredLinesGiveOneBoundedWarning() {
        pickChannel(2);
        const int record = channelToRecord[1];
        std::string text;
        // 500000 lines of two bytes are 1000000 bytes, which together with the filter line stays
        // just below 1 MiB. A few more lines would run into the size limit and test something
        // else.
        for (int i = 0; i < 500000; ++i)
            text += "x\n";
        text += "Filter 1: ON PK Fc 125 Hz Gain 3 dB Q 1\n";
        ScriptedPrompt prompt;
        import(prompt, file("junk.txt", text));
        const auto messages = prompt.messages();
        QCOMPARE(messages.size(), std::size_t{1});
        QCOMPARE(messages[0].icon, IPrompt::Icon::Warning);
        const QStringList lines = messages[0].text.split(QStringLiteral("\r\n"));
        // One heading, the first 20 warnings and one line with the count of the rest: 500000 - 20
        // = 499980.
        QCOMPARE(lines.size(), qsizetype{1 + 20 + 1});
        QCOMPARE(lines[1], QStringLiteral("line 1: ignored (x)"));
        QCOMPARE(lines.back(), QStringLiteral("and 499980 more warnings"));
        QCOMPARE(app->current().outputs[record].filters[0].frequency, std::uint16_t{125});
        QVERIFY(driver->blockDifferences().isEmpty());
    }

    void moreThanEightFiltersAsksWhetherToKeepTheFirstEight_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    // Ten filters, of which eight fit. Cancel must leave everything as it was; Ok imports the
    // first eight and reports the rest in a second message.
    void moreThanEightFiltersAsksWhetherToKeepTheFirstEight() {
        QFETCH(bool, keep);
        pickChannel(8);
        const ParameterSet before = settled();
        const std::string text = PeakLines(10);
        ScriptedPrompt prompt;
        prompt.answer(keep ? IPrompt::Answer::Ok : IPrompt::Answer::Cancel);
        import(prompt, file("ten.txt", text));
        const auto messages = prompt.messages();
        QVERIFY(!messages.empty());
        QCOMPARE(messages[0].icon, IPrompt::Icon::Question);
        QCOMPARE(messages[0].buttons, IPrompt::Buttons::ImportCancel);
        QVERIFY2(messages[0].text.contains(QStringLiteral("line 10")), qPrintable(messages[0].text));
        if (!keep) {
            QCOMPARE(messages.size(), std::size_t{1});
            expectUnchanged(before);
            return;
        }
        // With true as second argument the parser keeps the first eight filters, which is what the
        // user agreed to.
        const FilterImportResult firstEight = ImportFilterText(text, true);
        const ParameterSet after = withFilters(before, {8}, firstEight.filters);
        QVERIFY2(SameSet(after, app->current()), qPrintable(SetDifference(after, app->current())));
        QCOMPARE(app->current().outputs[channelToRecord[7]].filters[7].frequency, std::uint16_t{800});
        // What was left out is told after the import.
        QCOMPARE(messages.size(), std::size_t{2});
        QCOMPARE(messages[1].icon, IPrompt::Icon::Warning);
        QVERIFY2(messages[1].text.contains(QStringLiteral("left out")), qPrintable(messages[1].text));
        QVERIFY(driver->blockDifferences().isEmpty());
    }

    void exportThenImportGivesTheSameEightFilters() {
        // Eight different filters in "Ch 1", within the page's ranges and steps.
        const int from = channelToRecord[0], to = channelToRecord[3];
        // Reaches the limits on purpose: 20 and 20000 Hz, -18 and 18 dB, quality 0.1 and 20. Gains
        // and qualities are whole tenths, so writing them as text and reading them back gives the
        // same floats, and the filters can be compared byte by byte.
        const FilterParams tuned[kFiltersPerOutput] = {
            {kPeak, 0, 31, -12.5f, 8.5f, 0, {}},      {kLowShelf, 0, 80, 4.0f, 0.7f, 0, {}},
            {kPeak, 0, 250, 1.5f, 2.0f, 1, {}},       {kHighShelf, 0, 6300, -3.2f, 0.5f, 0, {}},
            {kPeak, 0, 20000, 18.0f, 20.0f, 0, {}},   {kPeak, 0, 20, -18.0f, 0.1f, 1, {}},
            {kLowShelf, 0, 1234, -0.1f, 1.4f, 1, {}}, {kPeak, 0, 4567, 7.7f, 13.3f, 0, {}},
        };
        ChangeCurrentSet(*app, [&](ParameterSet& s) {
            std::copy(std::begin(tuned), std::end(tuned), s.outputs[from].filters);
        });
        app->RebuildBlockFromSet(); // as every caller of the page does
        page->RefreshFromSet();
        // The export takes its filters from the picked channel, here record channelToRecord[0],
        // the one that was just filled.
        pickChannel(1);
        const QString path = dir->filePath(QStringLiteral("exported.txt"));
        {
            ScriptedPrompt prompt;
            prompt.path(path);
            driver->click(id::ExportFilters);
            QCOMPARE(prompt.requests().front().kind, ScriptedPrompt::Kind::SaveFile);
            QVERIFY(prompt.requests().front().dialog.overwritePrompt);
            QVERIFY(prompt.messages().empty());
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Read without text mode, so the "\r\n" line ends are part of the comparison.
        QCOMPARE(written.readAll().toStdString(), ExportFilterText(tuned, "\r\n"));

        // Another channel receives the import. In "Ch 1" the filters are present already, and an
        // import that did nothing would look like success.
        pickChannel(4);
        const ParameterSet before = settled();
        ScriptedPrompt prompt;
        import(prompt, path);
        QVERIFY(prompt.messages().empty());
        QVERIFY(std::memcmp(app->current().outputs[to].filters, tuned, sizeof tuned) == 0);
        QVERIFY2(SameSet(withFilters(before, {4}, tuned), app->current()),
                 qPrintable(SetDifference(withFilters(before, {4}, tuned), app->current())));
        QVERIFY(driver->blockDifferences().isEmpty());
    }

    void aFailedExportIsReported() {
        ScriptedPrompt prompt;
        // The folder does not exist, so the file can't be created whatever rights the user has.
        prompt.path(dir->filePath(QStringLiteral("no such folder/filters.txt")));
        driver->click(id::ExportFilters);
        const auto messages = prompt.messages();
        QCOMPARE(messages.size(), std::size_t{1});
        QCOMPARE(messages[0].icon, IPrompt::Icon::Error);
        QVERIFY(!messages[0].text.isEmpty());
    }

    // In the whole program the import is one step: Edit > Undo gives the set back byte for byte.
    void anImportIsOneUndoStepInTheProgram() {
        // Declared before the frame and so destroyed after it: the question asked on closing still
        // finds a prompt to answer it.
        ScriptedPrompt prompt;
        CSonalisApp program;
        CMainFrame frame(program, ProgramPages());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.view()->tabControl()->ShowPage(2);
        auto* shown = qobject_cast<COutputEQ*>(frame.view()->page(2));
        QVERIFY(shown != nullptr);
        // A driver for the page inside the program's own window, used in place of the hosted page
        // that init() has set up.
        PageDriver d(program, shown);
        const ParameterSet before = program.current();
        // The history is counted per set, so the number is read for the set that the import will
        // change.
        const std::size_t steps = frame.view()->history().UndoCount(static_cast<int>(program.currentSet()));
        prompt.path(file("measured.txt", kMeasured));
        d.click(id::ImportFilters);
        const ParameterSet after = program.current();
        QVERIFY(!SameSet(before, after));
        // The import changes several filters with several fields each, yet adds a single step, so
        // one undo takes all of it back.
        QCOMPARE(frame.view()->history().UndoCount(static_cast<int>(program.currentSet())), steps + 1);
        QAction* undo = frame.action(CommandId::EditUndo);
        QCOMPARE(undo->text(), QStringLiteral("Undo Import Filters"));

        undo->trigger();
        d.deliver();
        QVERIFY2(SameSet(before, program.current()), qPrintable(SetDifference(before, program.current())));
        QVERIFY2(d.blockDifferences().isEmpty(), qPrintable(d.blockDifferences()));
        // The expected text is formatted from the saved set for the record the page shows, so the
        // page must have been refreshed and not just the model.
        QCOMPARE(d.text(id::kFilters[0].gainEdit),
                 EditNumber::Format(before.outputs[shown->shownRecord()].filters[0].gain, 1));
        frame.action(CommandId::EditRedo)->trigger();
        d.deliver();
        QVERIFY(SameSet(after, program.current()));
        // Redo brings back the first imported filter with its -3.5 dB. It also leaves the set
        // changed, which is why closing asks whether to save.
        QCOMPARE(d.text(id::kFilters[0].gainEdit), QStringLiteral("-3.5"));
        prompt.answer(IPrompt::Answer::No); // leave without saving
        frame.close();
    }
};

// Registers the three classes with the test runner. They are declared in a .cpp file and use
// Q_OBJECT, so the generated .moc file has to be included at the end, after their definitions.
SONALIS_QTEST(OutputEQPageTest)
SONALIS_QTEST(OutputEQProgramTest)
SONALIS_QTEST(OutputEQFilterFileTest)

#include "OutputEqTest.moc"
