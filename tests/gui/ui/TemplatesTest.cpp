// Page templates, dialog-unit mapping, the builder, the shared background,
// the up-down control, file filters and the command line.
#include "ScriptedPrompt.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/ControlId.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "pages/input/InputEQ.h"
#include "pages/input/InputIds.h"
#include "pages/link/ClipDetectDlg.h"
#include "pages/link/Communication.h"
#include "pages/output/AudioRouter.h"
#include "pages/output/AudioRouterIds.h"
#include "pages/output/OutputEQ.h"
#include "pages/output/OutputEQIds.h"
#include "pages/output/OutputGroup.h"
#include "pages/output/OutputGroupIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/Background.h"
#include "ui/CommandLine.h"
#include "ui/PageTemplate.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"
#include "ui/SonalisView.h"
#include "ui/SpinButton.h"
#include "ui/TabCtrl.h"
#include "ui/TabDialog.h"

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
    // The list holds addresses, not copies, so FindTemplate and layout() must return references to
    // templates that outlive the call. The two templates named here come first and the pages
    // follow in the order of ProgramPages().
    std::vector<const PageTemplate*> all{&FindTemplate(CSonalisView::kTemplateId),
                                         &FindTemplate(CPlotDlg::kTemplateId)};
    // A page added to ProgramPages() enters every test that loops over TemplateIds(), and
    // RegistryHoldsTheEightTemplates then fails until its set names the new id.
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
// Finds a template by linear search, so the first of two equal ids would win. The vector from
// AllTemplates() is gone when the function returns, but the reference stays valid because it
// points to the template itself and not into the vector. An id outside the list goes on to
// FindTemplate, which the tests use with 999 to reach the empty template.
const PageTemplate& Layout(int id) {
    for (const PageTemplate* tmpl : AllTemplates())
        if (tmpl->id == id)
            return *tmpl;
    return FindTemplate(id); // the empty template
}

// One dialog unit is 1.5 pixels across and 1.625 down. The left, top, right and bottom edges are
// each scaled and rounded, and the size is the difference of the rounded edges. For the tab
// control, x 5 gives 7.5 -> 8 and the right edge 670 gives 1005, so the width is 997. Scaling the
// width 665 by itself would give 997.5 -> 998, one pixel too wide.
TEST(DialogUnits, MapEdgesSeparatelyWithRounding) {
    struct Case {
        DlgRect dlu;
        QRect pixels;
    };
    const Case cases[] = {
        {{0, 0, 10, 8}, {0, 0, 15, 13}},
        {{1, 1, 1, 1}, {2, 2, 1, 1}},         // 1.5 -> 2, 1.625 -> 2; right 3, bottom 3.25 -> 3
        {{5, 4, 665, 312}, {8, 7, 997, 507}}, // the view's tab control
        {{12, 102, 474, 90}, {18, 166, 711, 146}},
        {{3, 3, 3, 3}, {5, 5, 4, 5}}, // 4.5 rounds up to 5, 4.875 to 5; 9 and 9.75 -> 10
    };
    // The streamed rectangle is in dialog units, so a failure names its input beside the two pixel
    // rectangles.
    for (const Case& c : cases) {
        EXPECT_EQ(DluToPixels(c.dlu), c.pixels)
            << c.dlu.x << "," << c.dlu.y << "," << c.dlu.width << "," << c.dlu.height;
    }
    EXPECT_EQ(TemplatePixelSize(Layout(CSonalisView::kTemplateId)), QSize(1013, 665));  // 675 x 409
    EXPECT_EQ(TemplatePixelSize(Layout(CCommunication::kTemplateId)), QSize(993, 471)); // 662 x 290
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
    // Comparing whole sets catches both a template that is absent and one that was added without
    // being listed here.
    EXPECT_EQ(ids,
              (std::set<int>{CSonalisView::kTemplateId, COutputEQ::kTemplateId, CInputEQ::kTemplateId,
                             CCommunication::kTemplateId, CAudioRouter::kTemplateId, CPlotDlg::kTemplateId,
                             COutputGroup::kTemplateId, CClipDetectDlg::kTemplateId}));
    // An unknown id gives a template with id 0 and no controls, not an error, so a caller that
    // mistypes an id builds an empty page.
    EXPECT_EQ(Layout(999).id, 0);
    EXPECT_TRUE(Layout(999).controls.empty());
    EXPECT_STREQ(Layout(CPlotDlg::kTemplateId).caption, "Plot");
}

