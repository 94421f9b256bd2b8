/*
 * Pins down the numbered bitmap resources and the two helpers that prepare them for drawing.
 * Bitmaps are loaded by id, checked against literal sizes and against the table, and then passed
 * through MakeTopLeftTransparent for colour keying or RegionFromMask for shapes. Further checks
 * sample single pixels or average the brightness, so replaced artwork with the right size but the
 * wrong look can still fail. The tests share no state and do not depend on their order.
 */
#include "controls/BitmapResource.h"

#include "QtTestCase.h"

#include <QtTest>

namespace {

// Weights red, green and blue by the usual luma factors, which add up to 1, so the mean stays
// within 0 to 255; QColor(0, 128, 0) gives about 75. QRect::right() and bottom() are the last
// pixels inside, hence the <= in both loops.
double meanLuminance(const QImage& image, const QRegion& where) {
    double sum = 0;
    int count = 0;
    for (const QRect& r : where) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
                ++count;
            }
        }
    }
    // An empty region yields 0 instead of 0 / 0, so a mask without a shape fails the lower limits
    // used below.
    return count != 0 ? sum / count : 0;
}

} // namespace

class BitmapResourcesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs its namesake once per row.
    void everyBitmapLoadsWithItsSize_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QSize>("size");
        QTest::newRow("155 background") << 155 << QSize(1024, 768);
        QTest::newRow("162 button pressed") << 162 << QSize(128, 25);
        QTest::newRow("163 button normal") << 163 << QSize(128, 25);
        QTest::newRow("164 button mask") << 164 << QSize(128, 25);
        QTest::newRow("166 small pressed") << 166 << QSize(11, 11);
        QTest::newRow("167 small normal") << 167 << QSize(11, 11);
        QTest::newRow("168 small mask") << 168 << QSize(11, 11);
        QTest::newRow("169 vertical thumb") << 169 << QSize(20, 12);
        QTest::newRow("170 vertical channel") << 170 << QSize(20, 77);
        QTest::newRow("171 horizontal channel") << 171 << QSize(77, 20);
        QTest::newRow("172 horizontal thumb") << 172 << QSize(12, 20);
        QTest::newRow("173 dragging thumb") << 173 << QSize(20, 12);
        QTest::newRow("12002 red indicator") << 12002 << QSize(16, 16);
        QTest::newRow("12003 green indicator") << 12003 << QSize(16, 16);
    }
    void everyBitmapLoadsWithItsSize() {
        QFETCH(int, id);
        QFETCH(QSize, size);
        const QPixmap bitmap = LoadBitmapResource(id);
        QVERIFY(!bitmap.isNull());
        QCOMPARE(bitmap.size(), size);
    }

    void tableListsEveryShippedBitmap() {
        // The literal 14 equals the number of size rows above, so a new bitmap needs a table
        // entry, a row there and a new count here.
        QCOMPARE(int(kBitmapTable.size()), 14);
        for (const BitmapInfo& info : kBitmapTable)
            QCOMPARE(LoadBitmapResource(info.id).size(), QSize(info.width, info.height));
    }

    void unknownIdsGiveNullPixmaps() {
        // Besides 0 and -1 these are direct neighbours of used ids, such as 165 between 164 and
        // 166, so a lookup by range instead of by exact id would show up.
        for (int id : {0, -1, 154, 161, 165, 174, 12001, 12004})
            QVERIFY2(LoadBitmapResource(id).isNull(), qPrintable(QString::number(id)));
    }

    // Slider artwork: the top-left colour is the see-through part, the rest is opaque.
    void sliderBitmapsAreKeyedByTheirTopLeftPixel_data() {
        QTest::addColumn<int>("id");
        for (int id : {169, 170, 171, 172, 173})
            QTest::newRow(qPrintable(QString::number(id))) << id;
    }
    void sliderBitmapsAreKeyedByTheirTopLeftPixel() {
        QFETCH(int, id);
        const QImage raw = LoadBitmapResource(id).toImage();
        const QImage keyed = MakeTopLeftTransparent(raw);
        QCOMPARE(keyed.size(), raw.size());
        QCOMPARE(qAlpha(keyed.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(keyed.pixel(raw.width() / 2, raw.height() / 2)), 255);
        int transparent = 0;
        for (int y = 0; y < raw.height(); ++y)
            for (int x = 0; x < raw.width(); ++x)
                transparent += qAlpha(keyed.pixel(x, y)) == 0 ? 1 : 0;
        // Both limits are strict: a key that matched nothing, or that blanked the whole picture,
        // fails.
        QVERIFY(transparent > 0 && transparent < raw.width() * raw.height());
    }

    void keyingBlanksOnlyTheKeyColour() {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        image.setPixelColor(0, 0, QColor(255, 0, 255));
        // This pixel does not touch the corner, so keying has to compare colours across the whole
        // image; a fill spreading from the corner would miss it.
        image.setPixelColor(2, 1, QColor(255, 0, 255));
        const QImage keyed = MakeTopLeftTransparent(image);
        // Comparing with 0u demands zero colour channels as well as zero alpha.
        QCOMPARE(keyed.pixel(0, 0), 0u);
        QCOMPARE(keyed.pixel(2, 1), 0u);
        QCOMPARE(keyed.pixelColor(1, 0), QColor(10, 20, 30));
        QVERIFY(MakeTopLeftTransparent(QImage()).isNull());
    }

    void masksMatchTheirFaces_data() {
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("mask");
        QTest::newRow("buttons") << 163 << 162 << 164;
        QTest::newRow("small buttons") << 167 << 166 << 168;
    }
    void masksMatchTheirFaces() {
        QFETCH(int, normal);
        QFETCH(int, pressed);
        QFETCH(int, mask);
        const QImage maskImage = LoadBitmapResource(mask).toImage();
        // The AND drops the alpha byte, so only the colour is compared with white.
        QCOMPARE(maskImage.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu); // outside the shape
        const QRegion shape = RegionFromMask(maskImage);
        QVERIFY(shape.contains(QPoint(maskImage.width() / 2, maskImage.height() / 2)));
        // Pressed and normal faces must look clearly different inside the shape.
        const QImage normalFace = LoadBitmapResource(normal).toImage();
        const QImage pressedFace = LoadBitmapResource(pressed).toImage();
        int differing = 0;
        for (const QRect& r : shape)
            for (int x = r.left(); x <= r.right(); ++x)
                differing += normalFace.pixel(x, r.top()) != pressedFace.pixel(x, r.top()) ? 1 : 0;
        QVERIFY(differing > 0);
    }

    // Captions are dark lettering on light metal faces; pressed faces are darker but still
    // light enough for it.
    void buttonFacesCarryDarkText() {
        // Averaging inside the mask keeps pixels outside the button shape from shifting the
        // result.
        const QRegion shape = RegionFromMask(LoadBitmapResource(164).toImage());
        QVERIFY(meanLuminance(LoadBitmapResource(163).toImage(), shape) > 140);
        QVERIFY(meanLuminance(LoadBitmapResource(162).toImage(), shape) > 110);
    }

    void backgroundIsDarkGraphite() {
        const QImage background = LoadBitmapResource(155).toImage();
        const double mean = meanLuminance(background, QRegion(background.rect()));
        // The lower limit rejects a plain black image, whose mean is 0.
        QVERIFY(mean > 15 && mean < 60);
    }

    void indicatorsShowTheirSignalColours() {
        QCOMPARE(LoadBitmapResource(12002).toImage().pixelColor(8, 8), QColor(255, 0, 0));
        QCOMPARE(LoadBitmapResource(12003).toImage().pixelColor(8, 8), QColor(0, 128, 0));
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class.
SONALIS_QTEST(BitmapResourcesTest)
#include "BitmapResourcesTest.moc"
