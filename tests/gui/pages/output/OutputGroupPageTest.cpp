// The "Output Group" page driven through its real controls: slider drags,
// typing and leaving an edit, picking group letters, showing sets, and the
// whole program around it. Every check looks at what the page left in the model.
#include "../../../support/ModelState.h"
#include "HostedPage.h"

#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "pages/output/OutputGroup.h"
#include "pages/table/ProgramPages.h"
#include "ui/MainFrame.h"
#include "ui/SonalisView.h"

#include "PageLayout.h"
#include "QtTestCase.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

using namespace sonalis;
using namespace OutputGroupId;

namespace {

int Record(int e) {
    return channelToRecord[e];
}

// The words this page keeps in the block: per record the group words, and the
// gain code and delay in samples that output gain and delay feed.
QString GroupWordDifferences(const TargetBlock& expected, const TargetBlock& actual) {
    std::ostringstream out;
    for (int r = 0; r < kOutputCount; ++r) {
        if (expected.outputGain[r] != actual.outputGain[r])
            out << "outputGain[" << r << "] " << expected.outputGain[r] << " vs " << actual.outputGain[r]
                << "; ";
        if (expected.outputDelay[r] != actual.outputDelay[r])
            out << "outputDelay[" << r << "] " << expected.outputDelay[r] << " vs " << actual.outputDelay[r]
                << "; ";
        if (expected.outputGainGroup[r] != actual.outputGainGroup[r])
            out << "outputGainGroup[" << r << "]; ";
        if (expected.outputDelayGroup[r] != actual.outputDelayGroup[r])
            out << "outputDelayGroup[" << r << "]; ";
        if (expected.outputs[r].gainCode != actual.outputs[r].gainCode)
            out << "gainCode[" << r << "]; ";
        if (expected.outputs[r].delaySamples != actual.outputs[r].delaySamples)
            out << "delaySamples[" << r << "]; ";
    }
    return QString::fromStdString(out.str());
}

// A valid set with a few edits of this page's fields: gains and delays on the
// tenths grid, two groups of several columns.
void EditGroups(ParameterSet& s) {
    const float gains[kColumns] = {2.3f, -6.0f, 18.0f, 0.1f, -0.7f, 12.5f, 0.0f, 4.4f};
    const float delays[kColumns] = {0.7f, 6.0f, 0.0f, 2.5f, 3.3f, 0.1f, 5.9f, 1.2f};
    const int gainLetters[kColumns] = {0, 0, 2, 0, 4, 5, 5, 7};
    const int delayLetters[kColumns] = {3, 1, 3, 3, 4, 5, 6, 1};
    for (int e = 0; e < kColumns; ++e) {
        OutputChannel& ch = s.outputs[Record(e)];
        ch.outputGain = gains[e];
        ch.outputDelay = delays[e];
        ch.outputGainGroup = static_cast<std::uint32_t>(gainLetters[e]);
        ch.outputDelayGroup = static_cast<std::uint32_t>(delayLetters[e]);
    }
}

} // namespace

class OutputGroupPageTest : public QObject, HostedPage<COutputGroup> {
    Q_OBJECT

    float gain(int e) const { return app->current().outputs[Record(e)].outputGain; }
    float delay(int e) const { return app->current().outputs[Record(e)].outputDelay; }
    QString text(int id) const { return driver->text(id); }
    int position(int sliderId) const { return driver->slider(sliderId)->GetPos(); }

    // Gains, delays and letters of the current set as given, shown on the page.
    void Load(const float (&gains)[kColumns], const int (&letters)[kColumns]) {
        ChangeCurrentSet(*app, [&](ParameterSet& s) {
            for (int e = 0; e < kColumns; ++e) {
                OutputChannel& ch = s.outputs[Record(e)];
                ch.outputGain = gains[e];
                ch.outputDelay = gains[e] >= 0.0f && gains[e] <= 6.0f ? gains[e] : 0.0f;
                ch.outputGainGroup = ch.outputDelayGroup = static_cast<std::uint32_t>(letters[e]);
            }
        });
        // As the program shows a set: the block rebuilt from it first.
        app->RebuildBlockFromSet();
        page->RefreshFromSet();
    }

private slots:
    // The rest of set and block as the program holds them before this page starts:
    // a difference after an operation is one this page made.
    void init() { QVERIFY(startPage(true)); }
    void cleanup() { stopPage(); }