// Every addressed control appears once, and every control lies inside its template.
TEST(Templates, IdsAreUniqueAndControlsFitTheirTemplate) {
    for (int id : TemplateIds()) {
        const PageTemplate& tmpl = Layout(id);
        std::set<int> seen;
        for (const ControlSpec& spec : tmpl.controls) {
            // Controls that nobody addresses share kStaticId, so they may repeat. For any other
            // id, insert().second turns false at the second appearance.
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
    // Pairs a template id with the control ids it must declare. The blocks below only collect; the
    // loop at the end does the checking. The id constants come from the same headers the pages
    // include, so an id dropped from a layout shows up here.
    std::vector<std::pair<int, std::vector<int>>> required;
    std::vector<int> shell{ViewId::TabControl, ViewId::LiveModeDisplay, ViewId::SwitchMode, ViewId::SetName,
                           ViewId::SetList,    ViewId::DesignList,      ViewId::ShowPlot};
    shell.insert(shell.end(), kMuteBoxIds.begin(), kMuteBoxIds.end());
    required.emplace_back(CSonalisView::kTemplateId, shell);

    using namespace InputId;
    std::vector<int> input{EqButton,       ResetButton,        Gain,          GainEdit,
                           Preamp,         PreampEdit,         Poweramp,      PowerampEdit,
                           LineIn,         LineInEdit,         Suppression,   SuppressionEdit,
                           GainDetection,  GainDetectionEdit,  Crossover,     CrossoverEdit,
                           Pone,           PoneEdit,           LowerLimit,    LowerLimitEdit,
                           CompressorGain, CompressorGainEdit, ExpanderLimit, ExpanderLimitEdit,
                           ExpanderFactor, ExpanderFactorEdit, AttackEdit,    ReleaseEdit,
                           DisableCheck};
    // Every band stands for two controls, so the loop adds the slider and its edit together. A
    // band added to the table is then required from the layout without a change here.
    for (const Band& band : kBands)
        input.insert(input.end(), {band.slider, band.edit});
    for (const Band& band : kTone)
        input.insert(input.end(), {band.slider, band.edit});
    required.emplace_back(CInputEQ::kTemplateId, input);

    namespace out = OutputEQId;
    std::vector<int> output{out::AssignMultiple,
                            out::ResetChannel,
                            out::DisableAll,
                            out::Volume,
                            out::VolumeEdit,
                            out::InvertPhase,
                            out::Delay,
                            out::DelayEdit,
                            out::DelayCmEdit,
                            out::LimiterGain,
                            out::LimiterGainEdit,
                            out::ActivateLevel,
                            out::ActivateLevelEdit,
                            out::DeactivateLevel,
                            out::DeactivateLevelEdit,
                            out::AttackEdit,
                            out::ReleaseEdit,
                            out::LimiterDisabled};
    for (const out::ChannelRow& row : out::kRows)
        output.insert(output.end(), {row.radio, row.check, row.source});
    for (const out::FilterColumn& f : out::kFilters)
        output.insert(output.end(), {f.enabled, f.type, f.frequency, f.frequencyEdit, f.gain, f.gainEdit,
                                     f.quality, f.qualityEdit});
    for (const out::CrossoverGroup& c : out::kCrossovers)
        output.insert(output.end(), {c.enabled, c.frequency, c.frequencyEdit, c.order, c.filter});
    required.emplace_back(COutputEQ::kTemplateId, output);

    namespace rt = RouterId;
    std::vector<int> router{rt::Channels78Off, rt::SurroundButton, rt::SurroundState, rt::ModeEdit,
                            rt::ModeSpin,      rt::RoomEdit,       rt::RoomSpin,      rt::RearCheck,
                            rt::Delay1,        rt::Delay1Edit,     rt::Delay2,        rt::Delay2Edit,
                            rt::TurnOffMode,   rt::TurnOff,        rt::TurnOffEdit};
    for (const rt::Route& route : rt::kRoutes)
        router.push_back(route.combo);
    for (const rt::Gain& gain : rt::kGains)
        router.insert(router.end(), {gain.slider, gain.edit});
    required.emplace_back(CAudioRouter::kTemplateId, router);

    std::vector<int> group;
    for (const OutputGroupId::GainColumn& c : OutputGroupId::kGain)
        group.insert(group.end(), {c.slider, c.edit, c.group});
    for (const OutputGroupId::DelayColumn& c : OutputGroupId::kDelay)
        group.insert(group.end(), {c.slider, c.msEdit, c.cmEdit, c.group});
    required.emplace_back(COutputGroup::kTemplateId, group);

    // These six ids are single controls. The lamps of the separate stages are worked out in the
    // loop below.
    std::vector<int> clip{ClipId::OnOff,         ClipId::StateText,       ClipId::Amplifier1Green,
                          ClipId::Amplifier1Red, ClipId::Amplifier2Green, ClipId::Amplifier2Red};
    for (int stage = 0; stage < CClipDetectDlg::kStageCount; ++stage) {
        const ClipIndicator first = kClipStages[stage].first;
        // The number of rows depends on the order of the stage enumerators: stages up to and
        // including InputEq have kInputRows, later ones kChannelRows. A stage inserted before or
        // after InputEq takes its row count from that position.
        const int rows =
            stage <= CClipDetectDlg::InputEq ? CClipDetectDlg::kInputRows : CClipDetectDlg::kChannelRows;
        // Only the ids of a stage's first row are stored, and the other rows count up from them.
        // Row 2 needs first.greenId + 2 and first.redId + 2, so the green and the red ids of a
        // stage must each run without gaps.
        for (int row = 0; row < rows; ++row)
            clip.insert(clip.end(), {first.greenId + row, first.redId + row});
    }
    required.emplace_back(CClipDetectDlg::kTemplateId, clip);

    required.push_back({CCommunication::kTemplateId,
                        {CommId::SaveDefault, CommId::LoadDefault, CommId::FlashFile, CommId::SelectImage,
                         CommId::ImagePath, CommId::Log, CommId::ClearLog, CommId::ShowStatus,
                         CommId::ShowError, CommId::ShowTx, CommId::ShowRx, CommId::PortList, CommId::Refresh,
                         CommId::Update, CommId::HardwareVersion, CommId::SoftwareVersion}});
    // Extends the entry pushed just above through back(), so it has to run before the plot entry
    // is added. The ids of the five sets must be consecutive: set 4 is SaveSet1 + 4 and LoadSet1 +
    // 4.
    for (int set = 0; set < 5; ++set)
        required.back().second.insert(required.back().second.end(),
                                      {CommId::SaveSet1 + set, CommId::LoadSet1 + set});

    required.push_back(
        {CPlotDlg::kTemplateId, {PlotId::LevelSlider, PlotId::MaxEdit, PlotId::MinEdit, PlotId::Set}});
    // The checks do not stop the test, so one run reports all ids that the layouts lack, each with
    // its template.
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

// Maps a control kind to the widget class the builder should create for it. inherits() compares
// class names along the Qt meta-object chain, so a subclass passes too, and a custom class is
// found by its own name only if it declares Q_OBJECT.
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
        // The second condition keeps the two kinds of edit apart: a CReadOnlyEdit in the place of
        // a plain Edit is a failure, even though it would pass as a line edit.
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
    // Reached by a kind that has no case above. A new ControlKind therefore fails the builder test
    // until its class is entered here.
    return false;
}

// Each template built into a real widget tree: classes, ids, positions, visibility.
TEST(TemplateBuilder, BuildsEveryTemplateWithIdsAndPixelRectangles) {
    for (int templateId : TemplateIds()) {
        QWidget host;
        TemplateControls controls;
        controls.build(Layout(templateId), &host);
        EXPECT_EQ(controls.templateId(), templateId);
        const PageTemplate& tmpl = Layout(templateId);
        // Stops the test on a mismatch, because the loop uses one index for both lists. It relies
        // on all() keeping the order of the template's controls, so that widget i was built from
        // spec i.
        ASSERT_EQ(controls.all().size(), tmpl.controls.size());
        for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
            const ControlSpec& spec = tmpl.controls[i];
            QWidget* widget = controls.all()[i].second;
            SCOPED_TRACE(testing::Message() << "template " << templateId << " control " << spec.id);
            EXPECT_EQ(widget->parentWidget(), &host);
            EXPECT_EQ(GetControlId(widget, -2), spec.id);
            EXPECT_TRUE(HasClass(widget, spec.kind)) << widget->metaObject()->className();
            // The host is never shown, so isVisible() would be false for every child. isHidden()
            // tells whether the widget itself is hidden, which is what the flag controls.
            EXPECT_EQ(widget->isHidden(), (spec.flags & style::Hidden) != 0);
            if (spec.id != kStaticId) {
                EXPECT_EQ(controls.find(spec.id), widget);
            }
            const QRect expected = DluToPixels(spec.rect);
            // A centred or right-aligned label that becomes wider than its rectangle may have to
            // move its left edge to keep its alignment. Its x is therefore left unchecked, and the
            // Static case below still holds its y and height to the template.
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
                if (!(spec.flags & style::Multiline)) {
                    EXPECT_GE(widget->width(), widget->sizeHint().width());
                }
                break;
            case ControlKind::Slider: {
                // Sized to its channel bitmap (20 x 77 or 77 x 20).
                auto* slider = static_cast<CBitmapSlider*>(widget);
                EXPECT_EQ(slider->IsVertical(), (spec.flags & style::Vertical) != 0);
                // Only the position of a slider comes from the template. Its size is fixed by the
                // orientation, whatever width and height the template gives.
                EXPECT_EQ(widget->size(), slider->IsVertical() ? QSize(20, 77) : QSize(77, 20));
                EXPECT_EQ(slider->GetControlId(), spec.id);
                break;
            }
            case ControlKind::Picture:
                EXPECT_EQ(widget->property("bitmapId").toInt(), spec.resource);
                // A picture takes the size of its bitmap and not that of the template rectangle,
                // so replacing the bitmap changes the space it covers on the page.
                EXPECT_EQ(widget->size(), LoadBitmapResource(spec.resource).size());
                break;
            case ControlKind::ComboList:
            case ControlKind::ComboDropDown:
                // Only the width is compared, since the template's height for a combo describes
                // the open list and not the closed widget. Being editable is what tells
                // ComboDropDown from ComboList.
                EXPECT_EQ(widget->width(), expected.width());
                EXPECT_EQ(static_cast<QComboBox*>(widget)->isEditable(),
                          spec.kind == ControlKind::ComboDropDown);
                break;
            default:
                // All other kinds must fill their mapped rectangle exactly, to the pixel.
                EXPECT_EQ(widget->geometry(), expected);
                break;
            }
        }
    }
}

