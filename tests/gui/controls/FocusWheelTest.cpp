// Keyboard focus, the mouse wheel and repainting of the skinned controls, with
// real key and wheel events: every focusable skinned control shows a focus mark
// in the highlight colour (following a masked button's shape), the wheel moves
// a hovered or focused slider one step per notch, the arrow keys move between
// the radio buttons of one group, and a setter repaints only when what the
// control shows changes.
#include "ControlsTestSupport.h"

#include "controls/BitmapSlider.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"

#include "QtTestCase.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <functional>

namespace {

const QColor kFace(200, 200, 190);

// A 24 x 24 round mask: black inside the circle, white (outside the button) around it.
QPixmap roundMask() {
    QImage mask(24, 24, QImage::Format_RGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int dx = 2 * x - 23, dy = 2 * y - 23;
            mask.setPixelColor(x, y, dx * dx + dy * dy <= 23 * 23 ? Qt::black : Qt::white);
        }
    return QPixmap::fromImage(mask);
}

QWheelEvent Wheel(QWidget* target, QPoint at, QPoint angle, bool inverted = false) {
    return QWheelEvent(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), angle, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, inverted);
}
// Turns the wheel over `target`, as the platform delivers it: to the widget under the cursor,
// then up to its window while nobody takes it (only events from the platform travel up).
bool TurnWheel(QWidget* target, QPoint angle, bool inverted = false) {
    QWheelEvent event = Wheel(target, target->rect().center(), angle, inverted);
    QSpontaneKeyEvent::setSpontaneous(&event);
    return qApp->notify(target, &event) && event.isAccepted();
}

// A window with an edit that holds the focus first, then the control under test.
struct Window {
    NotifyRecorder page;
    QLineEdit* before = new QLineEdit(&page);
    QLabel* elsewhere = new QLabel(QStringLiteral("elsewhere"), &page);

    Window() {
        page.resize(200, 200);
        before->setGeometry(0, 0, 60, 20);
        elsewhere->setGeometry(0, 150, 80, 20);
    }
    bool show() {
        page.show();
        QApplication::setActiveWindow(&page);
        if (!QTest::qWaitForWindowActive(&page))
            return false;
        before->setFocus(Qt::OtherFocusReason);
        return before->hasFocus();
    }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

using Setter = std::function<void(QWidget&)>;

} // namespace

Q_DECLARE_METATYPE(Setter)

