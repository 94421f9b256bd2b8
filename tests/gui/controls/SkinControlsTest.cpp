/*
 * Checks skinned buttons, buffered painting and the coloured read-out by rendering them into
 * images and comparing exact pixel colours. Button tests give each state image its own solid
 * colour, so one pixel tells which image was drawn, and a mask with a white strip tells what lies
 * outside the shape. Mouse input is mostly sent straight to the widget; only the hit-testing case
 * goes through the window, because direct events would skip the search for the widget under the
 * cursor. The painter tests draw on plain images, or on a fake printer that counts drawing calls,
 * and look at the target after the buffer's scope has closed.
 */
#include "ControlsTestSupport.h"

#include "controls/BitmapResource.h"
#include "controls/MemDC.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"

#include "QtTestCase.h"

#include <QPaintEngine>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The three face colours must stay different from each other and from the text colours used below,
// since the tests identify an image or a glyph by exact colour.
const QColor kNormal(30, 60, 200);
const QColor kPressed(200, 40, 40);
const QColor kHover(230, 200, 20);

// A 40 x 20 mask whose left 10 columns are white (outside the button).
QPixmap halfMask() {
    // Columns 0 to 9 are outside and 10 to 39 inside, so the tests use x = 20 for a point on the
    // button and x = 3 for one in the cut-away strip.
    QImage mask(40, 20, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            mask.setPixelColor(x, y, Qt::white);
    return QPixmap::fromImage(mask);
}

// A failed QVERIFY returns from this helper only: the failure is recorded, but the calling test
// runs on with a button whose skin was not accepted.
void skinSolid(CxSkinButton& button, int drawMode = CxSkinButton::DrawNormal) {
    QVERIFY(button.SetSkin(solid(40, 20, kNormal), solid(40, 20, kPressed), solid(40, 20, kHover), halfMask(),
                           drawMode));
}

// Each call renders the widget afresh, so a state change shows up without running the event loop,
// and the widget need not be on screen. Pixels outside the button's shape come back with alpha 0.
QColor faceAt(QWidget& widget, int x, int y) {
    return widget.grab().toImage().pixelColor(x, y);
}

// A paint device that reports itself as a printer and records what reaches it.
class RecordingEngine : public QPaintEngine {
public:
    int rects = 0;
    int pixmaps = 0;
    // QPainter becomes active on the device only if this returns true; otherwise no drawing call
    // would reach the counters.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Both the integer and the floating-point overload are counted, because QPainter chooses
    // between them according to the call and its transform.
    void drawRects(const QRect*, int count) override { rects += count; }
    void drawRects(const QRectF*, int count) override { rects += count; }
    // Copying an off-screen buffer to the device would arrive here, so a count of zero shows that
    // drawing went straight through.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++pixmaps; }
    // QPainter may hand a filled rectangle to a simple engine as a polygon, so polygons count as
    // rectangles too.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++rects; }
    Type type() const override { return User; }
};

// Owns its engine, so it has to outlive any painter opened on it: declare the printer before the
// painter.
class FakePrinter : public QPaintDevice {
public:
    // Mutable because paintEngine() is const but must hand out a pointer through which the painter
    // changes the engine.
    mutable RecordingEngine engine;
    // The device type is what marks this as a printer; the engine itself reports only a
    // user-defined type.
    int devType() const override { return QInternal::Printer; }
    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    // The sizes agree with each other: 200 pixels at 300 dots per inch are 200 / 300 * 25.4 =
    // 16.9, rounded to 17 millimetres. Change one and the others must follow.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 200;
        case PdmWidthMM:
        case PdmHeightMM:
            return 17;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 300;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0;
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

} // namespace

// Qt Test runs each private slot as a separate test. The class holds no data and every test builds
// its own widgets, so none depends on another having run first.
class SkinControlsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- CxSkinButton ----

    void drawModeZeroTakesTheMaskSizeAndShape() {
        QWidget page;
        // Declared after its parent so that it is destroyed first and leaves the page's child
        // list; in the reverse order the page would delete an object that lives on the stack.
        CxSkinButton box(CxSkinButton::CheckBox, QStringLiteral("Mute"), &page);
        box.setGeometry(20, 30, 50, 10); // the template's size does not matter
        QVERIFY(box.SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                            BitmapId::ButtonMask));
        // The position (20, 30) is kept and only the size changes, from 50 x 10 to the mask's 128
        // x 25.
        QCOMPARE(box.geometry(), QRect(20, 30, 128, 25));

        // The outline is exactly the mask's non-white pixels.
        const QImage mask = LoadBitmapResource(BitmapId::ButtonMask).toImage();
        const QRegion region = box.GetWindowRegion();
        QCOMPARE(box.mask(), region);
        int inside = 0;
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                // Masking with 0xFFFFFF drops the alpha byte, so only red, green and blue decide
                // whether a pixel is white.
                const bool opaque = (mask.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
                QCOMPARE(region.contains(QPoint(x, y)), opaque);
                inside += opaque ? 1 : 0;
            }
        }
        QVERIFY(!region.contains(QPoint(0, 0))); // rounded corner
        QVERIFY(region.contains(QPoint(64, 12)));
        // At least nine tenths of the rectangle must be inside: more than 2880 of 128 * 25 = 3200
        // pixels. This catches a region that has the right corner and centre but is mostly empty.
        QVERIFY(inside > 128 * 25 * 9 / 10);
    }

    void regionIsBuiltFromRowRuns() {
        QImage mask(8, 2, QImage::Format_RGB32);
        mask.fill(Qt::white);
        for (int x : {1, 2, 4, 5, 6})
            mask.setPixelColor(x, 0, QColor(10, 10, 10));
        mask.setPixelColor(7, 1, QColor(254, 255, 255)); // not pure white: inside
        const QRegion region = RegionFromMask(mask);
        // Row 0 has pixels 1-2 and 4-6 set, giving runs of width 2 and 3 split by the white pixel
        // 3; row 1 adds the single pixel 7. Three runs make three rectangles.
        QCOMPARE(region, QRegion(1, 0, 2, 1) + QRegion(4, 0, 3, 1) + QRegion(7, 1, 1, 1));
        QCOMPARE(region.rectCount(), 3);
    }

    void allWhiteMaskCannotBeSeenOrClicked() {
        QWidget page;
        page.resize(200, 100);
        auto* hidden = new CxSkinButton(CxSkinButton::PushButton, QStringLiteral("Hidden"), &page);
        auto* visible = new CxSkinButton(CxSkinButton::PushButton, QStringLiteral("Visible"), &page);
        // A null mask makes SetSkin return false, unlike the null hover image, which is accepted
        // elsewhere with a valid mask. The all-white mask on the next line is a different case: a
        // mask is given, but it leaves an empty region.
        QVERIFY(!hidden->SetSkin(solid(40, 20, kNormal), solid(40, 20, kPressed), QPixmap(), QPixmap()));
        hidden->SetSkin(solid(40, 20, kNormal), solid(40, 20, kPressed), QPixmap(), solid(40, 20, Qt::white));
        skinSolid(*visible);
        hidden->move(10, 10);
        visible->move(10, 50);
        QVERIFY(hidden->GetWindowRegion().isEmpty());
        QSignalSpy hiddenClicks(hidden, &QAbstractButton::clicked);
        QSignalSpy visibleClicks(visible, &QAbstractButton::clicked);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Clicks through the window reach whatever is under the cursor.
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(35, 20));
        // Window point (35, 60) is (25, 10) within the button placed at (10, 50), on the black
        // part of its mask. The point (13, 60) used further down is (3, 10), inside the white
        // strip.
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(35, 60));
        QCOMPARE(hiddenClicks.count(), 0);
        QCOMPARE(visibleClicks.count(), 1);
        // Outside the visible button's mask (its white left columns) is not the button.
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(13, 60));
        QCOMPARE(visibleClicks.count(), 1);
        const QImage shown = page.grab().toImage();
        // The hidden button's place must not show its normal colour: having no clickable area is
        // not enough, it must not be painted either.
        QVERIFY(shown.pixelColor(35, 20) != kNormal);
        QCOMPARE(shown.pixelColor(35, 60), kNormal);
    }

    void checkBoxToggles() {
        QWidget page;
        CxSkinButton box(CxSkinButton::CheckBox, QStringLiteral("Ch 1"), &page);
        skinSolid(box);
        QSignalSpy clicks(&box, &QAbstractButton::clicked);
        press(&box, QPoint(20, 10));
        QVERIFY(box.IsPressed());
        release(&box, QPoint(20, 10));
        QVERIFY(box.GetCheck());
        QVERIFY(!box.IsPressed());
        press(&box, QPoint(20, 10));
        release(&box, QPoint(20, 10));
        QVERIFY(!box.GetCheck());
        QCOMPARE(clicks.count(), 2);
        // Pressed, then released outside: unchanged.
        press(&box, QPoint(20, 10));
        // The button stays held during the move, so the release lands outside at x = 100 on a face
        // 40 wide and neither toggles the box nor emits a click.
        drag(&box, QPoint(100, 10));
        release(&box, QPoint(100, 10));
        QVERIFY(!box.GetCheck());
        QCOMPARE(clicks.count(), 2);
        // Space clicks as well.
        QTest::keyClick(&box, Qt::Key_Space);
        QVERIFY(box.GetCheck());
        box.SetCheck(false);
        QVERIFY(!box.GetCheck());
    }

    void pushButtonNeverChecks() {
        CxSkinButton button(CxSkinButton::PushButton, QStringLiteral("Reset"));
        skinSolid(button);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        // The request to check is ignored for this kind, so code that sets checks on a mixed set
        // of buttons leaves a push button unchecked.
        button.SetCheck(true);
        QVERIFY(!button.GetCheck());
        press(&button, QPoint(20, 10));
        release(&button, QPoint(20, 10));
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!button.GetCheck());
    }

    void radioGroup() {
        QWidget page;
        std::vector<CxSkinButton*> group;
        for (int i = 0; i < 3; ++i) {
            group.push_back(new CxSkinButton(CxSkinButton::RadioButton, QString(), &page));
            skinSolid(*group.back());
        }
        // The three radios above keep their default group while this one gets group 1. Its check
        // has to survive every change among the others, although all four share one parent.
        auto* otherGroup = new CxSkinButton(CxSkinButton::RadioButton, QString(), &page);
        otherGroup->SetRadioGroup(1);
        otherGroup->SetCheck(true);

        group[0]->SetCheck(true);
        press(group[2], QPoint(20, 10));
        release(group[2], QPoint(20, 10));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE((std::vector<bool>{group[0]->GetCheck(), group[1]->GetCheck(), group[2]->GetCheck()}),
                 (std::vector<bool>{false, false, true}));
        QVERIFY(otherGroup->GetCheck());
        // Clicking the checked radio keeps it checked.
        press(group[2], QPoint(20, 10));
        release(group[2], QPoint(20, 10));
        QVERIFY(group[2]->GetCheck());
        // Setting the check programmatically clears the others too.
        group[1]->SetCheck(true);
        QVERIFY(!group[2]->GetCheck());
        QTest::keyClick(group[0], Qt::Key_Space);
        QVERIFY(group[0]->GetCheck());
        QVERIFY(!group[1]->GetCheck());
    }

    void imagesFollowTheState() {
        QWidget page;
        CxSkinButton button(CxSkinButton::PushButton, QString(), &page);
        skinSolid(button);
        QCOMPARE(faceAt(button, 20, 10), kNormal);
        QCOMPARE(faceAt(button, 3, 10).alpha(), 0); // white mask pixels leave the background
        hover(&button, QPoint(20, 10));
        QVERIFY(button.IsMouseOver());
        QCOMPARE(faceAt(button, 20, 10), kHover);
        // No real cursor is involved, so nothing would produce a leave event by itself; it is sent
        // by hand to end the hover state.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(!button.IsMouseOver());
        QCOMPARE(faceAt(button, 20, 10), kNormal);
        // Pressed looks pressed only while the cursor is over the button.
        press(&button, QPoint(20, 10));
        // The press arrives without a preceding hover move and does not set the hover flag, so the
        // pressed image is not competing with the hover one.
        QVERIFY(!button.IsMouseOver());
        QCOMPARE(faceAt(button, 20, 10), kPressed);
        drag(&button, QPoint(100, 10));
        QCOMPARE(faceAt(button, 20, 10), kNormal);
        drag(&button, QPoint(21, 10));
        QCOMPARE(faceAt(button, 20, 10), kPressed);
        release(&button, QPoint(21, 10));
        // The release happens over the button, yet the face returns to normal and not to the hover
        // image, because no move without a held button has come since the leave.
        QCOMPARE(faceAt(button, 20, 10), kNormal);
        // A checked box keeps the pressed image.
        CxSkinButton box(CxSkinButton::CheckBox, QString(), &page);
        skinSolid(box);
        box.SetCheck(true);
        QCOMPARE(faceAt(box, 20, 10), kPressed);
    }

    void pressedTextMovesByOnePixel() {
        CxSkinButton box(CxSkinButton::CheckBox, QStringLiteral("I"));
        QFont font = box.font();
        // Without antialiasing every glyph pixel has the full text colour; blended edge pixels
        // would fail the exact comparison with white.
        font.setStyleStrategy(QFont::NoAntialias);
        font.setPixelSize(14);
        box.setFont(font);
        box.SetTextColor(Qt::white);
        skinSolid(box);
        // Finds the smallest rectangle around all white pixels, growing it from a null one.
        // Neither face colour is white, and the cut-away strip is transparent and so not equal to
        // opaque white, which leaves only the text.
        const auto whiteBounds = [&box] {
            const QImage face = box.grab().toImage();
            QRect bounds;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    if (face.pixelColor(x, y) == QColor(Qt::white))
                        bounds |= QRect(x, y, 1, 1);
            return bounds;
        };
        const QRect normal = whiteBounds();
        // Guards the comparison below: an empty rectangle would mean that no text was drawn at
        // all.
        QVERIFY(!normal.isEmpty());
        box.SetCheck(true);
        // Checking is enough to move the text, since a checked box uses the pressed look: bounds
        // starting at (18, 4), for example, would start at (19, 5).
        QCOMPARE(whiteBounds(), normal.translated(1, 1));
    }

    void disabledTextIsEngraved() {
        CxSkinButton button(CxSkinButton::PushButton, QStringLiteral("MUTE"));
        QFont font = button.font();
        font.setStyleStrategy(QFont::NoAntialias);
        font.setPixelSize(14);
        button.setFont(font);
        QPalette colours = button.palette();
        const QColor highlight(250, 250, 240);
        const QColor grey(110, 110, 110);
        colours.setColor(QPalette::Light, highlight);
        // Set for the disabled group only, so grey pixels can come only from text drawn in the
        // disabled state.
        colours.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
        button.setPalette(colours);
        button.SetTextColor(QColor(0, 0, 0));
        skinSolid(button);
        button.resize(80, 20);
        // The second skin replaces the half-white one with a full 80 x 20 shape, giving the whole
        // word room. In this draw mode the button takes its size from the mask, so the mask has to
        // be this wide as well.
        QVERIFY(button.SetSkin(solid(80, 20, kNormal), solid(80, 20, kPressed), QPixmap(),
                               solid(80, 20, Qt::black)));

        const auto count = [&button](QColor colour) { return countPixels(button, colour); };
        QVERIFY(count(Qt::black) > 0);
        QCOMPARE(count(highlight), 0);
        button.setEnabled(false);
        QCOMPARE(count(Qt::black), 0);
        // Engraving draws the text in two colours, so both the palette's light colour and the grey
        // must appear while the enabled text colour is gone completely.
        QVERIFY(count(highlight) > 0);
        QVERIFY(count(grey) > 0);
        QCOMPARE(faceAt(button, 2, 2), kNormal); // the disabled image is the normal one
        // Disabled ignores the mouse.
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        press(&button, QPoint(40, 10));
        release(&button, QPoint(40, 10));
        QCOMPARE(clicks.count(), 0);
    }

    void stretchAndTileModes() {
        CxSkinButton stretched;
        stretched.resize(80, 40);
        skinSolid(stretched, CxSkinButton::DrawStretch);
        QCOMPARE(stretched.size(), QSize(80, 40)); // keeps its own size
        // The white quarter of the mask stretches with the face.
        QVERIFY(!stretched.mask().contains(QPoint(18, 20)));
        QVERIFY(stretched.mask().contains(QPoint(22, 20)));
        QCOMPARE(faceAt(stretched, 70, 35), kNormal);
        QCOMPARE(faceAt(stretched, 18, 20).alpha(), 0);

        QImage pattern(4, 4, QImage::Format_RGB32);
        pattern.fill(kNormal);
        // One marked pixel in a 4 x 4 tile repeats wherever x and y are both multiples of 4: (12,
        // 8) hits it, while (13, 8) falls on the next column of the tile.
        pattern.setPixelColor(0, 0, kHover);
        CxSkinButton tiled;
        tiled.resize(40, 20);
        QVERIFY(tiled.SetSkin(QPixmap::fromImage(pattern), solid(4, 4, kPressed), QPixmap(),
                              solid(40, 20, Qt::black), CxSkinButton::DrawTile));
        QCOMPARE(faceAt(tiled, 0, 0), kHover);
        QCOMPARE(faceAt(tiled, 12, 8), kHover);
        QCOMPARE(faceAt(tiled, 13, 8), kNormal);

        CxSkinButton negative;
        negative.resize(90, 90);
        // A negative mode falls back to the normal one, which also means the 90 x 90 size is given
        // up for the mask's 40 x 20.
        skinSolid(negative, -3);
        QCOMPARE(negative.GetDrawMode(), int(CxSkinButton::DrawNormal));
        QCOMPARE(negative.size(), QSize(40, 20));
    }

    // ---- CMemDC ----

    void memDcCopiesOnDestruction() {
        QImage target(60, 60, QImage::Format_ARGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        painter.setBackground(QColor(kHover));
        {
            // The inner scope matters: the buffer reaches the target only when dc is destroyed.
            // With false as last argument the buffer starts out filled with the painter's
            // background, so pixels nobody draws on, such as (25, 25), overwrite the target too.
            CMemDC dc(painter, QRect(10, 10, 20, 20), false);
            QVERIFY(dc.isMemory());
            dc->fillRect(QRect(10, 10, 5, 5), kPressed);
            dc->fillRect(QRect(40, 40, 5, 5), kPressed);            // outside the rectangle: dropped
            QCOMPARE(target.pixelColor(12, 12), QColor(Qt::white)); // nothing on screen yet
        }
        QCOMPARE(target.pixelColor(12, 12), kPressed);
        QCOMPARE(target.pixelColor(25, 25), kHover); // filled with the background
        QCOMPARE(target.pixelColor(42, 42), QColor(Qt::white));
        QCOMPARE(target.pixelColor(5, 5), QColor(Qt::white));
        {
            // With true the buffer starts as a copy of the target, so (45, 45) stays white even
            // though the painter's background is still the hover colour.
            CMemDC dc(painter, QRect(30, 30, 20, 20), true);
            dc->fillRect(QRect(30, 30, 5, 5), kNormal);
        }
        QCOMPARE(target.pixelColor(32, 32), kNormal);
        QCOMPARE(target.pixelColor(45, 45), QColor(Qt::white)); // copy first: untouched pixels stay
    }

    void memDcKeepsTheTargetsCoordinates() {
        QImage target(100, 100, QImage::Format_ARGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        // The order counts: translating first maps a logical point to 2 * p + (10, 20), so (5, 5)
        // lands on (20, 30). Scaling first would double the offset as well.
        painter.translate(10, 20);
        painter.scale(2, 2);
        {
            CMemDC dc(painter, QRect(0, 0, 20, 20), true);
            dc->fillRect(QRect(5, 5, 2, 2), kPressed); // device (20..24, 30..34)
        }
        QCOMPARE(target.pixelColor(21, 31), kPressed);
        // This point and the next lie just outside the 4 x 4 device square, at its left edge and
        // past its lower right corner, so a shift or a wrong scale shows up.
        QCOMPARE(target.pixelColor(19, 31), QColor(Qt::white));
        QCOMPARE(target.pixelColor(25, 35), QColor(Qt::white));
    }

    void memDcOnAPrinterDrawsDirectly() {
        FakePrinter printer;
        QPainter painter(&printer);
        {
            CMemDC dc(painter, QRect(0, 0, 50, 50));
            QVERIFY(!dc.isMemory());
            // Compares addresses: on a printer the wrapper must hand back the caller's own
            // painter, not an equivalent one.
            QCOMPARE(&dc.painter(), &painter);
            dc->fillRect(QRect(5, 5, 10, 10), kPressed);
        }
        painter.end();
        QVERIFY(printer.engine.rects > 0);
        QCOMPARE(printer.engine.pixmaps, 0);
    }

    // ---- CReadOnlyEdit ----

    void readOnlyEditColours() {
        CReadOnlyEdit edit;
        QCOMPARE(edit.GetTextColor(), QColor(0, 255, 0));
        QCOMPARE(edit.GetBackgroundColor(), QColor(0, 0, 0));
        // The colours have to be set for all three palette groups, or the read-out would change
        // its look when its window loses focus or it is disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(edit.palette().color(group, QPalette::Text), QColor(0, 255, 0));
            QCOMPARE(edit.palette().color(group, QPalette::Base), QColor(0, 0, 0));
        }
        QFont font = edit.font();
        font.setStyleStrategy(QFont::NoAntialias);
        font.setPixelSize(16);
        edit.setFont(font);
        edit.resize(120, 26);
        edit.setText(QStringLiteral("888.8"));
        // The margin of 4 leaves out the frame drawn by the style. Of the 120 x 26 face, 112 x 18
        // = 2016 pixels remain, so the limit of 500 background pixels leaves ample room for the
        // digits.
        const auto count = [&edit](QColor colour) { return countPixels(edit, colour, 4); };
        QVERIFY(count(QColor(0, 255, 0)) > 10);
        QVERIFY(count(QColor(0, 0, 0)) > 500);

        edit.SetTextColor(QColor(255, 0, 0));
        edit.SetBackgroundColor(QColor(0, 0, 255));
        QCOMPARE(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
        // No trace of the old green may remain, which shows that the text is redrawn in the new
        // colour and not only that the palette reports it.
        QCOMPARE(count(QColor(0, 255, 0)), 0);
        QVERIFY(count(QColor(255, 0, 0)) > 10);
        QVERIFY(count(QColor(0, 0, 255)) > 500);
        edit.setReadOnly(true);
        edit.setEnabled(false);
        // Checks the rendered face and not just the palette, since a style may paint a disabled
        // edit with a different background.
        QVERIFY(count(QColor(0, 0, 255)) > 500);
    }
};

SONALIS_QTEST(SkinControlsTest)
#include "SkinControlsTest.moc"