TEST(TemplateBuilder, TextsFlagsAndLookups) {
    QWidget host;
    TemplateControls controls;
    controls.build(Layout(CCommunication::kTemplateId), &host);
    auto* log = controls.get<QListWidget>(CommId::Log);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The pixels that 12, 102, 474, 90 in dialog units map to, as in the DialogUnits test. The
    // bottom edge is 192 * 1.625 = 312 and the top 165.75 -> 166, hence the height 146.
    EXPECT_EQ(log->geometry(), QRect(18, 166, 711, 146));
    EXPECT_TRUE(controls.get<CReadOnlyEdit>(CommId::ImagePath)->isReadOnly());
    EXPECT_EQ(controls.get<CxSkinButton>(CommId::ClearLog)->text(),
              QStringLiteral("Clear Communication Log"));
    EXPECT_EQ(controls.get<CxSkinButton>(CommId::ShowStatus)->GetKind(), CxSkinButton::CheckBox);
    EXPECT_TRUE(controls.get<QComboBox>(CommId::PortList)->property("sorted").toBool());
    EXPECT_EQ(controls.get<QPushButton>(CommId::ClearLog), nullptr); // wrong type gives null, not a bad cast
    EXPECT_EQ(controls.find(4242), nullptr);

    // Multi-line texts written with "\r\n" show as lines; statics never take the mouse.
    QWidget routing;
    TemplateControls routingControls;
    routingControls.build(Layout(CAudioRouter::kTemplateId), &routing);
    bool legendFound = false;
    for (const auto& [id, widget] : routingControls.all()) {
        if (auto* label = qobject_cast<QLabel*>(widget); label && id == kStaticId) {
            // The attribute lets clicks pass through the label to whatever lies beneath it, so a
            // caption that overlaps a control does not block it.
            EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
            // The labels have different texts, so the match sets a flag that is checked after the
            // loop. The whole text is compared, so a "\r" left in front of a "\n" would make it
            // fail.
            if (label->text() == QStringLiteral("0 - Music Club\n1 - Concert Hall\n2 - Stadium"))
                legendFound = true;
        }
    }
    EXPECT_TRUE(legendFound);
}

