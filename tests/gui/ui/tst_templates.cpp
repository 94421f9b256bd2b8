// Page templates, dialog-unit mapping, the builder, the shared background,
// the up-down control, file filters and the command line.
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/ControlId.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "ui/Background.h"
#include "ui/CommandLine.h"
#include "ui/PageTemplate.h"
#include "ui/Prompt.h"
#include "ui/SpinButton.h"
#include "ui/TabCtrl.h"
#include "ui/TabDialog.h"
#include "pages/table/ProgramPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Every template of the program: the shell's own and each page's layout.
std::vector<const PageTemplate*> AllTemplates() {
    // The two shell templates are looked up by id; the page layouts come from the page table, so a
    // page added there joins every test that loops over TemplateIds(). Only addresses are kept, so
    // the layouts must outlive the vector.
    std::vector<const PageTemplate*> all{&FindTemplate(101), &FindTemplate(178)};
    for (const PageEntry& entry : ProgramPages())
        all.push_back(&entry.layout());
    return all;
}
std::vector<int> TemplateIds() {
    std::vector<int> ids;
    for (const PageTemplate* tmpl : AllTemplates())
        ids.push_back(tmpl->id);
    return ids;
}
// Searches the collected templates first, since a page's layout comes from its table entry. An id
// that none of them has falls through to FindTemplate, which answers with a template of id 0 and
// no controls.
const PageTemplate& Layout(int id) {
    for (const PageTemplate* tmpl : AllTemplates())
        if (tmpl->id == id)
            return *tmpl;
    return FindTemplate(id); // the empty template
}

TEST(DialogUnits, MapEdgesSeparatelyWithRounding) {
    struct Case {
        DlgRect dlu;
        QRect pixels;
    };
    // The factors are 1.5 across and 1.625 down. Left, top, right and bottom are each rounded, and
    // the size is the difference of the rounded edges, so neighbours that share an edge in dialog
    // units share it in pixels. For {5, 4, 665, 312}: left 7.5 -> 8, right 670 * 1.5 = 1005, width
    // 997; top 6.5 -> 7, bottom 316 * 1.625 = 513.5 -> 514, height 507.
    const Case cases[] = {
        {{0, 0, 10, 8}, {0, 0, 15, 13}},
        {{1, 1, 1, 1}, {2, 2, 1, 1}},         // 1.5 -> 2, 1.625 -> 2; right 3, bottom 3.25 -> 3
        {{5, 4, 665, 312}, {8, 7, 997, 507}}, // the view's tab control
        {{12, 102, 474, 90}, {18, 166, 711, 146}},
        {{3, 3, 3, 3}, {5, 5, 4, 5}}, // 4.5 rounds up to 5, 4.875 to 5; 9 and 9.75 -> 10
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DluToPixels(c.dlu), c.pixels)
            << c.dlu.x << "," << c.dlu.y << "," << c.dlu.width << "," << c.dlu.height;
    }
    // 675 * 1.5 = 1012.5 rounds to 1013 and 409 * 1.625 = 664.625 to 665; below, 662 gives exactly
    // 993 and 290 gives 471.25 -> 471.
    EXPECT_EQ(TemplatePixelSize(Layout(101)), QSize(1013, 665)); // 675 x 409
    EXPECT_EQ(TemplatePixelSize(Layout(106)), QSize(993, 471));  // 662 x 290
}

TEST(Templates, RegistryHoldsTheEightTemplates) {
    std::set<int> ids;
    for (int id : TemplateIds()) {
        const PageTemplate& tmpl = Layout(id);
        EXPECT_EQ(tmpl.id, id);
        EXPECT_FALSE(tmpl.controls.empty()) << id;
        EXPECT_GT(tmpl.width, 0);
        ids.insert(id);
    }
    // Comparing whole sets catches a missing template as well as an unexpected one, whatever order
    // the page table has. Adding a page with a new template means extending this list.
    EXPECT_EQ(ids, (std::set<int>{101, 103, 105, 106, 108, 178, 179, 180}));
    // An unknown id must yield the empty template rather than fail; the background test relies on
    // this to get a page without controls.
    EXPECT_EQ(Layout(999).id, 0);
    EXPECT_TRUE(Layout(999).controls.empty());
    EXPECT_STREQ(Layout(178).caption, "Plot");
}