class FocusWheelTest : public QObject {
    Q_OBJECT

private slots:
    void focusMarkOnEverySkinnedControl_data() {
        QTest::addColumn<int>("kind"); // CxSkinButton kind, or -1 for a slider
        QTest::newRow("push button") << int(CxSkinButton::PushButton);
        QTest::newRow("check box") << int(CxSkinButton::CheckBox);
        QTest::newRow("channel LED (radio)") << int(CxSkinButton::RadioButton);
        QTest::newRow("slider") << -1;
    }
    void focusMarkOnEverySkinnedControl() {
        QFETCH(int, kind);
        Window window;
        QWidget* control = nullptr;
        if (kind >= 0) {
            auto* button = new CxSkinButton(static_cast<CxSkinButton::Kind>(kind), QString(), &window.page);
            QVERIFY(button->SetSkin(solid(24, 24, kFace), solid(24, 24, kFace.darker()), solid(24, 24, kFace),
                                    roundMask()));
            control = button;
        } else {
            auto* slider = new CBitmapSlider(&window.page);
            slider->resize(20, 80);
            slider->SetVertical(true);
            slider->SetBitmapChannel(keyedSolid(20, 80, kFace));
            control = slider;
        }
        control->move(70, 40);
        QVERIFY(window.show());
        const QImage plain = control->grab().toImage();

        QTest::keyClick(window.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        const QImage marked = control->grab().toImage();
        const QColor highlight = control->palette().color(QPalette::Highlight);
        const QRegion shape = control->mask().isEmpty() ? QRegion(control->rect()) : control->mask();
        int changed = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) == marked.pixel(x, y))
                    continue;
                ++changed;
                QCOMPARE(marked.pixelColor(x, y), highlight);
                QVERIFY2(shape.contains(QPoint(x, y)), "the mark stays inside the control's shape");
            }
        QVERIFY2(changed >= 8, "the focused control shows a mark");

        QTest::keyClick(control, Qt::Key_Tab);
        QVERIFY(!control->hasFocus());
        QCOMPARE(control->grab().toImage(), plain);
    }

    void wheelMovesTheSliderOneStepPerNotch_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QList<int>>("deltas"); // angle deltas of the events, 120 a notch
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<QList<int>>("positions"); // each `moved` signalled
        // Up moves the thumb up on a vertical slider (its minimum is at the top), right on a horizontal one.
        QTest::newRow("vertical, one notch up") << true << QList<int>{120} << false << QList<int>{9};
        QTest::newRow("vertical, two notches down")
            << true << QList<int>{-120, -120} << false << QList<int>{11, 12};
        QTest::newRow("horizontal, one notch up") << false << QList<int>{120} << false << QList<int>{11};
        QTest::newRow("two notches in one event") << false << QList<int>{240} << false << QList<int>{12};
        QTest::newRow("fine wheel: halves add up")
            << false << QList<int>{60, 30, 30} << false << QList<int>{11};
        QTest::newRow("natural scrolling") << false << QList<int>{120} << true << QList<int>{9};
        QTest::newRow("stops at the end") << false << QList<int>{120 * 12} << false << QList<int>{20};
    }
    void wheelMovesTheSliderOneStepPerNotch() {
        QFETCH(bool, vertical);
        QFETCH(QList<int>, deltas);
        QFETCH(bool, inverted);
        QFETCH(QList<int>, positions);
        NotifyRecorder page;
        auto* slider = new CBitmapSlider(&page);
        page.listen(slider);
        slider->SetControlId(1360);
        slider->SetVertical(vertical);
        slider->resize(vertical ? 20 : 110, vertical ? 110 : 20);
        slider->SetRange(0, 20);
        slider->SetPos(10);
        for (int delta : deltas)
            QVERIFY(TurnWheel(slider, QPoint(0, delta), inverted));
        QCoreApplication::sendPostedEvents(&page);
        QList<int> posted;
        for (const Notify& n : page.received) {
            QCOMPARE(n.message, SliderMoved);
            QCOMPARE(n.id, 1360);
            posted << n.position;
        }
        QCOMPARE(posted, positions);
        QCOMPARE(slider->GetPos(), positions.back());
        // At the end a further notch posts nothing.
        page.received.clear();
        if (positions.back() == 20) {
            TurnWheel(slider, QPoint(0, vertical ? -120 : 120));
            QCoreApplication::sendPostedEvents(&page);
            QVERIFY(page.received.empty());
        }
    }

    // The wheel over a control that does not take it reaches the focused slider; with no
    // slider focused it moves nothing.
    void wheelReachesTheFocusedSliderFromElsewhere() {
        Window window;
        auto* slider = new CBitmapSlider(&window.page);
        slider->setGeometry(70, 40, 20, 110);
        slider->SetVertical(true);
        slider->SetRange(0, 20);
        slider->SetPos(10);
        QVERIFY(window.show());
        TurnWheel(window.elsewhere, QPoint(0, 120));
        QCOMPARE(slider->GetPos(), 10);
        slider->setFocus(Qt::TabFocusReason);
        TurnWheel(window.elsewhere, QPoint(0, 120));
        QCOMPARE(slider->GetPos(), 9);
        // A hovered slider takes the wheel itself, the focused one stays.
        auto* other = new CBitmapSlider(&window.page);
        other->setGeometry(120, 40, 20, 110);
        other->SetVertical(true);
        other->SetRange(0, 20);
        other->SetPos(5);
        other->show();
        TurnWheel(other, QPoint(0, -120));
        QCOMPARE(other->GetPos(), 6);
        QCOMPARE(slider->GetPos(), 9);
        // Focus elsewhere: the slider no longer listens.
        window.before->setFocus(Qt::TabFocusReason);
        TurnWheel(window.elsewhere, QPoint(0, 120));
        QCOMPARE(slider->GetPos(), 9);
    }

    // Arrow keys move the focus and the check between the radios of one group, in the
    // order they stand on the page; another group's radios are not reached.
    void arrowKeysMoveBetweenTheRadiosOfOneGroup() {
        Window window;
        CxSkinButton* radios[4];
        for (int k = 0; k < 4; ++k) {
            radios[k] = new CxSkinButton(CxSkinButton::RadioButton, QString(), &window.page);
            radios[k]->SetRadioGroup(k < 3 ? 1 : 2);
            radios[k]->setGeometry(100, 10 + 20 * (k == 0 ? 1 : k == 1 ? 0 : k), 12, 12); // 1 stands above 0
        }
        QVERIFY(window.show());
        QSignalSpy clicks(radios[2], &QAbstractButton::clicked);
        radios[1]->setFocus(Qt::TabFocusReason);
        radios[1]->SetCheck(true);
        QTest::keyClick(radios[1], Qt::Key_Down);
        QVERIFY(radios[0]->hasFocus());
        QVERIFY(radios[0]->GetCheck());
        QVERIFY(!radios[1]->GetCheck());
        QTest::keyClick(radios[0], Qt::Key_Right);
        QVERIFY(radios[2]->hasFocus());
        QVERIFY(radios[2]->GetCheck());
        QCOMPARE(clicks.count(), 1); // as a click, so the page hears of it
        // The last of the group stays; the other group's radio is not reached.
        QTest::keyClick(radios[2], Qt::Key_Down);
        QVERIFY(radios[2]->hasFocus());
        QVERIFY(!radios[3]->GetCheck());
        QTest::keyClick(radios[2], Qt::Key_Up);
        QTest::keyClick(radios[0], Qt::Key_Left);
        QVERIFY(radios[1]->hasFocus());
        QVERIFY(radios[1]->GetCheck());
        QTest::keyClick(radios[1], Qt::Key_Up);
        QVERIFY(radios[1]->hasFocus());
    }

    // Showing a set places every control again: only a change of what it shows repaints it.
    void settersRepaintOnlyOnChange_data() {
        QTest::addColumn<int>("control"); // 0 slider, 1 skinned button, 2 read-out
        QTest::addColumn<Setter>("set");
        QTest::addColumn<bool>("repaints");
        const auto slider = [](QWidget& w) -> CBitmapSlider& { return static_cast<CBitmapSlider&>(w); };
        const auto button = [](QWidget& w) -> CxSkinButton& { return static_cast<CxSkinButton&>(w); };
        const auto edit = [](QWidget& w) -> CReadOnlyEdit& { return static_cast<CReadOnlyEdit&>(w); };
        QTest::newRow("slider: same position")
            << 0 << Setter([=](QWidget& w) { slider(w).SetPos(5); }) << false;
        QTest::newRow("slider: new position")
            << 0 << Setter([=](QWidget& w) { slider(w).SetPos(6); }) << true;
        QTest::newRow("slider: same range")
            << 0 << Setter([=](QWidget& w) { slider(w).SetRange(0, 20); }) << false;
        QTest::newRow("slider: new range")
            << 0 << Setter([=](QWidget& w) { slider(w).SetRange(0, 40); }) << true;
        QTest::newRow("slider: same direction")
            << 0 << Setter([=](QWidget& w) { slider(w).SetVertical(true); }) << false;
        QTest::newRow("slider: same focus mark rule")
            << 0 << Setter([=](QWidget& w) { slider(w).DrawFocusRect(true); }) << false;
        QTest::newRow("button: same text colour")
            << 1 << Setter([=](QWidget& w) { button(w).SetTextColor(Qt::black); }) << false;
        QTest::newRow("button: new text colour")
            << 1 << Setter([=](QWidget& w) { button(w).SetTextColor(Qt::red); }) << true;
        QTest::newRow("button: same check")
            << 1 << Setter([=](QWidget& w) { button(w).SetCheck(false); }) << false;
        QTest::newRow("read-out: same colours") << 2 << Setter([=](QWidget& w) {
            edit(w).SetTextColor(QColor::fromRgb(CReadOnlyEdit::kDefaultText));
            edit(w).SetBackgroundColor(QColor::fromRgb(CReadOnlyEdit::kDefaultBackground));
        }) << false;
        QTest::newRow("read-out: new text colour")
            << 2 << Setter([=](QWidget& w) { edit(w).SetTextColor(Qt::yellow); }) << true;
    }
    void settersRepaintOnlyOnChange() {
        QFETCH(int, control);
        QFETCH(Setter, set);
        QFETCH(bool, repaints);
        QWidget window;
        window.resize(200, 200);
        QWidget* widget = nullptr;
        if (control == 0) {
            auto* slider = new CBitmapSlider(&window);
            slider->setGeometry(10, 10, 20, 110);
            slider->SetVertical(true);
            slider->SetRange(0, 20);
            slider->SetPos(5);
            widget = slider;
        } else if (control == 1) {
            auto* button = new CxSkinButton(CxSkinButton::CheckBox, QStringLiteral("On"), &window);
            button->setGeometry(10, 10, 60, 20);
            button->SetTextColor(Qt::black);
            widget = button;
        } else {
            widget = new CReadOnlyEdit(&window);
            widget->setGeometry(10, 10, 60, 20);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        PaintCounter counter(widget);
        set(*widget);
        QApplication::processEvents();
        QCOMPARE(counter.paints > 0, repaints);
    }
};

SONALIS_QTEST(FocusWheelTest)
#include "FocusWheelTest.moc"