TEST(TemplateBuilder, SkinnedRadiosShareOneGroup) {
    QWidget host;
    TemplateControls controls;
    controls.build(Layout(COutputEQ::kTemplateId), &host);
    std::vector<int> radios;
    for (const OutputEQId::ChannelRow& row : OutputEQId::kRows)
        radios.push_back(row.radio);
    // The first radio's group number serves as the reference for the others, so the test does not
    // depend on which number the builder hands out. Zero is ruled out first; otherwise radios that
    // all had no group number set could still agree.
    const int group = controls.get<CxSkinButton>(radios[0])->GetRadioGroup();
    EXPECT_NE(group, 0);
    for (int id : radios) {
        auto* radio = controls.get<CxSkinButton>(id);
        ASSERT_NE(radio, nullptr) << id;
        EXPECT_EQ(radio->GetKind(), CxSkinButton::RadioButton);
        EXPECT_EQ(radio->GetRadioGroup(), group);
    }
    // Counts the controls the template itself hides, 14 in all. Hiding or showing one more in the
    // layout means changing this sum.
    EXPECT_EQ(controls.withFlag(style::Hidden).size(), 8u + 6u); // eight check boxes, the delay group
}

// The origin is the client's corner plus half the difference of the sizes, which is negative where
// the image is larger. For 993 x 471 that is (993 - 1024) / 2 = -31 / 2 = -15 and (471 - 768) / 2
// = -297 / 2 = -148. Rounding down instead would give -16 and -149 and shift the picture by a
// pixel. The last case shows that the client's own corner 10, 20 is added.
TEST(SharedBackground, CentresTheImageWithIntegerDivision) {
    struct Case {
        QRect client;
        QPoint origin;
    };
    const QSize image(1024, 768);
    const Case cases[] = {
        {{0, 0, 1024, 768}, {0, 0}},     {{0, 0, 993, 471}, {-15, -148}}, // a page: its centre part
        {{0, 0, 1100, 800}, {38, 16}}, // larger than the image: uncovered borders
        {{0, 0, 1023, 767}, {0, 0}},   // -1 / 2 truncates toward zero
        {{10, 20, 1024, 768}, {10, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredImageOrigin(c.client, image), c.origin) << c.client.width();
    // Ties the cases above to the real bitmap: with another size they would no longer describe
    // what the pages paint.
    EXPECT_EQ(LoadBitmapResource(BitmapId::Background).size(), image);
}

// A page shows the middle of the image for its own size; a larger one leaves the borders uncovered.
TEST(SharedBackground, PagesPaintTheCentreOfTheImage) {
    const QImage image = LoadBitmapResource(BitmapId::Background).toImage();
    CTabDialog page(Layout(0)); // no controls in front of the background
    page.resize(993, 471);
    const QImage shown = page.grab().toImage();
    // With the origin at -15, -148 a page point p shows the image point p + (15, 148). The last
    // point, 992, 470, is the page's bottom right pixel and shows 1007, 618 of the image.
    for (const QPoint p : {QPoint(0, 0), QPoint(500, 200), QPoint(992, 470)})
        EXPECT_EQ(shown.pixel(p), image.pixel(p + QPoint(15, 148))) << p.x() << "," << p.y();

    page.resize(1100, 800);
    const QImage larger = page.grab().toImage();
    // At 1100 x 800 the origin is (1100 - 1024) / 2 = 38 and (800 - 768) / 2 = 16, so the image's
    // first pixel lands there. The point 5, 5 lies in the uncovered border and keeps the window
    // colour.
    EXPECT_EQ(larger.pixel(38, 16), image.pixel(0, 0));
    EXPECT_EQ(larger.pixel(5, 5), page.palette().color(QPalette::Window).rgb());
}

TEST(SpinButton, StepsWithinRangeFromTheBuddyText) {
    QWidget host;
    auto* edit = new QLineEdit(&host);
    auto* spin = new CSpinButtonCtrl(&host);
    spin->resize(15, 20);
    // The buddy is set before the position, and SetPos(1) then writes its text, as the check below
    // shows.
    spin->SetBuddy(edit);
    spin->SetRange(0, 2);
    spin->SetPos(1);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    std::vector<int> reported;
    // Connected after SetPos(1), so the list starts with the first click.
    QObject::connect(spin, &CSpinButtonCtrl::positionChanged, [&](int p) { reported.push_back(p); });
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 3)); // upper arrow
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 3)); // stays at the top of the range
    edit->setText(QStringLiteral("0"));                        // a typed value is the starting point
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 3));
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 17)); // lower arrow
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(7, 17));
    // The clicks in order: 1 -> 2, then 2 again at the upper limit, 0 -> 1 from the typed text, 1
    // -> 0, and 0 again at the lower limit. The signal is sent for every click, even when the
    // position does not change. Without reading the text, the third click would have reported 2.
    EXPECT_EQ(reported, (std::vector<int>{2, 2, 1, 0, 0}));
    EXPECT_EQ(spin->GetPos(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    // A position set from code is held to the range as well: 9 becomes 2.
    spin->SetPos(9);
    EXPECT_EQ(spin->GetPos(), 2);
}

// The input is a row of text and pattern pairs split by "|" and closed by "||". Each pair becomes
// one Qt filter: the text, then its patterns in brackets with spaces for semicolons. "Images" with
// "*.bin;*.hex" gives "Images (*.bin *.hex)". "*.*" turns into "*", which also matches names
// without a dot. A list already in the text is replaced and not doubled, and a text that is only a
// list gets no leading space.
TEST(FileFilters, ConvertToQtNameFilters) {
    EXPECT_EQ(QtFileFilters(QStringLiteral("Sonalis settings files (*.eqs)|*.eqs||")),
              QStringList{QStringLiteral("Sonalis settings files (*.eqs)")});
    EXPECT_EQ(QtFileFilters(QStringLiteral("Images|*.bin;*.hex|All files (*.*)|*.*||")),
              (QStringList{QStringLiteral("Images (*.bin *.hex)"), QStringLiteral("All files (*)")}));
    // The shown list is the pattern column's, with spaces, whatever the text wrote.
    EXPECT_EQ(QtFileFilters(QStringLiteral("Measurement Files (*.txt;*.frd)|*.txt;*.frd|(*.a)|*.a||")),
              (QStringList{QStringLiteral("Measurement Files (*.txt *.frd)"), QStringLiteral("(*.a)")}));
    EXPECT_TRUE(QtFileFilters(QString()).isEmpty());
}

TEST(ScriptedPromptTest, AnswersFromTheScriptThenTheEscapeAnswer) {
    // The inner block sets the lifetime of the scripted prompt: it becomes the program's prompt
    // when constructed and gives the place back when destroyed, which the last line of the test
    // checks.
    IPrompt* before = &Prompt();
    {
        ScriptedPrompt prompt;
        EXPECT_EQ(&Prompt(), &prompt);
        // Answers and paths are kept apart: the messages that follow use up the Yes and go on to
        // the escape answers, while the path waits for openFile.
        prompt.answer(IPrompt::Answer::Yes).path(QStringLiteral("/tmp/a.eqs"));
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Error, QStringLiteral("q"), IPrompt::Buttons::YesNoCancel),
                  IPrompt::Answer::Yes);
        // The one scripted answer is spent, so the reply now depends on the buttons: Cancel where
        // there is one, No for a yes/no question, and Ok for a message with the default buttons.
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Error, QStringLiteral("q"), IPrompt::Buttons::YesNoCancel),
                  IPrompt::Answer::Cancel);
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Warning, QStringLiteral("w")), IPrompt::Answer::Ok);
        EXPECT_EQ(Prompt().message(IPrompt::Icon::Question, QStringLiteral("y/n"), IPrompt::Buttons::YesNo),
                  IPrompt::Answer::No);
        EXPECT_EQ(Prompt().openFile({}), QStringLiteral("/tmp/a.eqs"));
        EXPECT_TRUE(Prompt().saveFile({}).isEmpty());
        EXPECT_FALSE(Prompt().chooseColor(Qt::red).has_value());
        EXPECT_EQ(prompt.messages().size(), 4u);
        // Requests count every call to the prompt: four messages, two file dialogs and one colour
        // chooser. Calls that got an empty reply are included.
        EXPECT_EQ(prompt.requests().size(), 7u);
    }
    EXPECT_EQ(&Prompt(), before);
}

