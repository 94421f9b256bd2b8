// Pages are built when they are first shown: the start builds the first tab only,
// showing a set reaches the pages built so far, and a page built late shows the
// set exactly as a page built at the start does, without changing set or block.
#include "app/BlockBuilder.h"
#include "app/Defaults.h"
#include "app/SettingsFile.h"
#include "comm/TargetOperations.h"
#include "controls/BitmapSlider.h"
#include "controls/SkinButton.h"
#include "link/Link.h"
#include "pages/input/InputIds.h"
#include "pages/link/Communication.h"
#include "pages/output/AudioRouterIds.h"
#include "pages/output/OutputEQIds.h"
#include "ui/LocalPath.h"
#include "ui/SpinButton.h"
#include "ui/TabCtrl.h"

#include "../../support/BlockDiff.h"
#include "../../support/PageDriver.h"
#include "../../support/ProgramWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using sonalis::ParameterSet;

namespace {

// What each control of a page shows, one line per control, in the layout's order.
QStringList Shown(const CTabDialog& page) {
    QStringList lines;
    for (const auto& [id, widget] : page.controls().all()) {
        QString line = QStringLiteral("%1 %2 enabled=%3 hidden=%4")
                           .arg(id)
                           .arg(QString::fromUtf8(widget->metaObject()->className()))
                           .arg(widget->isEnabled())
                           .arg(widget->isHidden());
        if (auto* slider = qobject_cast<CBitmapSlider*>(widget))
            line += QStringLiteral(" pos=%1").arg(slider->GetPos());
        else if (auto* spin = qobject_cast<CSpinButtonCtrl*>(widget))
            line += QStringLiteral(" pos=%1").arg(spin->GetPos());
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            line += QStringLiteral(" text=") + edit->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            line += QStringLiteral(" text=") + label->text();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            line += QStringLiteral(" item=%1/%2 ").arg(combo->currentIndex()).arg(combo->count()) +
                    combo->currentText();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            line += QStringLiteral(" checked=%1 text=").arg(button->isChecked()) + button->text();
        lines << line;
    }
    return lines;
}

bool SameBytes(const void* a, const void* b, std::size_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Five sets that differ from the start-up sets and from each other in what every page shows,
// some values between the editor's steps.
void WriteVariedSets(const QString& path) {
    const auto startup = sonalis::StartupSets(0);
    ParameterSet sets[sonalis::kSetCount];
    for (int s = 0; s < sonalis::kSetCount; ++s) {
        ParameterSet& set = sets[s];
        set = startup[static_cast<std::size_t>(s)];
        set.inputEqBands[3].gain = 2.37f + static_cast<float>(s);
        for (int r = 0; r < sonalis::kOutputCount; ++r) {
            sonalis::OutputChannel& channel = set.outputs[r];
            channel.filters[r].gain = -3.3f + static_cast<float>(s);
            channel.filters[r].frequency = static_cast<std::uint16_t>(500 + 37 * r + s);
            channel.filters[r].bypass = 0;
            channel.outputGain = -1.04f * static_cast<float>((r + s) % 4);
            channel.outputDelay = 0.37f * static_cast<float>(r + s);
            channel.outputGainGroup = static_cast<std::uint32_t>((r + s) % 3);
            set.routing[r] = static_cast<std::uint8_t>((r + 2 * s) % 14);
            set.limiters[r].gain = -10 * s - r;
        }
        set.surroundOff = static_cast<std::uint8_t>(s % 2);
        set.surroundMode = static_cast<std::uint8_t>(s % sonalis::kSurroundModes);
        set.roomSize = static_cast<std::uint8_t>((s + 1) % sonalis::kRoomSizes);
        set.decoderGains[set.surroundMode][1] = static_cast<std::int16_t>(-200 - 13 * s);
        set.compressor.attackTime = static_cast<std::uint16_t>(40 + s);
    }
    ASSERT_TRUE(sonalis::WriteSettingsFile(LocalPathBytes(path), sets).ok());
}

class LatePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(eager.start());
        eager.view->tabControl()->BuildAllPages();
        ASSERT_TRUE(late.start());
    }
    void TearDown() override {
        // Each program's prompt stands in for the one before it: the last started stops first.
        late.stop();
        eager.stop();
    }

    // One drag of the input page's band `band` in a program, as the user makes it.
    static void DragBand(ProgramWindow& program, int band, int position) {
        PageDriver driver(*program.app, program.view->page(0));
        driver.drag(InputId::kBands[band].slider, position);
    }
    // The same steps in both programs.
    template <typename F> void Both(F&& step) {
        step(eager);
        step(late);
    }