// Every addressed control appears once, and every control lies inside its template.
TEST(Templates, IdsAreUniqueAndControlsFitTheirTemplate) {
    for (int id : TemplateIds()) {
        const PageTemplate& tmpl = Layout(id);
        std::set<int> seen;
        for (const ControlSpec& spec : tmpl.controls) {
            // Plain statics share kStaticId, so only the other ids have to be unique.
            // insert().second is false when the id was already in the set.
            if (spec.id != kStaticId) {
                EXPECT_TRUE(seen.insert(spec.id).second) << "template " << id << " id " << spec.id;
            }
            const bool combo = spec.kind == ControlKind::ComboList || spec.kind == ControlKind::ComboDropDown;
            EXPECT_GE(spec.rect.x, 0);
            EXPECT_LE(spec.rect.x + spec.rect.width, tmpl.width) << "template " << id << " id " << spec.id;
            if (!combo) { // a combo's height is that of its open list
                EXPECT_LE(spec.rect.y + spec.rect.height, tmpl.height)
                    << "template " << id << " id " << spec.id;
            }
        }
    }
}

// The ids the pages and the view address, per template.
TEST(Templates, DeclareTheControlsThePagesAddress) {
    // Keyed by template because ids are unique only within one: 1258, for instance, occurs in 101,
    // 103, 106 and 178. The check runs one way, so a template may hold more controls than are
    // listed here.
    const std::vector<std::pair<int, std::vector<int>>> required = {
        {101, {1000, 1101, 1102, 1142, 1156, 1159, 1258, 1345, 1346, 1347, 1348, 1349, 1350, 1351, 1352}},
        {105, {1212, 1049, 1218, 1236, 1219, 1237, 1209, 1210, 1211, 1008, 1014, 1226, 1235, 1225,
               1064, 1238, 1065, 1239, 1066, 1240, 1067, 1241, 1068, 1242, 1069, 1338, 1339, 1340,
               1341, 1342, 1343, 1005, 1344, 1015, 1041, 1016, 1042, 1043, 1044, 1345, 1222, 1223}},
        {103, {1097, 1083, 1084, 1085, 1086, 1087, 1078, 1079, 1053, 1058, 1072, 1073, 1260, 1268, 1077,
               1122, 1258, 1098, 1269, 2000, 1111, 1112, 1116, 1117, 1121, 1037, 1164, 1017, 1132, 1018,
               1133, 1019, 1134, 1438, 1437, 1063, 1069, 1064, 1070, 1165, 1166, 1167, 1168, 1076, 1081,
               1088, 1243, 1244, 1041, 1346, 1347, 1355, 1356, 1353, 1354, 1358, 1359, 1357}},
        {108, {1157, 1158, 1159, 1160, 1163, 1164, 1165, 1166, 1363, 1256, 1436, 1242, 1059, 1241,
               1060, 1337, 1325, 1329, 1328, 1332, 1333, 1335, 1334, 1336, 1255, 1364, 1398}},
        {179, {1364, 1371, 1398, 1404, 1157, 1164, 1372, 1379, 1394, 1382, 1393, 1405, 1165, 1172}},
        {180, {1369, 1379, 1377, 1376, 1378, 1375, 1392, 1397, 1386, 1391, 1398,
               1403, 1380, 1385, 1412, 1419, 1404, 1411, 1428, 1435, 1420, 1427}},
        {106, {1089, 1093, 1094, 1095, 1099, 1100, 1239, 1238, 1088, 1246,
               1249, 1250, 1251, 1252, 1248, 1253, 1258, 1079, 1046, 1259}},
        {178, {1360, 1361, 1362, 1258}},
    };
    for (const auto& [templateId, ids] : required) {
        const PageTemplate& tmpl = Layout(templateId);
        for (int id : ids) {
            bool found = false;
            for (const ControlSpec& spec : tmpl.controls)
                found = found || spec.id == id;
            EXPECT_TRUE(found) << "template " << templateId << " lacks " << id;
        }
    }
}

