// The "Channel Config" page driven through its real controls: routing combos,
// the surround switch, typing into the edits and leaving them, the arrows of
// the up-down controls, slider drags, check boxes. Every check looks at what
// the page left in the set, the block and the output EQ page's row labels.
#include "../../../support/ModelState.h"
#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/Encoding.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "controls/SkinButton.h"
#include "pages/output/AudioRouter.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/SpinButton.h"
#include "ui/TabCtrl.h"

#include "BlockDiff.h"
#include "HostedPage.h"
#include "PageLayout.h"
#include "QtTestCase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace sonalis;
namespace id = RouterId;

namespace {

// Stands in for the output EQ page's channel rows.
struct LabelRecorder : IRoutingLabels {
    // Indexed by record, not by the row's place on the page; the checks reach an entry through
    // kChannelMap.
    QString labels[kOutputCount];
    // Counted so that a test can demand exactly one label update for one choice.
    int calls = 0;
    // QVERIFY returns from the function when it fails, so an out-of-range record fails the test
    // and is neither stored nor counted.
    void SetRoutingLabel(int record, const QString& source) override {
        QVERIFY(record >= 0 && record < kOutputCount);
        labels[record] = source;
        ++calls;
    }
};

// The block fields this page answers for.
std::vector<block_diff::Range> RouterRanges() {
    // Each entry is a name, an offset and a byte length. The eight bytes from roomSize must take
    // in the surround mode too, so the two fields have to stay neighbours in TargetBlock. The long
    // span runs from turnOffDelaySamples up to and including the one byte of useRearForSurround,
    // so whatever lies between them is compared as well. A block field newly written by this page
    // needs a range here, or RouterDifferences() will not notice it.
    return {
        {"routing codes", offsetof(TargetBlock, routingCodes), sizeof(TargetBlock::routingCodes)},
        {"room size, surround mode", offsetof(TargetBlock, roomSize), 8},
        {"turn-off mode", offsetof(TargetBlock, turnOffDelayMode), 1},
        {"turn-off delay, delays, decoder gains, rear flag", offsetof(TargetBlock, turnOffDelaySamples),
         offsetof(TargetBlock, useRearForSurround) + 1 - offsetof(TargetBlock, turnOffDelaySamples)},
        {"channels 7/8", offsetof(TargetBlock, channels78Off), 1},
    };
}

// Builds a fresh block from the current set and compares it with the live one, within
// RouterRanges() only. An empty string means that the page's single updates left the block just as
// a full rebuild would. The live block is read under its lock.
QString RouterDifferences(CSonalisApp& app) {
    const TargetBlock expected = BuildTargetBlock(app.current(), app.generator());
    auto lock = app.LockBlock();
    return QString::fromStdString(block_diff::Differences(&expected, &app.block(), RouterRanges()));
}

// Compares two sets byte by byte over their whole size; an empty string means they are equal.
QString SetDifferences(const ParameterSet& expected, const ParameterSet& actual) {
    return QString::fromStdString(
        block_diff::Differences(&expected, &actual, {{"set", 0, sizeof(ParameterSet)}}));
}

// The fields of a set this page writes, the others zero.
ParameterSet RouterFields(const ParameterSet& from) {
    // Starting from zero makes the fields not copied here equal in both operands, so
    // SetDifferences() on two results reports the page's fields alone. A field added to the page
    // must be copied here too.
    ParameterSet s{};
    std::memcpy(s.routing, from.routing, sizeof s.routing);
    s.surroundOff = from.surroundOff;
    s.roomSize = from.roomSize;
    s.surroundMode = from.surroundMode;
    s.turnOffDelayMode = from.turnOffDelayMode;
    s.turnOffDelay = from.turnOffDelay;
    std::memcpy(s.surroundDelay1, from.surroundDelay1, sizeof s.surroundDelay1);
    s.surroundDelay2 = from.surroundDelay2;
    std::memcpy(s.decoderGains, from.decoderGains, sizeof s.decoderGains);
    s.useRearForSurround = from.useRearForSurround;
    s.channels78Off = from.channels78Off;
    return s;
}

// A valid set unlike the start-up one in every field of the page.
ParameterSet EditedSet(int variant) {
    // Starting from a start-up set keeps the fields that belong to other pages valid. Callers pass
    // variants 0 to 4.
    ParameterSet s = StartupSets(0)[variant % kSetCount];
    // Gives neighbouring records different sources: with variant 2, record 0 gets source 2 and
    // record 1 gets source 7.
    for (int r = 0; r < kOutputCount; ++r)
        s.routing[r] = static_cast<std::uint8_t>((r * 5 + variant) % id::kSourceCount);
    // Even variants have surround off and odd ones have it on, so the variants cover both the
    // remapped and the plain routing codes.
    s.surroundOff = variant % 2 == 0 ? 1 : 0;
    s.surroundMode = static_cast<std::uint8_t>(variant % kSurroundModes);
    // Steps through the rooms in a different order from the modes: variants 0 to 4 give rooms 0,
    // 3, 1, 4 and 2, while the modes run 0, 1, 2, 0, 1.
    s.roomSize = static_cast<std::uint8_t>((variant * 3) % kRoomSizes);
    // Tenths that have no exact binary form, the ends of the range and minus infinity.
    const std::int16_t gains[] = {-23,  -7,  -299, 0,  -1,   kDecoderGainMinusInfinity,
                                  -133, -29, -151, -3, -250, -11};
    // The variant rotates the list of twelve, so each value moves to another mode and gain. With
    // variant 2, gain 3 of mode 0 takes entry 5, which is minus infinity; with variant 4 it takes
    // entry 7, which is -29, shown as -2.9.
    for (int m = 0; m < kSurroundModes; ++m)
        for (int g = 0; g < kDecoderGainsPerMode; ++g)
            s.decoderGains[m][g] = gains[(m * kDecoderGainsPerMode + g + variant) % 12];
    // The remainder keeps every delay within the 0 to 150 of the slider. Each mode and room gets
    // its own value, so a delay read from the wrong cell shows up: mode 1, room 3 with variant 1
    // is 37 + 33 + 1 = 71.
    for (int m = 0; m < kSurroundModes; ++m)
        for (int r = 0; r < kRoomSizes; ++r)
            s.surroundDelay1[m][r] = static_cast<std::uint16_t>((m * 37 + r * 11 + variant) % 151);
    // Delay 2 has no visible control, so a 0 in variant 1 shows whether the page leaves the stored
    // value alone instead of putting back the usual 1.
    s.surroundDelay2 = static_cast<std::uint16_t>(variant == 1 ? 0 : 1);
    // The rear flag and the channels 7/8 flag are set in opposite variants, so mixing up the two
    // check boxes cannot go unnoticed.
    s.useRearForSurround = static_cast<std::uint8_t>(variant % 2);
    s.channels78Off = static_cast<std::uint8_t>(1 - variant % 2);
    s.turnOffDelayMode = static_cast<std::uint8_t>(variant % 3);
    // Variant 3 takes the upper limit of 150; the others give 0, 17, 34 and 68.
    s.turnOffDelay = static_cast<std::uint16_t>(variant == 3 ? 150 : 17 * variant);
    return s;
}

// The code the amplifier receives for each source while surround is off.
constexpr std::uint32_t kCodeWhileOff[id::kSourceCount] = {0,  9,  10, 11, 9,  10, 11,
                                                           11, 11, 9,  10, 11, 12, 13};

} // namespace