    // ---- start-up ------------------------------------------------------------------

    void startupPutsEveryColumnInAGroupOfItsOwnAtZero() {
        const auto startup = StartupSets(0);
        for (int s = 0; s < kSetCount; ++s)
            for (int r = 0; r < kOutputCount; ++r) {
                const OutputChannel& want = startup[s].outputs[r];
                const OutputChannel& got = app->sets()[s].outputs[r];
                QCOMPARE(got.outputGain, want.outputGain);
                QCOMPARE(got.outputDelay, want.outputDelay);
                QCOMPARE(got.outputGainGroup, want.outputGainGroup);
                QCOMPARE(got.outputDelayGroup, want.outputDelayGroup);
            }
        for (int e = 0; e < kColumns; ++e) {
            QCOMPARE(driver->get<QComboBox>(kGain[e].group)->currentIndex(), e);
            QCOMPARE(driver->get<QComboBox>(kDelay[e].group)->currentText(), QString(QChar('A' + e)));
            QCOMPARE(driver->get<QComboBox>(kGain[e].group)->count(), 8);
            QCOMPARE(text(kGain[e].edit), QStringLiteral("0.0"));
            QCOMPARE(text(kDelay[e].msEdit), QStringLiteral("0.0"));
            QCOMPARE(text(kDelay[e].cmEdit), QStringLiteral("0.0"));
            QVERIFY(driver->edit(kDelay[e].cmEdit)->isReadOnly());
            QCOMPARE(position(kGain[e].slider), 0);
            QCOMPARE(driver->slider(kGain[e].slider)->GetRangeMin(), -180);
            QCOMPARE(driver->slider(kGain[e].slider)->GetRangeMax(), 60);
            QCOMPARE(driver->slider(kDelay[e].slider)->GetRangeMin(), -60);
            QCOMPARE(driver->slider(kDelay[e].slider)->GetRangeMax(), 0);
            QVERIFY(driver->slider(kGain[e].slider)->IsVertical());
        }
        QCOMPARE(driver->get<QComboBox>(kGain[7].group)->itemText(7), QStringLiteral("H"));
        QCOMPARE(driver->blockDifferences(), QString());
    }

    // ---- group moves ---------------------------------------------------------------------