    QTemporaryDir dir;
    ProgramWindow eager; // every page built right after the start
    ProgramWindow late;  // pages built when first shown
};

TEST_F(LatePagesTest, OnlyTheShownPageIsBuiltUntilAnotherIsShown) {
    eqCTabCtrl* tabs = late.view->tabControl();
    ASSERT_EQ(tabs->pageCount(), 6);
    ASSERT_NE(tabs->builtPage(0), nullptr);
    for (int tab = 1; tab < tabs->pageCount(); ++tab)
        EXPECT_EQ(tabs->builtPage(tab), nullptr) << tab;
    // Showing sets, editing and taking the edit back build nothing.
    late.view->OnSetSelected(2);
    DragBand(late, 4, -60);
    ASSERT_TRUE(late.view->Undo());
    for (int tab = 1; tab < tabs->pageCount(); ++tab)
        EXPECT_EQ(tabs->builtPage(tab), nullptr) << tab;
    // A tab shown for the first time builds its page, and only that one.
    tabs->ShowPage(3);
    ASSERT_NE(tabs->builtPage(3), nullptr);
    EXPECT_TRUE(tabs->builtPage(3)->isVisible());
    EXPECT_FALSE(tabs->builtPage(0)->isVisible());
    EXPECT_EQ(tabs->builtPage(3)->geometry(), tabs->builtPage(0)->geometry());
    for (int tab : {1, 2, 4, 5})
        EXPECT_EQ(tabs->builtPage(tab), nullptr) << tab;
    // Asking for a page builds it, hidden; asking again gives the same page.
    CTabDialog* router = tabs->page(1);
    ASSERT_NE(router, nullptr);
    EXPECT_TRUE(router->isHidden());
    EXPECT_EQ(tabs->page(1), router);
    tabs->BuildAllPages();
    for (int tab = 0; tab < tabs->pageCount(); ++tab)
        EXPECT_NE(tabs->builtPage(tab), nullptr) << tab;
    EXPECT_EQ(tabs->page(tabs->pageCount()), nullptr);
}

// After a file, edits, an undo and set switches, each page shown for the first time shows
// what the page built at the start shows, and building it changes neither set nor block.
TEST_F(LatePagesTest, APageBuiltLateShowsTheSetAsAPageBuiltAtTheStart) {
    const QString path = dir.filePath(QStringLiteral("varied.eqs"));
    WriteVariedSets(path);
    Both([&](ProgramWindow& p) {
        ASSERT_TRUE(p.view->OpenSettingsFile(path));
        DragBand(p, 2, -40);
        QTest::mouseClick(p.view->control<QCheckBox>(kMuteBoxIds[3]), Qt::LeftButton);
        p.view->OnSetSelected(3);
        DragBand(p, 5, 30);
        ASSERT_TRUE(p.view->Undo());
        p.view->OnSetSelected(1);
        DragBand(p, 7, -20);
        ASSERT_TRUE(p.view->Undo());
        ASSERT_TRUE(p.view->Redo());
    });
    ASSERT_TRUE(SameBytes(eager.app->sets(), late.app->sets(), sizeof eager.app->sets()));
    ASSERT_EQ(late.app->currentSet(), 1u);

    eqCTabCtrl* lateTabs = late.view->tabControl();
    eqCTabCtrl* eagerTabs = eager.view->tabControl();
    PageDriver blockCheck(*late.app, nullptr);
    for (int tab = 1; tab < lateTabs->pageCount(); ++tab) {
        SCOPED_TRACE(lateTabs->GetItemText(tab).toStdString());
        ASSERT_EQ(lateTabs->builtPage(tab), nullptr);
        ParameterSet setsBefore[sonalis::kSetCount];
        std::memcpy(setsBefore, late.app->sets(), sizeof setsBefore);
        const sonalis::TargetBlock blockBefore = late.app->block();
        const bool modifiedBefore = late.view->IsModified();

        lateTabs->ShowPage(tab);
        eagerTabs->ShowPage(tab);
        ASSERT_NE(lateTabs->builtPage(tab), nullptr);

        EXPECT_TRUE(SameBytes(setsBefore, late.app->sets(), sizeof setsBefore));
        EXPECT_TRUE(SameBytes(&blockBefore, &late.app->block(), sizeof blockBefore))
            << block_diff::BlockDifferences(blockBefore, late.app->block());
        EXPECT_EQ(blockCheck.blockDifferences().toStdString(), "");
        EXPECT_EQ(late.view->IsModified(), modifiedBefore);
        // The channel selection and the record edited last belong to the output EQ page: only its
        // edits and its plot read them, so they agree from the moment it is built.
        if (lateTabs->builtPage(2) != nullptr) {
            EXPECT_EQ(late.app->selectedChannels(), eager.app->selectedChannels());
            EXPECT_EQ(late.app->lastRecord(), eager.app->lastRecord());
        }
        EXPECT_EQ(Shown(*lateTabs->builtPage(tab)), Shown(*eagerTabs->builtPage(tab)));
    }
    // The output page names each row's source as the routing page shows it.
    for (int k = 0; k < sonalis::kOutputCount; ++k) {
        auto* source = lateTabs->builtPage(2)->control<QLabel>(OutputEQId::kRows[k].source);
        auto* route = lateTabs->builtPage(1)->control<QComboBox>(RouterId::kRoutes[k].combo);
        ASSERT_TRUE(source != nullptr && route != nullptr);
        EXPECT_EQ(source->text(), route->currentText()) << k;
    }
    // Shown alike, they go on alike: one more switch, every page of both programs.
    Both([](ProgramWindow& p) { p.view->OnSetSelected(4); });
    for (int tab = 0; tab < lateTabs->pageCount(); ++tab)
        EXPECT_EQ(Shown(*lateTabs->builtPage(tab)), Shown(*eagerTabs->builtPage(tab))) << tab;
    EXPECT_TRUE(SameBytes(eager.app->sets(), late.app->sets(), sizeof eager.app->sets()));
    EXPECT_EQ(blockCheck.blockDifferences().toStdString(), "");
}