TEST(CommandLine, ParsesTheProgramOptions) {
    QString error;
    // The first element is the program's name, as in argv, and is not taken for the settings file.
    // The file may stand before the options.
    auto options = ParseCommandLine({"sonalis", "club.eqs", "--port", "/dev/ttyUSB0", "--simulate",
                                     "--service", "--screenshot", "/tmp/shots"},
                                    &error);
    ASSERT_TRUE(options.has_value()) << qPrintable(error);
    EXPECT_EQ(options->settingsFile, QStringLiteral("club.eqs"));
    EXPECT_EQ(options->ports, QStringList{QStringLiteral("/dev/ttyUSB0")});
    EXPECT_TRUE(options->simulate);
    EXPECT_TRUE(options->service);
    EXPECT_EQ(options->screenshotDir, QStringLiteral("/tmp/shots"));

    // The same variable takes the new result, so these checks also show that nothing of the
    // earlier command line is carried over.
    options = ParseCommandLine({"sonalis"}, &error);
    ASSERT_TRUE(options.has_value());
    EXPECT_TRUE(options->settingsFile.isEmpty());
    EXPECT_FALSE(options->simulate || options->service);

    // Three ways to fail: a second settings file, an unknown option, and an option whose value is
    // not given.
    for (const QStringList& bad : {QStringList{"sonalis", "a.eqs", "b.eqs"},
                                   QStringList{"sonalis", "--bogus"}, QStringList{"sonalis", "--port"}}) {
        // Cleared before each call, so the text found afterwards must come from this command line
        // and not from the one before.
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
        // A request for help or the version is a successful parse whose action tells the caller
        // what to do. Two settings files alone are refused, yet with --version the same line gives
        // a result.
        ASSERT_TRUE(options.has_value()) << qPrintable(c.arguments.join(' ')) << qPrintable(error);
        EXPECT_EQ(options->action, c.action) << qPrintable(c.arguments.join(' '));
        // The usage text is filled in for every action, Run included, so a caller can print it
        // without parsing again.
        EXPECT_TRUE(options->usage.startsWith(QStringLiteral("Usage: sonalis [options] [FILE.eqs]\n")));
        EXPECT_TRUE(options->usage.contains(QStringLiteral("--screenshot <DIR>")));
    }
    // An unknown option still fails, with the usage in the reason.
    QString error;
    // One letter more than --version, so this also shows that a longer word is not taken for the
    // option it begins with.
    EXPECT_FALSE(ParseCommandLine({"sonalis", "--versions"}, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("Usage: sonalis")));
}

} // namespace