// Runs the page alone on a fresh model for each test, with app, page and driver coming from
// HostedPage. The tests act through the driver and then compare three places: the set, the block
// and the recorded row labels. The last two tests build the whole main frame instead.
class RouterPageTest : public QObject, HostedPage<CAudioRouter> {
    Q_OBJECT

private:
    PageServices services;
    LabelRecorder labels;

    // Starts the page anew, replacing the one from init() when a test calls it again. With
    // coreDefaultsFirst false the model is left without its start-up sets; a null recorder gives a
    // page that has no row labels to update.
    void start(bool coreDefaultsFirst = true, IRoutingLabels* recorder = nullptr) {
        // Cleared by assignment, so the recorder keeps its address and the pointer handed on below
        // stays valid. It has to come before startPage(), or the labels sent during start-up would
        // be wiped.
        labels = LabelRecorder{};
        services.routingLabels = recorder;
        startPage(coreDefaultsFirst, services);
    }
    QString text(int editId) const { return driver->text(editId); }
    // Showing set `slot` as the program does: the block rebuilt from the set, then the page shows it.
    void showAsTheProgramDoes(int slot, bool refresh = false) {
        // The order matters: the set is selected before the block is rebuilt from it, and the
        // changed flag is cleared before the page shows anything. A flag found set afterwards was
        // therefore raised by the page itself.
        app->SelectSet(static_cast<std::uint32_t>(slot));
        app->RebuildBlockFromSet();
        app->ClearChanged();
        if (refresh)
            page->RefreshFromSet();
        else
            page->ShowSet(slot);
    }
    QComboBox* combo(int comboId) const { return driver->get<QComboBox>(comboId); }
    CSpinButtonCtrl* spin(int spinId) const { return driver->get<CSpinButtonCtrl>(spinId); }
    const ParameterSet& current() const { return app->current(); }
    // Clicks in the middle of the control's width, one pixel inside the top edge for up or the
    // bottom edge for down, so the hit is clear of the line between the two arrows.
    void clickArrow(int spinId, bool up) {
        CSpinButtonCtrl* s = spin(spinId);
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 2, up ? 1 : s->height() - 2));
        driver->deliver();
    }
    // The texts come in the order of id::kGains, which is the order of the expected lists in the
    // tests.
    QStringList gainTexts() const {
        QStringList out;
        for (const id::Gain& g : id::kGains)
            out << text(g.edit);
        return out;
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // what an earlier one stored.
    void init() { start(true, &labels); }
    // The driver works on the app, so it goes first.
    void cleanup() {
        driver.reset();
        app.reset();
    }

    // ---- start-up ------------------------------------------------------------------

    void startupOnABareModelStoresNothing() {
        // The start-up sets are the model's to install; the page only shows what it finds.
        start(false, &labels);
        // Untouched means all zero except for the record size, which the model itself fills in.
        for (int s = 0; s < kSetCount; ++s) {
            ParameterSet bare{};
            bare.recordSize = kParameterSetSize;
            QVERIFY2(std::memcmp(&bare, &app->sets()[s], sizeof bare) == 0,
                     qPrintable(QStringLiteral("slot %1").arg(s)));
        }
        // Showing the empty sets must not mark the block as changed either.
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
    }

    // Checks the sets first, then the block, then the controls, so a failure further down can be
    // traced to the page's display and not to the model.
    void startupShowsWhatTheCoreInstalls() {
        start(true, &labels);
        const auto startup = StartupSets(0);
        for (int s = 0; s < kSetCount; ++s) {
            // The page's own fields are compared first, which gives a narrower message than the
            // whole-set check that follows.
            QVERIFY2(SetDifferences(RouterFields(startup[s]), RouterFields(app->sets()[s])).isEmpty(),
                     qPrintable(QStringLiteral("slot %1: ").arg(s) +
                                SetDifferences(RouterFields(startup[s]), RouterFields(app->sets()[s]))));
            // The whole set: the pages not built here hold their start-up values already.
            QCOMPARE(SetDifferences(startup[s], app->sets()[s]), QString());
        }
        // The rest of the block is the other pages' (the whole program is checked below).
        QCOMPARE(RouterDifferences(*app), QString());

        // What the controls show is what the set holds.
        for (int k = 0; k < kOutputCount; ++k) {
            QCOMPARE(combo(id::kRoutes[k].combo)->count(), id::kSourceCount);
            // kDefaultRouting is indexed by the row on the page, while the routing in a set is
            // indexed by record. kChannelMap turns the first into the second, as the label check
            // below shows.
            QCOMPARE(combo(id::kRoutes[k].combo)->currentIndex(), int(kDefaultRouting[k]));
            QCOMPARE(labels.labels[kChannelMap[k]], QString::fromUtf8(id::kSources[kDefaultRouting[k]]));
        }
        QCOMPARE(combo(id::kRoutes[0].combo)->itemText(7), QStringLiteral("FrontLeftCenter"));
        // The button names what a click will do and the label names the present state, so the two
        // texts read as opposites.
        QCOMPARE(driver->get<CxSkinButton>(id::SurroundButton)->text(), QStringLiteral("Enable Surround"));
        QCOMPARE(driver->get<QLabel>(id::SurroundState)->text(), QStringLiteral("Surround is OFF"));
        QCOMPARE(text(id::ModeEdit), QStringLiteral("1"));
        QCOMPARE(text(id::RoomEdit), QStringLiteral("0"));
        QCOMPARE(spin(id::ModeSpin)->GetPos(), 1);
        QCOMPARE(spin(id::ModeSpin)->GetRangeMax(), 2);
        QCOMPARE(spin(id::RoomSpin)->GetRangeMax(), 4);
        // These are the gains of mode 1, the mode shown at start-up.
        QCOMPARE(gainTexts(), (QStringList{"-3.0", "-10.0", "-6.0", "-6.0"}));
        // A vertical slider: 0 dB at the top (position 0), -30 dB (minus infinity) at the bottom.
        QCOMPARE(driver->slider(id::kGains[0].slider)->GetPos(), 30);
        // The range is in tenths of a decibel counted downwards, so -3.0 dB stands at position 30
        // and the end at 300 is -30 dB.
        QCOMPARE(driver->slider(id::kGains[0].slider)->GetRangeMin(), 0);
        QCOMPARE(driver->slider(id::kGains[0].slider)->GetRangeMax(), 300);
        QCOMPARE(text(id::Delay1Edit), QStringLiteral("10"));
        QCOMPARE(driver->slider(id::Delay1)->GetRangeMax(), 150);
        QCOMPARE(text(id::TurnOffEdit), QStringLiteral("0"));
        QCOMPARE(combo(id::TurnOffMode)->currentText(), QStringLiteral("Auto"));
        QVERIFY(!driver->get<QCheckBox>(id::Channels78Off)->isChecked());
        // The controls for delay 2 exist but stay hidden, so the user has no way to change that
        // value here.
        for (int hidden : {id::Delay2, id::Delay2Edit})
            QVERIFY(!driver->get<QWidget>(hidden)->isVisible());
        QCOMPARE(page->surroundModeShown, 1);
        QCOMPARE(page->roomSizeShown, 0);
        // The page's own table writes minus infinity as -30.0, whereas the set holds the marker
        // kDecoderGainMinusInfinity.
        QCOMPARE(page->decoderGainTable[0][1], -30.0);
        // Mode 2 and room 4 are not on display, so this proves that the whole table is loaded and
        // not just the cell shown.
        QCOMPARE(page->delayTable[2][4], std::uint16_t{80});
    }

    // Without a recorder, a routing choice must still reach both the set and the block.
    void theRowLabelsAreOptional() {
        start(true, nullptr);
        driver->choose(id::kRoutes[2].combo, 5);
        QCOMPARE(current().routing[kChannelMap[2]], std::uint8_t{5});
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // ---- routing ---------------------------------------------------------------------

    void everySourceIsSentRemappedWhileSurroundIsOff_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("source");
        // Wraps the sources over the rows of the page, so the rows are covered without trying
        // every pair.
        for (int source = 0; source < id::kSourceCount; ++source)
            QTest::addRow("%s", id::kSources[source]) << source % kOutputCount << source;
    }
    // The set keeps the source exactly as chosen whether surround is on or off; only the code in
    // the block is remapped. The test chooses with surround off, then switches it on and off
    // again.
    void everySourceIsSentRemappedWhileSurroundIsOff() {
        QFETCH(int, entry);
        QFETCH(int, source);
        const int record = kChannelMap[entry];
        // Start-up slot 0 has surround off, which the remapped code expected below depends on.
        app->SelectSet(0);
        app->ClearChanged();
        // Labels were already sent at start-up, so the test counts from here.
        const int labelCalls = labels.calls;
        const std::uint8_t otherBefore = app->sets()[1].routing[record];
        driver->choose(id::kRoutes[entry].combo, source);
        QCOMPARE(int(app->sets()[0].routing[record]), source);
        QCOMPARE(app->sets()[1].routing[record], otherBefore); // the other sets keep theirs
        // With surround off, source 7 (FrontLeftCenter), for example, is sent as code 11.
        QCOMPARE(app->block().routingCodes[record], kCodeWhileOff[source]);
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        // The output EQ page's row shows the choice at once.
        QCOMPARE(labels.calls, labelCalls + 1);
        QCOMPARE(labels.labels[record], QString::fromUtf8(id::kSources[source]));

        driver->click(id::SurroundButton); // surround on: every source as it is
        QCOMPARE(int(current().surroundOff), 0);
        QCOMPARE(app->block().routingCodes[record], std::uint32_t(source));
        // The combo goes on showing the chosen source; the remapping is never visible to the user.
        QCOMPARE(combo(id::kRoutes[entry].combo)->currentIndex(), source);
        QCOMPARE(driver->get<CxSkinButton>(id::SurroundButton)->text(), QStringLiteral("Disable Surround"));
        QCOMPARE(driver->get<QLabel>(id::SurroundState)->text(), QStringLiteral("Surround is ON"));
        QCOMPARE(RouterDifferences(*app), QString());

        driver->click(id::SurroundButton); // and off again
        QCOMPARE(int(current().surroundOff), 1);
        // Several sources share one code (3, 6, 7, 8 and 11 are all sent as 11), so a source
        // cannot be recovered from the block. The code has to be worked out from the set each time
        // surround is switched.
        QCOMPARE(app->block().routingCodes[record], kCodeWhileOff[source]);
        QCOMPARE(driver->get<QLabel>(id::SurroundState)->text(), QStringLiteral("Surround is OFF"));
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // Slot 2 is brought up through RefreshFromSet(), then one choice is made; slot 0 must keep its
    // own routing for the same record.
    void routingChosenOnAnotherSlotStaysInThatSlot() {
        showAsTheProgramDoes(2, true);
        const std::uint8_t before = app->sets()[0].routing[2];
        driver->choose(id::kRoutes[6].combo, 4); // "Channel 1", record 2
        QCOMPARE(app->sets()[2].routing[2], std::uint8_t{4});
        QCOMPARE(app->sets()[0].routing[2], before);
        // Slot 2 came up with surround on (the start-up slot 0 alone has it off).
        QCOMPARE(app->block().routingCodes[2], 4u);
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // ---- surround mode and room size --------------------------------------------------------

    void typedValuesAreLimitedAndShowTheirTables_data() {
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("gains");
        QTest::addColumn<QString>("delay1");
        // Each row starts from mode 1 and room 0. Modes are limited to 0 to 2 and rooms to 0 to 4,
        // and the gains and delay are those the start-up tables hold for the resulting pair.
        QTest::newRow("mode 7 is Stadium") << int(id::ModeEdit) << "7"
                                           << "2" << QStringList{"-10.0", "-3.0", "0.0", "-3.0"} << "40";
        QTest::newRow("mode 0 is Music Club") << int(id::ModeEdit) << "0"
                                              << "0" << QStringList{"-3.0", "-Inf.", "-10.0", "-10.0"} << "5";
        QTest::newRow("mode -3 is Music Club")
            << int(id::ModeEdit) << "-3"
            << "0" << QStringList{"-3.0", "-Inf.", "-10.0", "-10.0"} << "5";
        // A change of room leaves the four gains alone, because they depend on the mode only; the
        // delay depends on both.
        QTest::newRow("room 9 is the largest") << int(id::RoomEdit) << "9"
                                               << "4" << QStringList{"-3.0", "-10.0", "-6.0", "-6.0"} << "50";
        QTest::newRow("room 2") << int(id::RoomEdit) << "2"
                                << "2" << QStringList{"-3.0", "-10.0", "-6.0", "-6.0"} << "30";
    }
    // Committing a mode or room must move the edit, the arrows, the set and the block together,
    // along with the gains and delay that belong to the new choice.
    void typedValuesAreLimitedAndShowTheirTables() {
        QFETCH(int, editId);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, gains);
        QFETCH(QString, delay1);
        app->ClearChanged();
        driver->typeAndLeave(editId, typed);
        QCOMPARE(text(editId), shown);
        QCOMPARE(spin(editId == id::ModeEdit ? id::ModeSpin : id::RoomSpin)->GetPos(), shown.toInt());
        QCOMPARE(int(editId == id::ModeEdit ? current().surroundMode : current().roomSize), shown.toInt());
        QCOMPARE(gainTexts(), gains);
        QCOMPARE(text(id::Delay1Edit), delay1);
        QCOMPARE(int(app->block().surroundDelay1), delay1.toInt());
        // The hidden delay 2 keeps its start-up value through a change of mode or room.
        QCOMPARE(current().surroundDelay2, std::uint16_t{1});
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(RouterDifferences(*app), QString());
    }

    void eachArrowClickShowsAndStoresAtOnce() {
        app->ClearChanged();
        clickArrow(id::ModeSpin, true);
        QCOMPARE(text(id::ModeEdit), QStringLiteral("2"));
        QCOMPARE(current().surroundMode, std::uint8_t{2});
        QCOMPARE(app->block().surroundMode, 2u);
        QCOMPARE(gainTexts(), (QStringList{"-10.0", "-3.0", "0.0", "-3.0"}));
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        clickArrow(id::ModeSpin, true); // the top of the range holds
        QCOMPARE(current().surroundMode, std::uint8_t{2});
        // Steps down from 2; the repeated 0 is one click more than the range allows, and the value
        // holds.
        for (int expected : {1, 0, 0}) {
            clickArrow(id::ModeSpin, false);
            QCOMPARE(text(id::ModeEdit), QString::number(expected));
            QCOMPARE(int(current().surroundMode), expected);
            QCOMPARE(RouterDifferences(*app), QString());
        }
        QCOMPARE(gainTexts(), (QStringList{"-3.0", "-Inf.", "-10.0", "-10.0"}));
        // The mode is 0 by now, so the expected delays come from the first row of the default
        // table.
        for (int expected : {1, 2, 3}) {
            clickArrow(id::RoomSpin, true);
            QCOMPARE(text(id::RoomEdit), QString::number(expected));
            QCOMPARE(int(current().roomSize), expected);
            QCOMPARE(text(id::Delay1Edit), QString::number(kDefaultSurroundDelay1[0][expected]));
            QCOMPARE(RouterDifferences(*app), QString());
        }
        // A typed but uncommitted value is where the arrows start from.
        driver->type(id::RoomEdit, QStringLiteral("0"));
        // The stored room is still 3 while the edit reads 0. Counting from the text gives 1;
        // counting from the stored value would give 4.
        clickArrow(id::RoomSpin, true);
        QCOMPARE(int(current().roomSize), 1);
        // Leaving the edit commits it once more, and that must not bring back the typed 0 or the
        // earlier room.
        driver->leave();
        QCOMPARE(text(id::RoomEdit), QStringLiteral("1"));
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // ---- decoder gains ---------------------------------------------------------------------------

    void theBottomOfAGainSliderIsMinusInfinity() {
        const id::Gain& panorama = id::kGains[1];
        app->ClearChanged();
        QCOMPARE(driver->drag(panorama.slider, 300), 300);
        QCOMPARE(text(panorama.edit), QStringLiteral("-Inf."));
        // The set holds gains for every mode, hence two indexes; the block holds just the four of
        // the mode in use.
        QCOMPARE(current().decoderGains[1][1], kDecoderGainMinusInfinity);
        QCOMPARE(app->block().decoderGains[1], kDecoderGainMinusInfinity);
        QCOMPARE(page->decoderGainTable[1][1], -30.0);
        QCOMPARE(app->blockChanged(), std::uint8_t{1});
        QCOMPARE(driver->drag(panorama.slider, 0), 0); // the top is 0 dB
        QCOMPARE(text(panorama.edit), QStringLiteral("0.0"));
        QCOMPARE(current().decoderGains[1][1], std::int16_t{0});
        QCOMPARE(RouterDifferences(*app), QString());
    }

    void typedGainsAreStoredForTheCurrentModeOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        // The last column is in tenths of a decibel, as the set stores it, so -2.5 dB is -25.
        QTest::newRow("-2.5") << "-2.5"
                              << "-2.5" << -25;
        // A decimal comma is accepted and shown again as a point.
        QTest::newRow("-2,3") << "-2,3"
                              << "-2.3" << -23;
        QTest::newRow("-inf.") << "-inf."
                               << "-Inf." << int(kDecoderGainMinusInfinity);
        QTest::newRow("-Inf.") << "-Inf."
                               << "-Inf." << int(kDecoderGainMinusInfinity);
        // At -30 dB and below a gain becomes minus infinity; -29.9 is the lowest ordinary value.
        QTest::newRow("-30") << "-30"
                             << "-Inf." << int(kDecoderGainMinusInfinity);
        QTest::newRow("-45") << "-45"
                             << "-Inf." << int(kDecoderGainMinusInfinity);
        QTest::newRow("-29.9") << "-29.9"
                               << "-29.9" << -299;
        QTest::newRow("+4 is the top") << "4"
                                       << "0.0" << 0;
        // Rounds to the nearest tenth: -0.06 dB is -0.6 tenths and is stored as -1, while -2.34 dB
        // is -23.4 tenths and is stored as -23.
        QTest::newRow("-0.06 rounds") << "-0.06"
                                      << "-0.1" << -1;
        QTest::newRow("-2.34 rounds") << "-2.34"
                                      << "-2.3" << -23;
    }
    void typedGainsAreStoredForTheCurrentModeOnly() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        // A copy, not a reference, so it still holds the old gains when the other modes are
        // compared.
        const ParameterSet before = current();
        driver->typeAndLeave(id::kGains[0].edit, typed);
        QCOMPARE(text(id::kGains[0].edit), shown);
        QCOMPARE(int(current().decoderGains[1][0]), stored); // Concert Hall, the mode shown
        QCOMPARE(int(app->block().decoderGains[0]), stored);
        for (int m : {0, 2})
            QVERIFY(std::memcmp(current().decoderGains[m], before.decoderGains[m],
                                sizeof before.decoderGains[m]) == 0);
        // The slider counts downwards from 0 dB, so -25 tenths is position 25 and minus infinity
        // is the very end at 300.
        QCOMPARE(driver->slider(id::kGains[0].slider)->GetPos(),
                 stored == kDecoderGainMinusInfinity ? 300 : -stored);
        // Switching to another mode and back shows the typed gain again.
        driver->typeAndLeave(id::ModeEdit, QStringLiteral("2"));
        QCOMPARE(text(id::kGains[0].edit), QStringLiteral("-10.0"));
        // Commits with Return instead of leaving the edit, so both ways are covered.
        driver->typeAndReturn(id::ModeEdit, QStringLiteral("1"));
        QCOMPARE(text(id::kGains[0].edit), shown);
        QCOMPARE(int(current().decoderGains[1][0]), stored);
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // Runs through all 300 finite values from -29.9 to 0.0 dB. A conversion that cut off instead
    // of rounding could lose a tenth between the stored number and the text.
    void everyShownGainReadsBackExactly() {
        // Opening a set and committing what the edit shows keeps every stored tenth.
        for (int tenths = -299; tenths <= 0; ++tenths) {
            // Slot 3 starts as a copy of slot 0, which puts mode 1 on display; the gain changed
            // below must be one of that mode to appear in the edit.
            app->ReplaceSet(3, current());
            ChangeSet(*app, 3, [&](sonalis::ParameterSet& s) {
                s.decoderGains[1][2] = static_cast<std::int16_t>(tenths);
            });
            app->SelectSet(3);
            page->ShowSet(3);
            QCOMPARE(int(current().decoderGains[1][2]), tenths);
            // Types back the very text that the page shows, as a user does who leaves the edit
            // without a change of mind.
            driver->typeAndLeave(id::kGains[2].edit, text(id::kGains[2].edit));
            QCOMPARE(int(current().decoderGains[1][2]), tenths);
        }
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // ---- delays --------------------------------------------------------------------------------

    void delaySize1BelongsToTheModeAndRoomShown() {
        // The mode stays at 1, so every delay set from here on belongs in cell [1][3].
        driver->typeAndLeave(id::RoomEdit, QStringLiteral("3"));
        QCOMPARE(driver->drag(id::Delay1, 150), 150);
        QCOMPARE(text(id::Delay1Edit), QStringLiteral("150"));
        QCOMPARE(current().surroundDelay1[1][3], std::uint16_t{150});
        QCOMPARE(page->delayTable[1][3], std::uint16_t{150});
        driver->typeAndLeave(id::Delay1Edit, QStringLiteral("33"));
        QCOMPARE(current().surroundDelay1[1][3], std::uint16_t{33});
        // The block has a single delay 1, the one for the mode and room in use.
        QCOMPARE(app->block().surroundDelay1, std::uint16_t{33});
        // The other rooms and modes keep theirs.
        QCOMPARE(current().surroundDelay1[1][2], std::uint16_t{30});
        QCOMPARE(current().surroundDelay1[2][3], std::uint16_t{70});
        // Typed values are limited to the same 150 as the slider.
        driver->typeAndLeave(id::Delay1Edit, QStringLiteral("999"));
        QCOMPARE(text(id::Delay1Edit), QStringLiteral("150"));
        QCOMPARE(current().surroundDelay2, std::uint16_t{1});
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // ---- long turn-off delay ------------------------------------------------------------------------

    void turnOffEditLimitsAndLetters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("75") << "75" << 75;
        QTest::newRow("200 is 150") << "200" << 150;
        QTest::newRow("-5 is 0") << "-5" << 0;
        // Fractions round to the nearest whole number: 12.7 gives 13 and 12.4 gives 12.
        QTest::newRow("12.7 rounds to 13") << "12.7" << 13;
        QTest::newRow("12.4 rounds to 12") << "12.4" << 12;
        QTest::newRow("letters keep 40") << "abc" << 40;
        QTest::newRow("nothing keeps 40") << "" << 40;
    }
    void turnOffEditLimitsAndLetters() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        // A value other than the start-up 0 comes first, so that keeping the old value can be told
        // apart from falling back to 0.
        driver->typeAndLeave(id::TurnOffEdit, QStringLiteral("40"));
        QCOMPARE(current().turnOffDelay, std::uint16_t{40});
        // Cleared after the 40 is stored, so the flag tells only about the text typed next.
        app->ClearChanged();
        driver->typeAndReturn(id::TurnOffEdit, typed);
        // The edit is rewritten from the stored value, so "200" turns into 150 and "abc" turns
        // back into 40.
        QCOMPARE(text(id::TurnOffEdit), QString::number(stored));
        QCOMPARE(driver->slider(id::TurnOff)->GetPos(), stored);
        QCOMPARE(int(current().turnOffDelay), stored);
        QCOMPARE(int(app->block().turnOffDelayMs), stored);
        // The block carries the delay twice, in milliseconds and in samples, and both must follow
        // the edit.
        QCOMPARE(app->block().turnOffDelaySamples, TurnOffDelaySamples(static_cast<std::uint16_t>(stored)));
        // A text that is not a number stores nothing.
        const bool number = !typed.isEmpty() && typed != QStringLiteral("abc");
        QCOMPARE(app->blockChanged(), static_cast<std::uint8_t>(number ? 1 : 0));
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // Changes the slider, the mode and both check boxes in turn without a restart; the final
    // comparison shows that none of them disturbed another's field.
    void turnOffSliderModeAndCheckBoxes() {
        QCOMPARE(driver->drag(id::TurnOff, 90), 90);
        QCOMPARE(text(id::TurnOffEdit), QStringLiteral("90"));
        QCOMPARE(current().turnOffDelay, std::uint16_t{90});
        driver->choose(id::TurnOffMode, 2);
        QCOMPARE(current().turnOffDelayMode, std::uint8_t{2});
        QCOMPARE(app->block().turnOffDelayMode, std::uint8_t{2});
        driver->click(id::Channels78Off);
        QCOMPARE(current().channels78Off, std::uint8_t{1});
        QCOMPARE(app->block().channels78Off, std::uint8_t{1});
        driver->click(id::RearCheck);
        QCOMPARE(current().useRearForSurround, std::uint8_t{1});
        QCOMPARE(app->block().useRearForSurround, std::uint8_t{1});
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // ---- showing sets ---------------------------------------------------------------------------------

    void loadingASetWithoutTheRearFlagClearsTheBox() {
        // Ticks the box while slot 0 is current, so the page has a stale tick when slot 2 is
        // shown.
        driver->click(id::RearCheck);
        QVERIFY(driver->get<QCheckBox>(id::RearCheck)->isChecked());
        app->ReplaceSet(2, EditedSet(2));
        QCOMPARE(app->sets()[2].useRearForSurround, std::uint8_t{0});
        showAsTheProgramDoes(2);
        QVERIFY(!driver->get<QCheckBox>(id::RearCheck)->isChecked());
        // A page that wrote its controls back while loading would have put the old tick into this
        // set.
        QCOMPARE(current().useRearForSurround, std::uint8_t{0});
        QCOMPARE(app->block().useRearForSurround, std::uint8_t{0});
    }

    void showingASetNeverChangesIt_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("refresh");
        // Every variant is shown both ways, through ShowSet() and through RefreshFromSet().
        for (int v = 0; v < 5; ++v) {
            QTest::addRow("edited set %d, shown", v) << v << false;
            QTest::addRow("edited set %d, refreshed", v) << v << true;
        }
        QTest::newRow("a start-up slot that was not current") << -1 << false;
    }
    void showingASetNeverChangesIt() {
        QFETCH(int, variant);
        QFETCH(bool, refresh);
        // Variant -1 stands for start-up set 3, which is shown unedited.
        const ParameterSet opened = variant < 0 ? StartupSets(0)[3] : EditedSet(variant);
        // All slots get the same routing first; the set under test then goes into slot 3 alone.
        for (int s = 0; s < sonalis::kSetCount; ++s) // as a file holds it
            ChangeSet(*app, s, [&](ParameterSet& slot) {
                std::memcpy(slot.routing, opened.routing, sizeof slot.routing);
            });
        app->ReplaceSet(3, opened);
        showAsTheProgramDoes(3, refresh);
        QCOMPARE(SetDifferences(opened, current()), QString());
        QCOMPARE(RouterDifferences(*app), QString());
        // The flag was cleared just before the page was told to show the set, so anything set here
        // would come from the page.
        QCOMPARE(app->blockChanged(), std::uint8_t{0}); // showing stores nothing
        // Shown again: still the same.
        page->RefreshFromSet();
        QCOMPARE(SetDifferences(opened, current()), QString());
        // The controls show it.
        for (int k = 0; k < kOutputCount; ++k)
            QCOMPARE(combo(id::kRoutes[k].combo)->currentIndex(), int(opened.routing[kChannelMap[k]]));
        QCOMPARE(text(id::ModeEdit), QString::number(opened.surroundMode));
        QCOMPARE(text(id::RoomEdit), QString::number(opened.roomSize));
        QCOMPARE(text(id::TurnOffEdit), QString::number(opened.turnOffDelay));
        QCOMPARE(driver->get<QLabel>(id::SurroundState)->text(), opened.surroundOff != 0
                                                                     ? QStringLiteral("Surround is OFF")
                                                                     : QStringLiteral("Surround is ON"));
        QCOMPARE(driver->get<QCheckBox>(id::Channels78Off)->isChecked(), opened.channels78Off != 0);
        for (int g = 0; g < kDecoderGainsPerMode; ++g) {
            // Only the gains of the set's own mode are on display. Stored tenths are divided by
            // ten for the text, so -299 reads -29.9.
            const std::int16_t v = opened.decoderGains[opened.surroundMode][g];
            QCOMPARE(text(id::kGains[g].edit), v == kDecoderGainMinusInfinity
                                                   ? QStringLiteral("-Inf.")
                                                   : QString::asprintf("%.1f", v / 10.0));
        }
        // The row labels must follow the newly shown set as well, not just choices made in the
        // combos.
        for (int k = 0; k < kOutputCount; ++k)
            QCOMPARE(labels.labels[kChannelMap[k]],
                     QString::fromUtf8(id::kSources[opened.routing[kChannelMap[k]]]));
    }

    // The page is told to show slot 4 without the model selecting it. The controls follow slot 4,
    // while slot 0 stays current and the block still belongs to slot 0.
    void showingAnotherSlotChangesNoSet() {
        app->ReplaceSet(4, EditedSet(4));
        const ParameterSet current0 = current();
        const ParameterSet shown = app->sets()[4];
        page->ShowSet(4);
        QCOMPARE(app->currentSet(), 0u);
        QCOMPARE(SetDifferences(current0, current()), QString());
        QCOMPARE(SetDifferences(shown, app->sets()[4]), QString());
        QCOMPARE(text(id::ModeEdit), QString::number(shown.surroundMode));
        QCOMPARE(text(id::TurnOffEdit), QString::number(shown.turnOffDelay));
        QCOMPARE(RouterDifferences(*app), QString());
    }

    // ---- the whole program ------------------------------------------------------------------------------

    void theProgramKeepsBlockAndSetsThroughStartupFilesAndSetSwitches() {
        // The page made by init() uses the old app, so it must be gone before that app is
        // replaced.
        driver.reset();
        app = std::make_unique<CSonalisApp>();
        CMainFrame frame(*app, ProgramPages());
        PageDriver whole(*app, frame.view()->page(1));
        // Page 1 of the view must be this one, since the driver above has been attached to it by
        // number.
        QVERIFY(qobject_cast<CAudioRouter*>(frame.view()->page(1)) != nullptr);
        QCOMPARE(RouterDifferences(*app), QString());
        QCOMPARE(whole.blockDifferences(), QString());

        // A settings file whose five sets differ in every field of the page.
        ParameterSet file[kSetCount];
        // Every set in the file gets the routing of the first, while the page's other fields
        // differ from set to set.
        for (int s = 0; s < kSetCount; ++s) {
            file[s] = EditedSet(s);
            std::memcpy(file[s].routing, file[0].routing, sizeof file[s].routing);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("routes.eqs"));
        QVERIFY(WriteSettingsFile(path.toStdString(), file).ok());
        // Created before the file is opened so that messages are recorded; the last check of the
        // test expects none.
        ScriptedPrompt prompt;
        QVERIFY(frame.view()->OpenSettingsFile(path));
        QCOMPARE(SetDifferences(file[0], app->current()), QString());
        QCOMPARE(RouterDifferences(*app), QString());
        // Visits all five sets out of order. With every switch, values still in the controls from
        // the previous set could leak into the next, which the comparison with the file's set
        // would reveal.
        for (int s : {2, 4, 1, 0, 3}) {
            frame.view()->OnSetSelected(s);
            QCOMPARE(app->currentSet(), std::uint32_t(s));
            QVERIFY2(SetDifferences(file[s], app->current()).isEmpty(),
                     qPrintable(QStringLiteral("set %1: ").arg(s) + SetDifferences(file[s], app->current())));
            QCOMPARE(RouterDifferences(*app), QString());
        }
        QVERIFY(prompt.messages().empty());
    }

    // ---- layout ------------------------------------------------------------------------------------------

    void layoutFitsTheMainWindowWithoutOverlapsOrClippedTexts() {
        // Uses an app of its own, because the layout is measured in a complete main window and not
        // on the page that init() hosts.
        CSonalisApp shellApp;
        CMainFrame frame(shellApp, ProgramPages());
        CTabDialog* shown = ShowProgramTab(frame, 1);
        QVERIFY(shown != nullptr);
        QCOMPARE(PageLayoutProblems(*shown, frame), QStringList());
        int frames = 0;
        // Counts the group boxes among the page's registered controls.
        for (const auto& [controlId, widget] : shown->controls().all())
            frames += qobject_cast<QGroupBox*>(widget) != nullptr ? 1 : 0;
        QCOMPARE(frames, 3); // routing, turn-off delay, surround
        // The widest read-outs and source names fit their controls.
        QCOMPARE(ReadOutProblems(*shown, {{id::kGains[0].edit, "-29.9"},
                                          {id::kGains[1].edit, "-Inf."},
                                          {id::Delay1Edit, "150"},
                                          {id::TurnOffEdit, "150"}}),
                 QStringList());
        // The longest source name must leave at least 24 pixels of the combo's width free.
        auto* routeCombo = shown->control<QComboBox>(id::kRoutes[0].combo);
        QVERIFY(routeCombo->fontMetrics().horizontalAdvance(QStringLiteral("FrontRightCenter")) <
                routeCombo->width() - 24);
        // The routing rows run in list order from the top, each label on its combo's line.
        for (int k = 1; k < kOutputCount; ++k)
            QVERIFY(shown->control(id::kRoutes[k - 1].combo)->y() <
                    shown->control(id::kRoutes[k].combo)->y());
        // The row labels are found by their text, so each text in id::kRoutes must appear on the
        // page. Label and combo may differ by up to 4 pixels between their vertical centres.
        for (const id::Route& route : id::kRoutes) {
            QLabel* label = nullptr;
            for (QLabel* l : shown->findChildren<QLabel*>())
                if (l->text() == QString::fromUtf8(route.label))
                    label = l;
            QVERIFY2(label != nullptr, route.label);
            QVERIFY(std::abs(label->geometry().center().y() -
                             shown->control(route.combo)->geometry().center().y()) <= 4);
        }
        // Each gain read-out sits under its slider.
        for (const id::Gain& g : id::kGains) {
            QWidget* sl = shown->control(g.slider);
            QWidget* ed = shown->control(g.edit);
            // QRect::bottom() is the last row inside the slider, so an edit that follows directly
            // passes. The centres may be up to 3 pixels apart sideways.
            QVERIFY(ed->y() >= sl->geometry().bottom());
            QVERIFY(std::abs(ed->geometry().center().x() - sl->geometry().center().x()) <= 3);
        }
    }
};

// The .moc file is included below because a class with Q_OBJECT is declared in this source file
// and not in a header.
SONALIS_QTEST(RouterPageTest)
#include "RouterPageTest.moc"