// Compares by class name through the meta-object, so a subclass of the expected class passes too.
// An Edit must not be a CReadOnlyEdit, which keeps it apart from ColorEdit. Static and Picture
// both expect a QLabel; the builder test tells a picture by its bitmapId property. A kind without
// a case here returns false and fails the test.
bool HasClass(QWidget* widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
        return widget->inherits("QLabel");
    case ControlKind::GroupBox:
        return widget->inherits("QGroupBox");
    case ControlKind::PushButton:
        return widget->inherits("QPushButton");
    case ControlKind::CheckBox:
        return widget->inherits("QCheckBox");
    case ControlKind::RadioButton:
        return widget->inherits("QRadioButton");
    case ControlKind::SkinPushButton:
    case ControlKind::SkinCheckBox:
    case ControlKind::SkinRadioButton:
        return widget->inherits("CxSkinButton");
    case ControlKind::Edit:
        return widget->inherits("QLineEdit") && !widget->inherits("CReadOnlyEdit");
    case ControlKind::ColorEdit:
        return widget->inherits("CReadOnlyEdit");
    case ControlKind::ComboList:
    case ControlKind::ComboDropDown:
        return widget->inherits("QComboBox");
    case ControlKind::ListBox:
        return widget->inherits("QListWidget");
    case ControlKind::Slider:
        return widget->inherits("CBitmapSlider");
    case ControlKind::UpDown:
        return widget->inherits("CSpinButtonCtrl");
    case ControlKind::Picture:
        return widget->inherits("QLabel");
    case ControlKind::Progress:
        return widget->inherits("QProgressBar");
    case ControlKind::TabControl:
        return widget->inherits("eqCTabCtrl");
    }
    return false;
}

