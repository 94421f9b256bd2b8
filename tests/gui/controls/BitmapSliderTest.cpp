/*
 * Exercises CBitmapSlider through its setters, simulated mouse and key input, and grabbed images
 * of its face. Input goes to the slider, which posts notifications to its parent page; they reach
 * the page's received list only when posted events are delivered, so tests call deliver() before
 * they inspect messages. Expected numbers come from one mapping: the thumb centre travels over L
 * pixels, the face length minus the thumb length, starting half a thumb (h) from the edge. The
 * same mapping is checked forwards for painting and backwards for dragging, including ranges and
 * thumb sizes that leave nothing to divide by.
 */
#include "ControlsTestSupport.h"

#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"

#include "QtTestCase.h"

#include <QtTest>

namespace {

// The three colours differ clearly, so one sampled pixel tells whether channel, normal thumb or
// active thumb was painted there.
const QColor kChannel(20, 40, 200);
const QColor kThumb(220, 30, 30);
const QColor kActive(30, 220, 30);

// A page with one slider of the given face size and thumb, no channel bitmap.
struct Fixture {
    // Declared before the slider because members are initialised in declaration order and the
    // slider's constructor takes the page's address. The slider is a child of the page, which
    // deletes it; the fixture must not.
    NotifyRecorder page;
    CBitmapSlider* slider;

    Fixture(int width, int height, int thumbWidth, int thumbHeight, int minimum, int maximum,
            bool vertical = false)
        : slider(new CBitmapSlider(&page)) {
        page.resize(300, 300);
        page.listen(slider);
        slider->SetControlId(1360);
        slider->SetVertical(vertical);
        slider->resize(width, height);
        slider->SetRange(minimum, maximum);
        slider->SetBitmapThumb(keyedSolid(thumbWidth, thumbHeight, kThumb),
                               keyedSolid(thumbWidth, thumbHeight, kActive));
    }
    // Delivers what the slider signalled, as the event loop would once the handler returned.
    void deliver() { QCoreApplication::sendPostedEvents(&page); }
};

} // namespace

class BitmapSliderTest : public QObject {
    Q_OBJECT

private slots:
    void initialState() {
        CBitmapSlider slider;
        QCOMPARE(slider.GetRangeMin(), 0);
        QCOMPARE(slider.GetRangeMax(), 100);
        QCOMPARE(slider.GetPos(), 0);
        // The Page Up and Page Down rows below count on this default step, as the fixture does not
        // set one.
        QCOMPARE(slider.GetPageSize(), 20);
        QVERIFY(!slider.IsVertical());
        QVERIFY(slider.IsDrawFocusRect());
        QVERIFY(!slider.IsChannelSet());
        QVERIFY(!slider.IsThumbSet());
    }

