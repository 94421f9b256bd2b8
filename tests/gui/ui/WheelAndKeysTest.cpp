// The mouse wheel, the arrow keys and repainting in the whole program on the
// offscreen platform: a burst of wheel notches on a slider is one undo step
// that takes the set back whole, the arrow keys walk the "Equalizing Output"
// page's channel buttons, each selecting its channel as a click does, and an
// undo step repaints the one slider it moves, not every slider of the page.
#include "controls/BitmapSlider.h"
#include "controls/SkinButton.h"
#include "pages/input/InputEQ.h"
#include "pages/output/OutputEQ.h"
#include "pages/output/OutputEQIds.h"
#include "ui/TabCtrl.h"

#include "PageDriver.h"
#include "ProgramWindow.h"
#include "QtTestCase.h"

#include <QSet>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <chrono>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

// One notch of the wheel over `target`, as the platform delivers it.
void Notch(QWidget* target, int eighths) {
    const QPoint at = target->rect().center();
    QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, eighths),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

// Which sliders receive paint events while it lives.
class SliderPaints : public QObject {
public:
    SliderPaints() { qApp->installEventFilter(this); }
    ~SliderPaints() override { qApp->removeEventFilter(this); }
    QSet<QObject*> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<CBitmapSlider*>(watched) != nullptr)
            painted.insert(watched);
        return false;
    }
};

} // namespace

class WheelAndKeysTest : public QObject {
    Q_OBJECT

    ProgramWindow program;
    std::unique_ptr<sonalis::CSonalisApp>& app = program.app;
    CSonalisView*& view = program.view;
    std::chrono::steady_clock::time_point now{};

private slots:
    void init() {
        QVERIFY(program.start());
        view->history().SetClock([this] { return now; });
    }
    void cleanup() { program.stop(); }

    void aBurstOfNotchesIsOneUndoStep() {
        CTabDialog* page = view->page(0);
        PageDriver driver(*app, page);
        CBitmapSlider* band = page->control<CBitmapSlider>(InputId::kBands[4].slider);
        QVERIFY(band != nullptr);
        const sonalis::ParameterSet before = app->current();
        const int start = band->GetPos();
        const int set = static_cast<int>(app->currentSet());
        for (int k = 0; k < 3; ++k) {
            Notch(band, 120);
            driver.deliver();
            now += 100ms;
        }
        QCOMPARE(band->GetPos(), start - 3);
        QVERIFY(std::memcmp(&app->current(), &before, sizeof before) != 0);
        QCOMPARE(driver.blockDifferences(), QString());
        QCOMPARE(view->history().UndoCount(set), std::size_t{1});
        // After a pause the next notch is a step of its own.
        now += 2s;
        Notch(band, -120);
        driver.deliver();
        QCOMPARE(view->history().UndoCount(set), std::size_t{2});
        QVERIFY(view->Undo());
        QVERIFY(view->Undo());
        QVERIFY(std::memcmp(&app->current(), &before, sizeof before) == 0);
        QCOMPARE(band->GetPos(), start);
        QCOMPARE(driver.blockDifferences(), QString());
    }

    void anUndoStepRepaintsOnlyTheSliderItMoves() {
        CTabDialog* page = view->page(0);
        CBitmapSlider* band = page->control<CBitmapSlider>(InputId::kBands[4].slider);
        band->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(band, Qt::Key_PageDown);
        QCoreApplication::sendPostedEvents(page);
        QApplication::processEvents();
        QVERIFY(view->CanUndo());
        SliderPaints paints;
        QVERIFY(view->Undo());
        QCoreApplication::sendPostedEvents(page);
        QApplication::processEvents();
        QCOMPARE(paints.painted, QSet<QObject*>{band});
    }

    void arrowKeysWalkTheChannelButtons() {
        view->tabControl()->ShowPage(2);
        auto* page = qobject_cast<COutputEQ*>(view->page(2));
        QVERIFY(page != nullptr);
        namespace id = OutputEQId;
        // The row of "Ch n" and the one shown under it.
        const auto row = [&](int channel) {
            for (int k = 0; k < sonalis::kOutputCount; ++k)
                if (id::kRows[k].label == channel)
                    return k;
            return -1;
        };
        auto* first = page->control<CxSkinButton>(id::kRows[row(1)].radio);
        auto* second = page->control<CxSkinButton>(id::kRows[row(2)].radio);
        QVERIFY(first != nullptr && second != nullptr);
        QVERIFY(second->y() > first->y());
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(app->selectedChannels(), std::uint8_t(0x80u >> row(1)));
        QTest::keyClick(first, Qt::Key_Down);
        QVERIFY(second->hasFocus());
        QVERIFY(second->GetCheck());
        QVERIFY(!first->GetCheck());
        QCOMPARE(app->selectedChannels(), std::uint8_t(0x80u >> row(2)));
        QCOMPARE(page->currentChannel, std::uint8_t(row(2)));
        QTest::keyClick(second, Qt::Key_Up);
        QVERIFY(first->hasFocus());
        QCOMPARE(app->selectedChannels(), std::uint8_t(0x80u >> row(1)));
    }
};

SONALIS_QTEST(WheelAndKeysTest)
#include "WheelAndKeysTest.moc"