// Each template built into a real widget tree: classes, ids, positions, visibility.
TEST(TemplateBuilder, BuildsEveryTemplateWithIdsAndPixelRectangles) {
    for (int templateId : TemplateIds()) {
        // The host is the Qt parent of the built widgets and deletes them when it goes out of
        // scope, so each template starts from an empty tree.
        QWidget host;
        TemplateControls controls;
        controls.build(Layout(templateId), &host);
        EXPECT_EQ(controls.templateId(), templateId);
        const PageTemplate& tmpl = Layout(templateId);
        // Fatal on a mismatch, because the loop below indexes all() with the template's positions.
        // It also relies on all() keeping the order of the template's controls.
        ASSERT_EQ(controls.all().size(), tmpl.controls.size());
        for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
            const ControlSpec& spec = tmpl.controls[i];
            QWidget* widget = controls.all()[i].second;
            SCOPED_TRACE(testing::Message() << "template " << templateId << " control " << spec.id);
            EXPECT_EQ(widget->parentWidget(), &host);
            EXPECT_EQ(GetControlId(widget, -2), spec.id);
            EXPECT_TRUE(HasClass(widget, spec.kind)) << widget->metaObject()->className();
            // isHidden() reports the widget's own hidden state. The host is never shown, so
            // isVisible() would be false for every control and prove nothing.
            EXPECT_EQ(widget->isHidden(), (spec.flags & style::Hidden) != 0);
            // find() can point to one widget only where the id is unique, so the statics with the
            // shared id are left out.
            if (spec.id != kStaticId) {
                EXPECT_EQ(controls.find(spec.id), widget);
            }
            const QRect expected = DluToPixels(spec.rect);
            // A centred or right-aligned label that grows to fit its text may have to move its
            // left edge to keep its alignment. Its x is therefore not compared; the Static case
            // below still checks y, height and minimum width.
            const bool grows =
                spec.kind == ControlKind::Static && (spec.flags & (style::AlignCenter | style::AlignRight));
            if (!grows) {
                EXPECT_EQ(widget->pos(), expected.topLeft());
            }
            switch (spec.kind) {
            case ControlKind::Static:
                // A one-line label may grow to its text, never shrink; it keeps its line.
                EXPECT_EQ(widget->y(), expected.y());
                EXPECT_EQ(widget->height(), expected.height());
                EXPECT_GE(widget->width(), expected.width());
                // A one-line label must be at least as wide as its size hint, or its text would be
                // cut off. Multiline labels can wrap and are exempt.
                if (!(spec.flags & style::Multiline)) {
                    EXPECT_GE(widget->width(), widget->sizeHint().width());
                }
                break;
            case ControlKind::Slider: {
                // Sized to its channel bitmap (20 x 77 or 77 x 20).
                auto* slider = static_cast<CBitmapSlider*>(widget);
                EXPECT_EQ(slider->IsVertical(), (spec.flags & style::Vertical) != 0);
                EXPECT_EQ(widget->size(), slider->IsVertical() ? QSize(20, 77) : QSize(77, 20));
                EXPECT_EQ(slider->GetControlId(), spec.id);
                break;
            }
            // A picture takes its size from the bitmap it names, not from the template's
            // rectangle, so only its position follows the dialog units.
            case ControlKind::Picture:
                EXPECT_EQ(widget->property("bitmapId").toInt(), spec.resource);
                EXPECT_EQ(widget->size(), LoadBitmapResource(spec.resource).size());
                break;
            // Only the width is compared, because the template's height includes the open list.
            // The editable state is what separates the two combo kinds.
            case ControlKind::ComboList:
            case ControlKind::ComboDropDown:
                EXPECT_EQ(widget->width(), expected.width());
                EXPECT_EQ(static_cast<QComboBox*>(widget)->isEditable(),
                          spec.kind == ControlKind::ComboDropDown);
                break;
            // Every kind without a case of its own must fill its mapped rectangle exactly.
            default:
                EXPECT_EQ(widget->geometry(), expected);
                break;
            }
        }
    }
}

TEST(TemplateBuilder, TextsFlagsAndLookups) {
    QWidget host;
    TemplateControls controls;
    controls.build(Layout(106), &host);
    auto* log = controls.get<QListWidget>(1246);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The same pixels as {12, 102, 474, 90} in the dialog-unit cases: right edge 486 * 1.5 = 729,
    // less 18, gives 711.
    EXPECT_EQ(log->geometry(), QRect(18, 166, 711, 146));
    EXPECT_TRUE(controls.get<CReadOnlyEdit>(1239)->isReadOnly());
    EXPECT_EQ(controls.get<CxSkinButton>(1248)->text(), QStringLiteral("Clear Communication Log"));
    EXPECT_EQ(controls.get<CxSkinButton>(1249)->GetKind(), CxSkinButton::CheckBox);
    EXPECT_TRUE(controls.get<QComboBox>(1253)->property("sorted").toBool());
    EXPECT_EQ(controls.get<QPushButton>(1248), nullptr); // wrong type gives null, not a bad cast
    // An id the template does not contain gives null as well, so callers can test the result of a
    // lookup.
    EXPECT_EQ(controls.find(4242), nullptr);

    // Multi-line texts written with "\r\n" show as lines; statics never take the mouse.
    QWidget routing;
    // A second TemplateControls with a host of its own keeps the lookups above tied to template
    // 106.
    TemplateControls routingControls;
    routingControls.build(Layout(108), &routing);
    bool legendFound = false;
    // Goes through all() because the legend is a plain static: its id is shared with other
    // statics, so a lookup by id could not single it out. Only the text identifies it.
    for (const auto& [id, widget] : routingControls.all()) {
        if (auto* label = qobject_cast<QLabel*>(widget); label && id == kStaticId) {
            EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
            if (label->text() == QStringLiteral("0 - Music Club\n1 - Concert Hall\n2 - Stadium"))
                legendFound = true;
        }
    }
    EXPECT_TRUE(legendFound);
}