    // Expected centres follow h + truncate((position - minimum) x L / (maximum - minimum)). For
    // -180 to 180 at 0 that is 5 + 180 x 100 / 360 = 55. For the shipped bitmaps in the middle it
    // is 6 + 32.5, cut to 38.
    void thumbCentre_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("channelId"); // 0: no channel, the face is 110 long
        QTest::addColumn<int>("thumbId");   // 0: a 10 pixel thumb
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("centre");
        // L = 100, h = 5.
        QTest::newRow("110/10 middle") << false << 0 << 0 << -180 << 180 << 0 << 55;
        QTest::newRow("110/10 minimum") << false << 0 << 0 << -180 << 180 << -180 << 5;
        QTest::newRow("110/10 maximum") << false << 0 << 0 << -180 << 180 << 180 << 105;
        QTest::newRow("110/10 truncates") << false << 0 << 0 << 0 << 3 << 1 << 38; // 33.3 -> 33
        QTest::newRow("110/10 vertical") << true << 0 << 0 << -180 << 180 << 0 << 55;
        // The shipped bitmaps: 77 long channels, 12 pixel thumbs; L = 65, h = 6.
        QTest::newRow("vertical top") << true << 170 << 169 << -200 << 200 << -200 << 6;
        QTest::newRow("vertical middle") << true << 170 << 169 << -200 << 200 << 0 << 38;
        QTest::newRow("vertical bottom") << true << 170 << 169 << -200 << 200 << 200 << 71;
        QTest::newRow("horizontal left") << false << 171 << 172 << -10 << 10 << -10 << 6;
        QTest::newRow("horizontal middle") << false << 171 << 172 << -10 << 10 << 0 << 38;
        QTest::newRow("horizontal right") << false << 171 << 172 << -10 << 10 << 10 << 71;
    }

    void thumbCentre() {
        QFETCH(bool, vertical);
        QFETCH(int, channelId);
        QFETCH(int, thumbId);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, position);
        QFETCH(int, centre);
        CBitmapSlider slider;
        slider.SetVertical(vertical);
        // A channel bitmap gives the control its size; without one the test has to size the widget
        // itself, since the client area then serves as the face.
        if (channelId != 0) {
            QVERIFY(slider.SetBitmapChannel(channelId));
            QVERIFY(slider.SetBitmapThumb(thumbId));
        } else {
            slider.resize(vertical ? 20 : 110, vertical ? 110 : 20);
            QVERIFY(slider.SetBitmapThumb(solid(vertical ? 20 : 10, vertical ? 10 : 20, kThumb)));
        }
        // The range has to come before the position, because SetPos clamps: under the default 0 to
        // 100, a position of -180 would become 0 and stay there.
        QVERIFY(slider.SetRange(minimum, maximum));
        slider.SetPos(position);
        QCOMPARE(slider.PositionToPixel(slider.GetPos()), centre);
        const int h = slider.GetHalfThumb();
        const QRect thumb = slider.GetThumbRect();
        // Along the track the thumb starts h before its centre, and across it at 0. A centre of 55
        // with h = 5 puts the horizontal thumb's left edge at 50.
        QCOMPARE(thumb.topLeft(), vertical ? QPoint(0, centre - h) : QPoint(centre - h, 0));
        QCOMPARE(thumb.size(), QSize(slider.GetThumbWidth(), slider.GetThumbHeight()));
    }

    // The painted face puts the thumb where the geometry says, over the channel.
    void paintsThumbAtItsPosition_data() {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("horizontal") << false;
        QTest::newRow("vertical") << true;
    }
    void paintsThumbAtItsPosition() {
        QFETCH(bool, vertical);
        CBitmapSlider slider;
        slider.SetVertical(vertical);
        QVERIFY(slider.SetBitmapChannel(keyedSolid(vertical ? 20 : 110, vertical ? 110 : 20, kChannel)));
        QVERIFY(slider.SetBitmapThumb(keyedSolid(vertical ? 20 : 10, vertical ? 10 : 20, kThumb)));
        slider.SetRange(0, 100);
        slider.SetPos(75); // centre 80
        const QImage face = slider.grab().toImage();
        // Samples along the track at 10 pixels across, the middle of the 20 pixel wide face, for
        // either orientation.
        const auto at = [&](int along) {
            return vertical ? face.pixelColor(10, along) : face.pixelColor(along, 10);
        };
        // A 10 pixel thumb centred on 80 covers 75 to 84, so 84 is its last pixel and 74 is the
        // last channel pixel before it.
        QCOMPARE(at(80), kThumb);
        QCOMPARE(at(76), kThumb);
        QCOMPARE(at(84), kThumb);
        QCOMPARE(at(74), kChannel);
        QCOMPARE(at(86), kChannel);
        QCOMPARE(at(20), kChannel);
    }

    void dragTruncatesTowardZero() {
        Fixture f(110, 20, 10, 20, -180, 180);
        press(f.slider, QPoint(55, 10)); // on the thumb centre: no jump
        f.deliver();
        QVERIFY(f.page.received.empty());
        // One pixel left of the centre gives (54 - 5) / 100 x 360 - 180 = -3.6. Rounding down
        // would give -4, so this row separates truncation from floor.
        drag(f.slider, QPoint(54, 10));
        QCOMPARE(f.slider->GetPos(), -3); // truncate(-3.6)
        f.deliver();
        QCOMPARE(f.page.received.size(), size_t(1));
        QCOMPARE(f.page.received[0].message, SliderMoving);
        QCOMPARE(f.page.received[0].id, 1360);
        QCOMPARE(f.page.received[0].position, -3);
    }

    void clickAwayJumpsAndReleasePostsMoved() {
        Fixture f(110, 20, 10, 20, -180, 180);
        press(f.slider, QPoint(90, 10));
        // Posted, not sent: nothing has arrived while the handler ran.
        QVERIFY(f.page.received.empty());
        // Backwards, 126 gives 5 + 306 x 100 / 360 = 90, so the jump puts the thumb centre exactly
        // under the mouse.
        QCOMPARE(f.slider->PositionToPixel(f.slider->GetPos()), 90);
        QCOMPARE(f.slider->GetPos(), 126); // truncate(85 / 100 x 360 - 180)
        release(f.slider, QPoint(90, 10));
        QVERIFY(f.page.received.empty());
        f.deliver();
        // The jump on press posts SliderMoving and the release posts SliderMoved; releasing on the
        // same pixel adds no further SliderMoving.
        QCOMPARE(f.page.received.size(), size_t(2));
        QCOMPARE(f.page.received[0].message, SliderMoving);
        QCOMPARE(f.page.received[0].position, 126);
        QCOMPARE(f.page.received[1].message, SliderMoved);
        QCOMPARE(f.page.received[1].id, 1360);
        QCOMPARE(f.page.received[1].position, 126);
        QVERIFY(!f.slider->IsDragging());
    }

    void grabOffsetKeepsThumbUnderMouse() {
        Fixture f(110, 20, 10, 20, 0, 100); // position 0: centre 5
        press(f.slider, QPoint(8, 10));     // 3 right of the centre, within h
        QCOMPARE(f.slider->GetPos(), 0);
        // The offset of 3 taken at the press is subtracted again: 58 - 3 = 55, which maps to
        // position 50. Without it the thumb would jump by 3 pixels at the first movement.
        drag(f.slider, QPoint(58, 10));
        QCOMPARE(f.slider->PositionToPixel(f.slider->GetPos()), 55);
        QCOMPARE(f.slider->GetPos(), 50);
    }

    void dragBeyondEndsStopsAtTheEnds() {
        Fixture f(110, 20, 10, 20, -180, 180);
        press(f.slider, QPoint(55, 10));
        // The wanted centre is limited to h and h + L, here 5 and 105, before it becomes a
        // position.
        drag(f.slider, QPoint(500, 10));
        QCOMPARE(f.slider->GetPos(), 180);
        QCOMPARE(f.slider->PositionToPixel(f.slider->GetPos()), 105);
        drag(f.slider, QPoint(-70, 10));
        QCOMPARE(f.slider->GetPos(), -180);
        QCOMPARE(f.slider->PositionToPixel(f.slider->GetPos()), 5);
        // Further out changes no pixel and posts nothing more.
        f.deliver();
        const size_t before = f.page.received.size();
        // Both -70 and -90 are limited to centre 5, where the thumb already is, so there is
        // nothing to report.
        drag(f.slider, QPoint(-90, 10));
        f.deliver();
        QCOMPARE(f.page.received.size(), before);
    }

    void movingPostedPerPixelEvenWithSamePosition() {
        Fixture f(110, 20, 10, 20, 0, 10); // 10 pixels per step
        press(f.slider, QPoint(5, 10));
        // The position stays 0, so its centre stays at 5: every other centre posts.
        drag(f.slider, QPoint(6, 10));
        drag(f.slider, QPoint(7, 10));
        // The comparison is with the centre computed from the position, 5, and not with the last
        // mouse pixel, 7; otherwise this move would post a third message.
        drag(f.slider, QPoint(5, 10)); // the current centre: nothing
        f.deliver();
        QCOMPARE(f.page.received.size(), size_t(2));
        for (const Notify& n : f.page.received) {
            QCOMPARE(n.message, SliderMoving);
            QCOMPARE(n.position, 0);
        }
    }

    void verticalDragUsesY() {
        Fixture f(20, 110, 20, 10, -100, 100, true);
        // On a 110 pixel high face, y = 105 is h + L, the far end of the track. The x coordinate
        // plays no part.
        press(f.slider, QPoint(10, 105));
        QCOMPARE(f.slider->GetPos(), 100); // the maximum is at the bottom
        release(f.slider, QPoint(10, 105));
        f.deliver();
        QCOMPARE(f.page.received.back().message, SliderMoved);
        QCOMPARE(f.page.received.back().position, 100);
    }

    void releaseWithoutDragStillPostsMoved() {
        Fixture f(110, 20, 10, 20, 0, 100);
        f.slider->SetPos(40);
        // No press came before, so the point (3, 3) must not move the thumb; the message carries
        // the position that was set, 40.
        release(f.slider, QPoint(3, 3));
        f.deliver();
        QCOMPARE(f.page.received.size(), size_t(1));
        QCOMPARE(f.page.received[0].message, SliderMoved);
        QCOMPARE(f.page.received[0].position, 40);
    }

    void activeThumbWhileDragging() {
        Fixture f(110, 20, 10, 20, 0, 100);
        QVERIFY(f.slider->HasActiveThumb());
        // The thumb starts at centre 5, so this press jumps it to centre 55, under the pixel
        // sampled next. Both grabs then look at the same spot and differ only in the dragging
        // state.
        press(f.slider, QPoint(55, 10));
        QCOMPARE(f.slider->grab().toImage().pixelColor(55, 10), kActive);
        release(f.slider, QPoint(55, 10));
        QCOMPARE(f.slider->grab().toImage().pixelColor(55, 10), kThumb);
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        // Range -50 to 50, page step 20.
        QTest::newRow("left") << int(Qt::Key_Left) << false << 0 << -1;
        QTest::newRow("up") << int(Qt::Key_Up) << true << 0 << -1;
        QTest::newRow("right") << int(Qt::Key_Right) << false << 0 << 1;
        QTest::newRow("down") << int(Qt::Key_Down) << true << 0 << 1;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << false << 0 << -20;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << false << 0 << 20;
        // The page step stops at the range end: 45 + 20 = 65 becomes 50. The row below mirrors it
        // at the start.
        QTest::newRow("page down near end") << int(Qt::Key_PageDown) << false << 45 << 50;
        QTest::newRow("page up near start") << int(Qt::Key_PageUp) << false << -45 << -50;
        QTest::newRow("home") << int(Qt::Key_Home) << false << 13 << -50;
        QTest::newRow("end vertical") << int(Qt::Key_End) << true << 13 << 50;
        // In this row and the next the key changes nothing, yet the test still expects one
        // message.
        QTest::newRow("left at minimum") << int(Qt::Key_Left) << false << -50 << -50;
        QTest::newRow("end at maximum") << int(Qt::Key_End) << false << 50 << 50;
    }

    void keys() {
        QFETCH(int, key);
        QFETCH(bool, vertical);
        QFETCH(int, start);
        QFETCH(int, expected);
        Fixture f(vertical ? 20 : 110, vertical ? 110 : 20, vertical ? 20 : 10, vertical ? 10 : 20, -50, 50,
                  vertical);
        // SetPos posts nothing itself; the single message counted below belongs to the key.
        f.slider->SetPos(start);
        QTest::keyClick(f.slider, static_cast<Qt::Key>(key));
        QCOMPARE(f.slider->GetPos(), expected);
        QVERIFY(f.page.received.empty());
        f.deliver();
        // Posted even when the position did not change.
        QCOMPARE(f.page.received.size(), size_t(1));
        QCOMPARE(f.page.received[0].message, SliderMoved);
        QCOMPARE(f.page.received[0].position, expected);
        // Handled keys are consumed, so the page does not act on them a second time.
        QVERIFY(f.page.keysReachingPage.empty());
    }

    void endOnVerticalPutsThumbAtTheBottom() {
        CBitmapSlider slider;
        slider.SetVertical(true);
        QVERIFY(slider.SetBitmapChannel(BitmapId::ChannelVertical));
        QVERIFY(slider.SetBitmapThumb(BitmapId::ThumbVertical, BitmapId::ThumbActive));
        slider.SetRange(-100, 100);
        QTest::keyClick(&slider, Qt::Key_End);
        QCOMPARE(slider.GetPos(), 100);
        // QRect::bottom() is the last row inside the thumb, hence height() - 1 for a thumb flush
        // with the lower edge.
        QCOMPARE(slider.GetThumbRect().bottom(), slider.height() - 1);
    }

    void otherKeysReachThePage() {
        Fixture f(110, 20, 10, 20, 0, 100);
        QTest::keyClick(f.slider, Qt::Key_Return);
        QTest::keyClick(f.slider, Qt::Key_A);
        f.deliver();
        QVERIFY(f.page.received.empty());
        // Keys the slider does not use pass on to its parent, in the order typed and without
        // posting a message.
        QCOMPARE(f.page.keysReachingPage, (std::vector<int>{Qt::Key_Return, Qt::Key_A}));
    }

    void keepsArrowsButTabMovesFocus() {
        NotifyRecorder page;
        auto* first = new CBitmapSlider(&page);
        auto* second = new CBitmapSlider(&page);
        first->setGeometry(0, 0, 110, 20);
        second->setGeometry(0, 40, 110, 20);
        page.show();
        // Keyboard focus needs a shown and active window. Activation happens asynchronously, so
        // the focus is polled with QTRY_VERIFY instead of being checked once.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        // Down counts on a horizontal slider too, so the two arrows take the position from 0 to 2.
        // Neither may be used for moving the focus to the other slider.
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(first, Qt::Key_Right);
        QVERIFY(first->hasFocus());
        QCOMPARE(first->GetPos(), 2);
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(!first->HasFocusFlag());
        QVERIFY(second->HasFocusFlag());
    }

    void focusRectangle() {
        NotifyRecorder page;
        auto* slider = new CBitmapSlider(&page);
        slider->setGeometry(10, 10, 110, 20);
        QVERIFY(slider->SetBitmapThumb(solid(10, 20, kThumb)));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
        press(slider, QPoint(80, 10)); // a click takes the focus
        release(slider, QPoint(80, 10));
        QTRY_VERIFY(slider->HasFocusFlag());
        // IsFocusRectDrawn() reports what the last painting did, so each check needs a grab()
        // first to force one.
        slider->grab();
        QVERIFY(slider->IsFocusRectDrawn());
        slider->DrawFocusRect(false);
        slider->grab();
        QVERIFY(!slider->IsFocusRectDrawn());
        // Switched back on so that losing the focus is the only reason left for the rectangle to
        // vanish.
        slider->DrawFocusRect(true);
        slider->clearFocus();
        // The flag follows the focus at once, while the drawn state changes only with the next
        // painting.
        QVERIFY(!slider->HasFocusFlag());
        slider->grab();
        QVERIFY(!slider->IsFocusRectDrawn());
    }

    void disabledDrawsOnlyChannelAndIgnoresInput() {
        Fixture f(110, 20, 10, 20, 0, 100);
        QVERIFY(f.slider->SetBitmapChannel(keyedSolid(110, 20, kChannel)));
        f.slider->SetPos(50);
        f.slider->setEnabled(false);
        // Pixel 55 is the thumb centre for position 50, so seeing the channel colour there shows
        // that the thumb was left out.
        QCOMPARE(f.slider->grab().toImage().pixelColor(55, 10), kChannel);
        press(f.slider, QPoint(90, 10));
        release(f.slider, QPoint(90, 10));
        QTest::keyClick(f.slider, Qt::Key_Home);
        f.deliver();
        // Had the input been accepted, the click would have moved the position to 85 and Home to
        // 0.
        QCOMPARE(f.slider->GetPos(), 50);
        QVERIFY(f.page.received.empty());
        f.slider->setEnabled(true);
        QCOMPARE(f.slider->grab().toImage().pixelColor(55, 10), kThumb);
    }

    void channelBitmapSizesTheControlInPlace() {
        NotifyRecorder page;
        auto* slider = new CBitmapSlider(&page);
        slider->setGeometry(30, 40, 100, 100);
        QVERIFY(slider->SetBitmapChannel(BitmapId::ChannelVertical));
        // The bitmap replaces the 100 x 100 size with its own, while the top left corner stays at
        // (30, 40).
        QCOMPARE(slider->geometry(), QRect(30, 40, 20, 77));
        QCOMPARE(slider->GetChannelWidth(), 20);
        QCOMPARE(slider->GetChannelHeight(), 77);
        QVERIFY(slider->IsChannelSet());
        // The channel's key colour is see-through: the page shows at the corner.
        const QImage face = slider->grab().toImage();
        QCOMPARE(face.pixelColor(0, 0).alpha(), 0);
    }

    void withoutChannelTheClientAreaIsTheFace() {
        CBitmapSlider slider;
        slider.resize(110, 24);
        QVERIFY(slider.SetBitmapThumb(solid(10, 24, kThumb)));
        QCOMPARE(slider.GetChannelWidth(), 110);
        QCOMPARE(slider.GetChannelHeight(), 24);
        // Track length is face length minus thumb length, 110 - 10.
        QCOMPARE(slider.GetTrackLength(), 100);
    }

    void missingBitmaps() {
        CBitmapSlider slider;
        // A valid thumb is set first, so the failing call below has something to clear; keeping
        // the old thumb would be caught.
        QVERIFY(slider.SetBitmapThumb(BitmapId::ThumbVertical));
        // An active thumb that does not exist: false, and no thumb at all.
        QVERIFY(!slider.SetBitmapThumb(BitmapId::ThumbVertical, 4242));
        QVERIFY(!slider.IsThumbSet());
        QVERIFY(!slider.HasActiveThumb());
        QCOMPARE(slider.GetThumbWidth(), 0);
        QVERIFY(!slider.SetBitmapThumb(4242));
        QVERIFY(!slider.SetBitmapChannel(4242));
        QVERIFY(!slider.IsChannelSet());
        slider.grab(); // paints without bitmaps
    }

    void rangeRules() {
        CBitmapSlider slider;
        slider.SetPos(80);
        QVERIFY(!slider.SetRange(10, 0)); // maximum below minimum: refused
        QCOMPARE(slider.GetRangeMin(), 0);
        QCOMPARE(slider.GetRangeMax(), 100);
        QVERIFY(slider.SetRange(-20, 20));
        // Changing the range also corrects the position: 80 lies above the new maximum and becomes
        // 20, without a call to SetPos.
        QCOMPARE(slider.GetPos(), 20); // clamped into the new range
        slider.SetPos(-1000);
        QCOMPARE(slider.GetPos(), -20);
    }

    // Empty ranges and thumbs that fill the channel leave no track to divide by.
    void degenerateGeometry_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("thumbWidth");
        // Here the track is still 100 pixels long but maximum - minimum is 0; in the other two
        // rows the track length is 0 or -20.
        QTest::newRow("empty range") << 7 << 7 << 10;
        QTest::newRow("thumb as wide as the channel") << 0 << 100 << 110;
        QTest::newRow("thumb wider than the channel") << 0 << 100 << 130;
    }
    void degenerateGeometry() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, thumbWidth);
        Fixture f(110, 20, thumbWidth, 20, minimum, maximum);
        // With no usable track or range the centre rests at h whatever the position: 5, 55 and 65
        // for the three rows.
        QCOMPARE(f.slider->PositionToPixel(f.slider->GetPos()), thumbWidth / 2);
        press(f.slider, QPoint(100, 10));
        drag(f.slider, QPoint(3, 10));
        release(f.slider, QPoint(3, 10));
        // Home and End set the range limits directly, so they work even where the mouse has no
        // track to move along.
        QTest::keyClick(f.slider, Qt::Key_End);
        QCOMPARE(f.slider->GetPos(), maximum);
        QTest::keyClick(f.slider, Qt::Key_Home);
        QCOMPARE(f.slider->GetPos(), minimum);
        f.slider->grab();
        f.deliver();
        // The number of messages is left open; what matters is that no position outside the range
        // was reported.
        for (const Notify& n : f.page.received)
            QVERIFY(n.position >= minimum && n.position <= maximum);
    }

    void extremeRangeDoesNotOverflow() {
        // The span here is 4294967295, more than an int can hold, so maximum - minimum has to be
        // computed in a wider type.
        Fixture f(110, 20, 10, 20, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        f.slider->SetPos(std::numeric_limits<int>::max());
        QCOMPARE(f.slider->PositionToPixel(f.slider->GetPos()), 105);
        // Adding the page step to the largest int would overflow; the position has to stay at the
        // maximum instead.
        QTest::keyClick(f.slider, Qt::Key_PageDown);
        QCOMPARE(f.slider->GetPos(), std::numeric_limits<int>::max());
        // Pixel 5 is h, the start of the track, so the press jumps across the whole span from the
        // largest int to the smallest.
        press(f.slider, QPoint(5, 10));
        QCOMPARE(f.slider->GetPos(), std::numeric_limits<int>::min());
    }
};

SONALIS_QTEST(BitmapSliderTest)
#include "BitmapSliderTest.moc"