// The log shows what the link wrote before the log's page was built, then what follows, once each.
TEST_F(LatePagesTest, TheLogPageBuiltLateShowsTheLinesWrittenBefore) {
    CLink* link = late.view->link();
    ASSERT_NE(link, nullptr);
    link->AddLogLine(sonalis::LogKind::ST, "before the page");
    auto* log = late.view->page(5)->control<QListWidget>(CommId::Log);
    ASSERT_NE(log, nullptr);
    link->AddLogLine(sonalis::LogKind::ST, "after the page");
    QStringList lines;
    for (int row = 0; row < log->count(); ++row)
        lines << log->item(row)->text();
    const auto line = [](const char* text) {
        return QString::fromStdString(sonalis::FormatLogLine(sonalis::LogKind::ST, text));
    };
    EXPECT_EQ(lines.count(line("before the page")), 1);
    EXPECT_EQ(lines.count(line("after the page")), 1);
    EXPECT_LT(lines.indexOf(line("before the page")), lines.indexOf(line("after the page")));
}

// A block from the amplifier whose bytes the set packs differently (another program's
// designs, a gain between the set's steps): after the load, the block is what the merged
// set builds, whether the output page is built or not, and the set is what the merge gives.
TEST_F(LatePagesTest, ALoadedBlockIsRebuiltFromTheMergedSetWithOrWithoutTheOutputPage) {
    ASSERT_EQ(late.view->tabControl()->builtPage(2), nullptr);
    Both([](ProgramWindow& program) {
        sonalis::CSonalisApp& app = *program.app;
        ParameterSet sent = app.current();
        sent.inputGain = -4.0f;
        sonalis::TargetBlock received = sonalis::BuildTargetBlock(sent, app.generator());
        received.outputs[2].gainCode += 12345;
        reinterpret_cast<std::uint8_t*>(&received.outputs[5].filterCoefficients[3])[0] ^= 0x5A;
        const sonalis::TargetBlock built = sonalis::BuildTargetBlock(sent, app.generator());
        ASSERT_FALSE(SameBytes(&received, &built, sizeof built)); // the case this test is about

        sonalis::CSonalisApp reference;
        reference.ReplaceSets(app.sets());
        reference.SelectSet(app.currentSet());
        reference.InstallBlock(received);
        reference.LoadSetFromBlock();

        app.InstallBlock(received); // as the exchange leaves it before the set follows
        ASSERT_NE(program.view->link(), nullptr);
        sonalis::LoadSetAndRefreshPages(app, *program.view->link());
        EXPECT_TRUE(SameBytes(&app.current(), &reference.current(), sizeof(ParameterSet)));
        EXPECT_FLOAT_EQ(app.current().inputGain, -4.0f);
        const sonalis::TargetBlock expected = sonalis::BuildTargetBlock(app.current(), app.generator());
        EXPECT_TRUE(SameBytes(&app.block(), &expected, sizeof expected))
            << block_diff::BlockDifferences(expected, app.block());
    });
    EXPECT_EQ(late.view->tabControl()->builtPage(2), nullptr);
    EXPECT_TRUE(SameBytes(eager.app->sets(), late.app->sets(), sizeof eager.app->sets()));
    EXPECT_TRUE(SameBytes(&eager.app->block(), &late.app->block(), sizeof(sonalis::TargetBlock)));
}

} // namespace