TEST(TemplateBuilder, SkinnedRadiosShareOneGroup) {
    QWidget host;
    TemplateControls controls;
    controls.build(Layout(103), &host);
    const int radios[] = {1097, 1083, 1084, 1085, 1086, 1087, 1078, 1079};
    // The first radio's group is the reference for the other seven. It must not be 0, or eight
    // buttons left without any group would pass as sharing one.
    const int group = controls.get<CxSkinButton>(radios[0])->GetRadioGroup();
    EXPECT_NE(group, 0);
    for (int id : radios) {
        auto* radio = controls.get<CxSkinButton>(id);
        ASSERT_NE(radio, nullptr) << id;
        EXPECT_EQ(radio->GetKind(), CxSkinButton::RadioButton);
        EXPECT_EQ(radio->GetRadioGroup(), group);
    }
    // withFlag() selects by the template's style flag, so this counts controls declared hidden, 14
    // in all, whatever the widgets' present state.
    EXPECT_EQ(controls.withFlag(style::Hidden).size(), 8u + 6u); // eight check boxes, the delay group
}

TEST(SharedBackground, CentresTheImageWithIntegerDivision) {
    struct Case {
        QRect client;
        QPoint origin;
    };
    const QSize image(1024, 768);
    // The origin is the client's corner plus (client size - image size) / 2 on each axis. For 993
    // x 471 that is -31 / 2 = -15 and -297 / 2 = -148; rounding down instead would give -16 and
    // -149 and shift the background by a pixel. For 1100 x 800 it is 76 / 2 = 38 and 32 / 2 = 16.
    const Case cases[] = {
        {{0, 0, 1024, 768}, {0, 0}},     {{0, 0, 993, 471}, {-15, -148}}, // a page: its centre part
        {{0, 0, 1100, 800}, {38, 16}}, // larger than the image: uncovered borders
        {{0, 0, 1023, 767}, {0, 0}},   // -1 / 2 truncates toward zero
        {{10, 20, 1024, 768}, {10, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredImageOrigin(c.client, image), c.origin) << c.client.width();
    // Ties the size assumed in the cases to the real bitmap; a background of another size fails
    // here.
    EXPECT_EQ(LoadBitmapResource(BitmapId::Background).size(), image);
}

// A page shows the middle of the image for its own size; a larger one leaves the borders uncovered.
TEST(SharedBackground, PagesPaintTheCentreOfTheImage) {
    const QImage image = LoadBitmapResource(BitmapId::Background).toImage();
    CTabDialog page(Layout(0)); // no controls in front of the background
    page.resize(993, 471);
    const QImage shown = page.grab().toImage();
    // The offset is the negated origin (-15, -148) of a 993 x 471 page. The last point, (992,
    // 470), therefore shows image pixel (1007, 618), which still lies inside 1024 x 768.
    for (const QPoint p : {QPoint(0, 0), QPoint(500, 200), QPoint(992, 470)})
        EXPECT_EQ(shown.pixel(p), image.pixel(p + QPoint(15, 148))) << p.x() << "," << p.y();

    page.resize(1100, 800);
    const QImage larger = page.grab().toImage();
    // At 1100 x 800 the image starts at (38, 16), so its first pixel appears there, while (5, 5)
    // lies in the uncovered border and shows the window colour.
    EXPECT_EQ(larger.pixel(38, 16), image.pixel(0, 0));
    EXPECT_EQ(larger.pixel(5, 5), page.palette().color(QPalette::Window).rgb());
}

TEST(SpinButton, StepsWithinRangeFromTheBuddyText) {
    QWidget host;
    auto* edit = new QLineEdit(&host);
    auto* spin = new CSpinButtonCtrl(&host);
    // The size fixes where the arrows are: with a height of 20, a click at y = 3 hits the upper
    // one and at y = 17 the lower one.
    spin->resize(15, 20);
    spin->SetBuddy(edit);
    spin->SetRange(0, 2);
    spin->SetPos(1);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    std::vector<int> reported;
    // Connected after SetPos(1), so the list holds only what the clicks report.
    QObject::connect(spin, &CSpinButtonCtrl::positionChanged, [&](int p) { reported.push_back(p); });
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 3)); // upper arrow
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 3)); // stays at the top of the range
    edit->setText(QStringLiteral("0"));                        // a typed value is the starting point
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 3));
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 17)); // lower arrow
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 17));
    // Traced from 1: up gives 2, up again stays at 2, the typed 0 goes up to 1, down gives 0, down
    // again stays at 0. A click at the end of the range still reports its position, hence the
    // repeated 2 and 0. Without reading the buddy's text at the click, the third value would be 2.
    EXPECT_EQ(reported, (std::vector<int>{2, 2, 1, 0, 0}));
    EXPECT_EQ(spin->GetPos(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    // SetPos() clamps to the range set above, so 9 becomes 2.
    spin->SetPos(9);
    EXPECT_EQ(spin->GetPos(), 2);
}

TEST(FileFilters, ConvertToQtNameFilters) {
    // The input is description|pattern pairs closed by "||". A description that already shows its
    // pattern in brackets is kept as it is; otherwise the pattern is appended, with semicolons
    // turned into spaces, so "Images" with "*.bin;*.hex" becomes "Images (*.bin *.hex)". The
    // closing bars add no empty entry.
    EXPECT_EQ(QtFileFilters(QStringLiteral("Sonalis settings files (*.eqs)|*.eqs||")),
              QStringList{QStringLiteral("Sonalis settings files (*.eqs)")});
    EXPECT_EQ(QtFileFilters(QStringLiteral("Images|*.bin;*.hex|All files (*.*)|*.*||")),
              (QStringList{QStringLiteral("Images (*.bin *.hex)"), QStringLiteral("All files (*.*)")}));
    EXPECT_TRUE(QtFileFilters(QString()).isEmpty());
}

TEST(ScriptedPromptTest, AnswersFromTheScriptThenTheEscapeAnswer) {
    // Taken before the scope opens, to show at the end that the destructor of ScriptedPrompt puts
    // the earlier prompt back.
    IPrompt* before = &Prompt();
    {
        ScriptedPrompt prompt;
        EXPECT_EQ(&Prompt(), &prompt);
        // Answers and paths are separate queues: the four messages below use up the one answer and
        // leave the path for openFile().
        prompt.answer(IPrompt::Answer::Yes).path(QStringLiteral("/tmp/a.eqs"));
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Error, QStringLiteral("q"), IPrompt::Buttons::YesNoCancel),
                  IPrompt::Answer::Yes);
        // The script has run out of answers, so each box now gives what Esc would: Cancel for
        // YesNoCancel, Ok for the default buttons and No for YesNo.
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Error, QStringLiteral("q"), IPrompt::Buttons::YesNoCancel),
                  IPrompt::Answer::Cancel);
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Warning, QStringLiteral("w")), IPrompt::Answer::Ok);
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Question, QStringLiteral("y/n"), IPrompt::Buttons::YesNo),
                  IPrompt::Answer::No);
        EXPECT_EQ(Prompt().openFile({}), QStringLiteral("/tmp/a.eqs"));
        // The only path went to openFile(), so this acts like a cancelled dialog and returns an
        // empty string; the colour request likewise returns no value.
        EXPECT_TRUE(Prompt().saveFile({}).isEmpty());
        EXPECT_FALSE(Prompt().chooseColor(Qt::red).has_value());
        EXPECT_EQ(prompt.messages().size(), 4u);
        // requests() counts every call, the four messages plus the open, save and colour requests,
        // while messages() holds only the message texts.
        EXPECT_EQ(prompt.requests().size(), 7u);
    }
    EXPECT_EQ(&Prompt(), before);
}