    void sliderMoveShiftsEveryOtherMemberOnce_data() {
        QTest::addColumn<QVector<int>>("letters");
        QTest::addColumn<QVector<int>>("start"); // tenths of a dB
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("refused");
        QTest::newRow("columns 1 and 2 in A, column 1 up by 3.0 dB")
            << QVector<int>{0, 0, 2, 3, 4, 5, 6, 7} << QVector<int>{0, 0, 0, 0, 0, 0, 0, 0} << 0 << 30
            << false;
        QTest::newRow("three in one group, each other shifted once")
            << QVector<int>{1, 2, 1, 3, 1, 5, 6, 7} << QVector<int>{10, 0, -20, 0, 45, 0, 0, 0} << 2 << 0
            << false;
        QTest::newRow("column 2 at +17.0 dB: column 1 up by 2.0 dB is refused")
            << QVector<int>{0, 0, 2, 3, 4, 5, 6, 7} << QVector<int>{0, 170, 0, 0, 0, 0, 0, 0} << 0 << 20
            << true;
        QTest::newRow("down past the bottom of a member is refused")
            << QVector<int>{6, 1, 2, 3, 4, 5, 6, 7} << QVector<int>{0, 0, 0, 0, 0, 0, -50, 0} << 0 << -30
            << true;
        QTest::newRow("a column in a group of its own moves alone")
            << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7} << QVector<int>{0, 0, 0, 0, 0, 0, 0, 0} << 5 << -40
            << false;
    }
    void sliderMoveShiftsEveryOtherMemberOnce() {
        QFETCH(QVector<int>, letters);
        QFETCH(QVector<int>, start);
        QFETCH(int, column);
        QFETCH(int, to);
        QFETCH(bool, refused);
        float gains[kColumns];
        int groupLetters[kColumns];
        for (int e = 0; e < kColumns; ++e) {
            gains[e] = static_cast<float>(start[e]) / 10.0f;
            groupLetters[e] = letters[e];
        }
        Load(gains, groupLetters);
        const int before = position(kGain[column].slider);
        const int landed = driver->drag(kGain[column].slider, -to);
        // The mouse lands within a few steps of the aim; the group follows where it landed.
        const int moved = refused ? 0 : -landed - start[column];
        if (refused)
            QCOMPARE(landed, before);
        else
            QVERIFY2(std::abs(-landed - to) <= 3, qPrintable(QString::number(landed)));
        for (int e = 0; e < kColumns; ++e) {
            // Each member moved exactly once: by the change, not twice it.
            const int end = start[e] + (letters[e] == letters[column] ? moved : 0);
            QCOMPARE(gain(e), static_cast<float>(end) / 10.0f);
            QCOMPARE(position(kGain[e].slider), -end);
            QCOMPARE(text(kGain[e].edit), QString::asprintf("%.1f", end / 10.0));
            QCOMPARE(page->gains().LastScaled(e), end);
        }
        QCOMPARE(driver->blockDifferences(), QString());
    }

    void typedValueIsCutToWhatTheGroupAllows_data() {
        QTest::addColumn<bool>("withReturn");
        QTest::newRow("leaving the edit") << false;
        QTest::newRow("Return") << true;
    }
    void typedValueIsCutToWhatTheGroupAllows() {
        QFETCH(bool, withReturn);
        Load({0.0f, 17.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 2, 3, 4, 5, 6, 7});
        if (withReturn)
            driver->typeAndReturn(kGain[0].edit, QStringLiteral("2"));
        else
            driver->typeAndLeave(kGain[0].edit, QStringLiteral("2"));
        QCOMPARE(gain(0), 1.0f);
        QCOMPARE(gain(1), 18.0f);
        QCOMPARE(text(kGain[0].edit), QStringLiteral("1.0"));
        QCOMPARE(text(kGain[1].edit), QStringLiteral("18.0"));
        QCOMPARE(position(kGain[0].slider), -10);
        QCOMPARE(position(kGain[1].slider), -180);
        QCOMPARE(driver->blockDifferences(), QString());
    }

    // Typing moves the column's own slider only; the group follows when the value is committed.
    void typingMovesOnlyItsOwnSliderUntilCommitted() {
        Load({0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 2, 3, 4, 5, 6, 7});
        driver->type(kGain[0].edit, QStringLiteral("4.5"));
        QCOMPARE(position(kGain[0].slider), -45);
        QCOMPARE(position(kGain[1].slider), -10);
        QCOMPARE(gain(0), 0.0f);
        QCOMPARE(text(kGain[0].edit), QStringLiteral("4.5")); // not rewritten while typing
        driver->leave();
        QCOMPARE(gain(0), 4.5f);
        QCOMPARE(gain(1), 5.5f);
        // Leaving it again without typing stores nothing new.
        app->ClearChanged();
        driver->edit(kGain[0].edit)->setFocus(Qt::MouseFocusReason);
        driver->leave();
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        QCOMPARE(gain(1), 5.5f);
    }

    void delayGroupShiftsAndShowsCentimetres() {
        for (int e : {2, 6})
            driver->choose(kDelay[e].group, 0);
        driver->typeAndLeave(kDelay[0].msEdit, QStringLiteral("2.5"));
        for (int e : {0, 2, 6}) {
            QCOMPARE(delay(e), 2.5f);
            QCOMPARE(text(kDelay[e].msEdit), QStringLiteral("2.5"));
            QCOMPARE(text(kDelay[e].cmEdit), QStringLiteral("85.8"));
        }
        QCOMPARE(delay(1), 0.0f);
        QCOMPARE(app->block().outputDelay[Record(6)], 25u);
        QCOMPARE(driver->blockDifferences(), QString());
        // The gains are another container: their groups are untouched by delay letters.
        driver->drag(kGain[0].slider, -20);
        QVERIFY(gain(0) > 1.5f);
        QCOMPARE(gain(2), 0.0f);
    }

    void changingALetterNeitherMarksNorMoves() {
        app->ClearChanged();
        int positions[2][kColumns];
        for (int e = 0; e < kColumns; ++e) {
            positions[0][e] = position(kGain[e].slider);
            positions[1][e] = position(kDelay[e].slider);
        }
        driver->choose(kGain[3].group, 0);
        driver->choose(kDelay[5].group, 7);
        QCOMPARE(app->blockChanged(), std::uint8_t{0});
        QCOMPARE(app->current().outputs[Record(3)].outputGainGroup, 0u);
        QCOMPARE(app->current().outputs[Record(5)].outputDelayGroup, 7u);
        QCOMPARE(app->block().outputGainGroup[Record(3)], std::uint8_t{0});
        for (int e = 0; e < kColumns; ++e) {
            QCOMPARE(position(kGain[e].slider), positions[0][e]);
            QCOMPARE(position(kDelay[e].slider), positions[1][e]);
        }
        QCOMPARE(driver->blockDifferences(), QString());
        // Members of one group share a colour; another letter has another.
        const auto button = [&](int id) {
            return driver->get<QComboBox>(id)->palette().color(QPalette::Button);
        };
        QCOMPARE(button(kGain[3].group), button(kGain[0].group));
        QCOMPARE(button(kGain[3].group), COutputGroup::GroupColour(0));
        QVERIFY(button(kGain[1].group) != button(kGain[0].group));
        QCOMPARE(button(kDelay[5].group), button(kDelay[7].group));
    }

    // The read-only centimetre edits follow the typed milliseconds within the range: nothing beyond 6 ms
    // shows.
    void centimetreEditIsLimited() {
        driver->type(kDelay[3].msEdit, QStringLiteral("7"));
        QCOMPARE(text(kDelay[3].cmEdit), QStringLiteral("205.8"));
        QCOMPARE(position(kDelay[3].slider), -60);
        QCOMPARE(delay(3), 0.0f); // nothing stored before the edit is left
        driver->leave();
        QCOMPARE(text(kDelay[3].msEdit), QStringLiteral("6.0"));
        QCOMPARE(delay(3), 6.0f);
    }

    // ---- typed text ------------------------------------------------------------------------

    void typedTextIsLimitedAndNeverStoredOutsideTheRange_data() {
        QTest::addColumn<bool>("isDelay");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("stored");
        QTest::addColumn<QString>("shown");
        // Not a number: the stored 1.0 stays and is shown again.
        QTest::newRow("gain: not a number") << false << "abc" << 1.0f << "1.0";
        QTest::newRow("gain: empty") << false << "" << 1.0f << "1.0";
        QTest::newRow("gain: decimal comma") << false << "2,5" << 2.5f << "2.5";
        QTest::newRow("gain: rounds to the tenth") << false << "12.36" << 12.4f << "12.4";
        QTest::newRow("gain: above the range") << false << "25" << 18.0f << "18.0";
        QTest::newRow("gain: below the range") << false << "-7" << -6.0f << "-6.0";
        QTest::newRow("gain: negative in range") << false << "-3.5" << -3.5f << "-3.5";
        QTest::newRow("gain: more decimals than steps") << false << "12.34" << 12.3f << "12.3";
        QTest::newRow("gain: unit after the number") << false << " 4.5dB" << 1.0f << "1.0";
        QTest::newRow("gain: exponent") << false << "1e30" << 1.0f << "1.0";
        QTest::newRow("gain: huge") << false << "99999999999999" << 18.0f << "18.0";
        QTest::newRow("delay: negative") << true << "-1" << 0.0f << "0.0";
        QTest::newRow("delay: above the range") << true << "7" << 6.0f << "6.0";
        QTest::newRow("delay: not a number") << true << "x1" << 1.0f << "1.0";
        QTest::newRow("delay: in range") << true << "5.9" << 5.9f << "5.9";
    }
    void typedTextIsLimitedAndNeverStoredOutsideTheRange() {
        QFETCH(bool, isDelay);
        QFETCH(QString, typed);
        QFETCH(float, stored);
        QFETCH(QString, shown);
        // Start away from the expected value, so a stored 0.0 is a store.
        const int column = 4;
        const int editId = isDelay ? kDelay[column].msEdit : kGain[column].edit;
        driver->typeAndLeave(editId, QStringLiteral("1"));
        driver->typeAndLeave(editId, typed);
        QCOMPARE(isDelay ? delay(column) : gain(column), stored);
        QCOMPARE(text(editId), shown);
        if (isDelay)
            QCOMPARE(text(kDelay[column].cmEdit), QString::asprintf("%.1f", double(stored * 34.3f)));
        QCOMPARE(driver->blockDifferences(), QString());
    }

    // ---- showing a set -------------------------------------------------------------------------

    void storedGainStaysAfterRefresh() {
        ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) { s.outputs[Record(0)].outputGain = 2.3f; });
        page->RefreshFromSet();
        QCOMPARE(text(kGain[0].edit), QStringLiteral("2.3"));
        QCOMPARE(position(kGain[0].slider), -23);
        QCOMPARE(gain(0), 2.3f);
        // Every value of both ranges comes back as it was stored.
        for (int tenths = -60; tenths <= 180; ++tenths) {
            const float value = static_cast<float>(tenths) / 10.0f;
            for (int e = 0; e < kColumns; ++e) {
                ChangeCurrentSet(*app,
                                 [&](sonalis::ParameterSet& s) { s.outputs[Record(e)].outputGain = value; });
                ChangeCurrentSet(*app, [&](sonalis::ParameterSet& s) {
                    s.outputs[Record(e)].outputDelay = tenths >= 0 && tenths <= 60 ? value : 0.0f;
                });
            }
            const ParameterSet before = app->current();
            page->RefreshFromSet();
            QVERIFY2(std::memcmp(&before, &app->current(), sizeof before) == 0,
                     qPrintable(QString::number(tenths)));
            QCOMPARE(text(kGain[7].edit), QString::asprintf("%.1f", double(value)));
        }
    }

    void showingASetNeverChangesIt_data() {
        QTest::addColumn<int>("slot");
        QTest::newRow("slot 1") << 0;
        QTest::newRow("slot 4") << 3;
    }
    void showingASetNeverChangesIt() {
        QFETCH(int, slot);
        auto sets = StartupSets(slot);
        EditGroups(sets[slot]);
        sets[slot].outputs[2].volume = -3.5f; // the gain code carries volume + output gain
        sets[slot].outputs[5].delay = 1.5f;
        for (int s = 0; s < kSetCount; ++s)
            app->ReplaceSet(s, sets[s]);
        app->SelectSet(static_cast<std::uint32_t>(slot));
        app->RebuildBlockFromSet(); // as the program switches sets
        page->ShowSet(slot);
        QVERIFY(std::memcmp(&sets[slot], &app->current(), sizeof(ParameterSet)) == 0);
        QCOMPARE(GroupWordDifferences(driver->expectedBlock(), app->block()), QString());
        page->RefreshFromSet();
        QVERIFY(std::memcmp(&sets[slot], &app->current(), sizeof(ParameterSet)) == 0);
        // What is shown is what is stored.
        QCOMPARE(text(kGain[0].edit), QStringLiteral("2.3"));
        QCOMPARE(text(kDelay[3].cmEdit), QStringLiteral("85.8"));
        QCOMPARE(driver->get<QComboBox>(kGain[3].group)->currentIndex(), 0);
        QCOMPARE(driver->get<QComboBox>(kDelay[7].group)->currentIndex(), 1);
        // Loaded letters group the columns: 1, 2 and 4 move together.
        const int landed = driver->drag(kGain[3].slider, -11);
        const float moved = gain(3) - 0.1f;
        QVERIFY(landed < 0);
        QCOMPARE(gain(0), static_cast<float>(-landed - 1 + 23) / 10.0f);
        QCOMPARE(gain(1), static_cast<float>(-landed - 1 - 60) / 10.0f);
        QVERIFY(moved > 0.0f);
        QCOMPARE(gain(2), 18.0f);
    }

    // A file may hold what the page never writes: it is shown at the end of the range and kept
    // until the user changes it, and a letter past "H" is no group.
    void valuesOutsideTheRangesAreShownAtTheEndsAndKept() {
        ChangeCurrentSet(*app, [&](ParameterSet& s) {
            OutputChannel& ch = s.outputs[Record(0)];
            ch.outputGain = 40.0f;
            ch.outputDelay = std::numeric_limits<float>::quiet_NaN();
            ch.outputGainGroup = 12;
            s.outputs[Record(1)].outputGainGroup = 12;
        });
        app->RebuildBlockFromSet();
        page->RefreshFromSet();
        QCOMPARE(gain(0), 40.0f);
        QVERIFY(std::isnan(delay(0)));
        QCOMPARE(text(kGain[0].edit), QStringLiteral("18.0"));
        QCOMPARE(text(kDelay[0].msEdit), QStringLiteral("0.0"));
        QCOMPARE(driver->get<QComboBox>(kGain[0].group)->currentIndex(), -1);
        QCOMPARE(driver->blockDifferences(), QString());
        const int landed = driver->drag(kGain[1].slider, -30);
        QCOMPARE(gain(0), 40.0f);
        QCOMPARE(gain(1), static_cast<float>(-landed) / 10.0f);
        QVERIFY(gain(1) > 2.0f);
    }

    // ---- the program ---------------------------------------------------------------------------

    // Start-up, opening a settings file and switching sets each leave the page's words as
    // BuildTargetBlock of the current set has them, and showing changed none of the set's values.
    void programKeepsTheGroupWordsThroughStartupFilesAndSetSwitches() {
        CSonalisApp shellApp;
        CMainFrame frame(shellApp, ProgramPages());
        QVERIFY(qobject_cast<COutputGroup*>(frame.view()->page(3)) != nullptr);
        const auto expected = [&] { return BuildTargetBlock(shellApp.current(), shellApp.generator()); };
        QCOMPARE(GroupWordDifferences(expected(), shellApp.block()), QString());
        const auto startup = StartupSets(0);
        for (int r = 0; r < kOutputCount; ++r)
            QCOMPARE(shellApp.current().outputs[r].outputGainGroup, startup[0].outputs[r].outputGainGroup);

        ParameterSet file[kSetCount];
        const auto sets = StartupSets(0);
        for (int s = 0; s < kSetCount; ++s)
            file[s] = sets[s];
        EditGroups(file[0]);
        EditGroups(file[2]);
        file[2].outputs[Record(0)].outputGain = -1.1f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("groups.eqs"));
        QVERIFY(WriteSettingsFile(path.toStdString(), file).ok());
        QVERIFY(frame.view()->OpenSettingsFile(path));
        QCOMPARE(GroupWordDifferences(expected(), shellApp.block()), QString());
        for (int r = 0; r < kOutputCount; ++r) {
            QCOMPARE(shellApp.current().outputs[r].outputGain, file[0].outputs[r].outputGain);
            QCOMPARE(shellApp.current().outputs[r].outputDelay, file[0].outputs[r].outputDelay);
            QCOMPARE(shellApp.current().outputs[r].outputDelayGroup, file[0].outputs[r].outputDelayGroup);
        }

        frame.view()->OnSetSelected(2);
        QCOMPARE(shellApp.currentSet(), 2u);
        QCOMPARE(GroupWordDifferences(expected(), shellApp.block()), QString());
        QCOMPARE(shellApp.current().outputs[Record(0)].outputGain, -1.1f);
        auto* shown = qobject_cast<COutputGroup*>(frame.view()->page(3));
        QCOMPARE(shown->control<QLineEdit>(kGain[0].edit)->text(), QStringLiteral("-1.1"));
    }

    // In the 1024 x 768 main window every control of the page is inside the page and one
    // frame, no two overlap, no text is cut off, and each letter sits under its column.
    void layoutFitsTheMainWindowWithoutOverlapsOrClippedTexts() {
        CSonalisApp shellApp;
        CMainFrame frame(shellApp, ProgramPages());
        auto* shown = qobject_cast<COutputGroup*>(ShowProgramTab(frame, 3));
        QVERIFY(shown != nullptr);
        const QStringList problems = PageLayoutProblems(*shown, frame);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // "Output Gain", "Output Delay" and "Time Alignment".
        QCOMPARE(shown->findChildren<QGroupBox*>().size(), qsizetype{3});
        for (int e = 0; e < kColumns; ++e) {
            // The widest read-outs fit their edits.
            QCOMPARE(
                ReadOutProblems(
                    *shown, {{kGain[e].edit, "-6.0"}, {kGain[e].edit, "18.0"}, {kDelay[e].cmEdit, "205.8"}}),
                QStringList());
            // The letter under its column; columns in two rows of four, "Channel 1" top left.
            for (const auto& [sliderId, groupId] :
                 {std::pair{kGain[e].slider, kGain[e].group}, std::pair{kDelay[e].slider, kDelay[e].group}}) {
                QWidget* slider = shown->control(sliderId);
                QWidget* combo = shown->control(groupId);
                QVERIFY(combo->y() > slider->geometry().bottom());
                QVERIFY(combo->geometry().left() < slider->geometry().right() + 60);
                if (e % 4 != 0)
                    QVERIFY(shown->control(sliderId - 1)->x() < slider->x());
                if (e >= 4)
                    QVERIFY(shown->control(sliderId - 4)->geometry().bottom() < slider->y());
            }
        }
    }
};

SONALIS_QTEST(OutputGroupPageTest)
#include "OutputGroupPageTest.moc"