TEST(CommandLine, ParsesTheProgramOptions) {
    QString error;
    // The bare argument is the settings file and may stand before the options. Ports come back as
    // a list, even for a single --port.
    auto options = ParseCommandLine({"sonalis", "club.eqs", "--port", "/dev/ttyUSB0", "--simulate",
                                     "--service", "--screenshot", "/tmp/shots"},
                                    &error);
    ASSERT_TRUE(options.has_value()) << qPrintable(error);
    EXPECT_EQ(options->settingsFile, QStringLiteral("club.eqs"));
    EXPECT_EQ(options->ports, QStringList{QStringLiteral("/dev/ttyUSB0")});
    EXPECT_TRUE(options->simulate);
    EXPECT_TRUE(options->service);
    EXPECT_EQ(options->screenshotDir, QStringLiteral("/tmp/shots"));

    // Without arguments parsing still succeeds, with no file and both switches off.
    options = ParseCommandLine({"sonalis"}, &error);
    ASSERT_TRUE(options.has_value());
    EXPECT_TRUE(options->settingsFile.isEmpty());
    EXPECT_FALSE(options->simulate || options->service);

    // Two settings files, an unknown option and an option lacking its value must each give no
    // result and a reason. The error is cleared every round so that text left by the previous line
    // cannot satisfy the check.
    for (const QStringList& bad : {QStringList{"sonalis", "a.eqs", "b.eqs"},
                                   QStringList{"sonalis", "--bogus"}, QStringList{"sonalis", "--port"}}) {
        error.clear();
        EXPECT_FALSE(ParseCommandLine(bad, &error).has_value()) << qPrintable(bad.join(' '));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CommandLine, HelpAndVersionAnswerInsteadOfStarting) {
    struct Case {
        QStringList arguments;
        ShellAction action;
    };
    // Help and version requests are successful parses that differ in the action, so the caller has
    // to look at the action before starting the program. They win over errors too: two files alone
    // are refused above, but with --version added the line is accepted.
    const Case cases[] = {
        {{"sonalis"}, ShellAction::Run},
        {{"sonalis", "--help"}, ShellAction::ShowHelp},
        {{"sonalis", "-h"}, ShellAction::ShowHelp},
        {{"sonalis", "--help-all"}, ShellAction::ShowHelp},
        {{"sonalis", "--version"}, ShellAction::ShowVersion},
        {{"sonalis", "-v"}, ShellAction::ShowVersion},
        // Answered even where the rest of the line would not start the program.
        {{"sonalis", "a.eqs", "b.eqs", "--version"}, ShellAction::ShowVersion},
        {{"sonalis", "--simulate", "--help"}, ShellAction::ShowHelp},
    };
    for (const Case& c : cases) {
        QString error;
        const auto options = ParseCommandLine(c.arguments, &error);
        ASSERT_TRUE(options.has_value()) << qPrintable(c.arguments.join(' ')) << qPrintable(error);
        EXPECT_EQ(options->action, c.action) << qPrintable(c.arguments.join(' '));
        // The usage text is filled in for every action, Run included, not just for ShowHelp.
        EXPECT_TRUE(options->usage.startsWith(QStringLiteral("Usage: sonalis [options] [FILE.eqs]\n")));
        EXPECT_TRUE(options->usage.contains(QStringLiteral("--screenshot <DIR>")));
    }
    // An unknown option still fails, with the usage in the reason.
    QString error;
    // One letter more than a real option: names must match in full, so this is not taken for
    // --version.
    EXPECT_FALSE(ParseCommandLine({"sonalis", "--versions"}, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("Usage: sonalis")));
}

} // namespace
