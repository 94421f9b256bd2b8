/*
 * Turns dialog templates, given as lists of control specs in dialog units, into live Qt child
 * widgets. For each spec the builder picks a radio group, creates the widget, places it at its
 * pixel rectangle and then finishes it, because the finishing step reads the geometry just set. It
 * records widget and spec side by side, so lookups by id and by flag work from two lists that
 * share their indices. A last pass chains the Tab order from where the controls ended up. The
 * helpers at file level append slider columns to a spec list and convert dialog units to pixels.
 */
#include "ui/PageTemplate.h"

#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/ControlId.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "ui/PageTemplates.h"
#include "ui/SpinButton.h"
#include "ui/TabCtrl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace {

// Rounds half away from zero, as the platform's MulDiv does.
int MulDiv(int value, int numerator, int denominator) {
    // The product is formed in 64 bits so that it cannot overflow before the division brings it
    // back into int range.
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = denominator / 2;
    // Integer division truncates toward zero, so a negative product is negated, rounded and
    // negated back. With 6/4, a value of 5 gives (30 + 2) / 4 = 8 for the exact 7.5, and -5 gives
    // -8.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

// Base units of the 8-point dialog font: 6 px per 4 horizontal units, 13 px per 8 vertical units.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

// Visible height of a combo box; the template height is that of its drop-down list.
constexpr int kComboHeightDlu = 12;

// Combo boxes in a template are as tall as their open list; the closed box keeps one line.
int ComboListItems(const DlgRect& rect) {
    // Takes off the closed box and counts 9 units per line: a template height of 66 gives (66 -
    // 12) / 9 = 6 items. Short or zero heights still get 4.
    return std::max(4, (rect.height - kComboHeightDlu) / 9);
}

// Template texts are read as UTF-8, and their CRLF line ends become the plain newline Qt breaks
// lines on.
QString TemplateText(const char* text) {
    QString value = QString::fromUtf8(text);
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return value;
}

// Centre wins when both alignment flags are set. Multi-line text starts at the top of its
// rectangle, while a single line is centred vertically.
Qt::Alignment StaticAlignment(std::uint32_t flags) {
    Qt::Alignment vertical = (flags & style::Multiline) ? Qt::AlignTop : Qt::AlignVCenter;
    if (flags & style::AlignCenter)
        return Qt::AlignHCenter | vertical;
    if (flags & style::AlignRight)
        return Qt::AlignRight | vertical;
    return Qt::AlignLeft | vertical;
}

// Until its page sets its own skin, a skinned button wears the standard face,
// stretched so the template layout holds; small ones get the small face.
void ApplyDefaultSkin(CxSkinButton* button, const DlgRect& rect) {
    // Dark lettering on the light brushed-metal face.
    button->SetTextColor(QColor(18, 20, 23));
    // The limits are in dialog units, not pixels, and both sides must meet them: 12 by 12 units is
    // 18 by 20 px. A wide but low button still gets the large face.
    const bool small = rect.width <= 12 && rect.height <= 12;
    if (small)
        button->SetSkin(BitmapId::SmallButtonNormal, BitmapId::SmallButtonPressed,
                        BitmapId::SmallButtonPressed, BitmapId::SmallButtonMask, CxSkinButton::DrawStretch);
    else
        button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                        BitmapId::ButtonMask, CxSkinButton::DrawStretch);
}

// Creates the bare widget for one spec as a child of the parent, which therefore owns it. Anything
// that depends on the final size is left to FinishControl, since no geometry is set yet.
QWidget* CreateControl(const ControlSpec& spec, QWidget* parent, std::map<int, QButtonGroup*>& radioGroups,
                       int radioGroup) {
    const QString text = TemplateText(spec.text);
    switch (spec.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(StaticAlignment(spec.flags));
        label->setWordWrap((spec.flags & style::Multiline) != 0);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(text, parent);
        // The frame spans the area of other controls that are its siblings, not its children, so
        // it must let mouse events through to them.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        // Without this, a push button inside a QDialog becomes an auto-default button, and Enter
        // in an edit field could press it.
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, parent);
        // The map's operator[] inserts a null pointer for a new group number, and the reference
        // lets the new group be stored straight into that entry. The parent owns the group, so it
        // outlives the map, which is local to the build.
        QButtonGroup*& group = radioGroups[radioGroup];
        if (!group)
            group = new QButtonGroup(parent);
        group->addButton(radio);
        return radio;
    }
    case ControlKind::SkinPushButton:
    case ControlKind::SkinCheckBox:
    case ControlKind::SkinRadioButton: {
        const CxSkinButton::Kind kind = spec.kind == ControlKind::SkinPushButton ? CxSkinButton::PushButton
                                        : spec.kind == ControlKind::SkinCheckBox ? CxSkinButton::CheckBox
                                                                                 : CxSkinButton::RadioButton;
        auto* button = new CxSkinButton(kind, text, parent);
        // Skinned radio buttons join no QButtonGroup; they only carry the group number, drawn from
        // the same count as the plain ones.
        if (kind == CxSkinButton::RadioButton)
            button->SetRadioGroup(radioGroup);
        return button;
    }
    case ControlKind::Edit:
    case ControlKind::ColorEdit: {
        QLineEdit* edit =
            spec.kind == ControlKind::ColorEdit ? new CReadOnlyEdit(parent) : new QLineEdit(parent);
        edit->setText(text);
        edit->setReadOnly((spec.flags & style::ReadOnly) != 0);
        edit->setFrame(true);
        if (spec.flags & style::AlignCenter)
            edit->setAlignment(Qt::AlignCenter);
        // Tested after centring, so right alignment wins when an edit has both flags, the reverse
        // of StaticAlignment.
        if (spec.flags & style::AlignRight)
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    }
    case ControlKind::ComboList:
    case ControlKind::ComboDropDown: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(spec.kind == ControlKind::ComboDropDown);
        combo->setMaxVisibleItems(ComboListItems(spec.rect));
        // The flag is only recorded as a property here; nothing in the builder sorts the items,
        // unlike the list box below, which sorts itself.
        combo->setProperty("sorted", (spec.flags & style::Sorted) != 0);
        if (combo->isEditable())
            combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setVerticalScrollBarPolicy((spec.flags & style::VScroll) ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAsNeeded);
        list->setSortingEnabled((spec.flags & style::Sorted) != 0);
        list->setUniformItemSizes(true);
        return list;
    }
    case ControlKind::Slider: {
        auto* slider = new CBitmapSlider(parent);
        slider->SetControlId(spec.id);
        slider->SetVertical((spec.flags & style::Vertical) != 0);
        return slider;
    }
    case ControlKind::UpDown:
        return new CSpinButtonCtrl(parent);
    case ControlKind::Picture: {
        auto* picture = new QLabel(parent);
        const QPixmap bitmap = LoadBitmapResource(spec.resource);
        picture->setPixmap(bitmap);
        picture->setProperty("bitmapId", spec.resource);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        return picture;
    }
    case ControlKind::Progress: {
        auto* progress = new QProgressBar(parent);
        progress->setTextVisible(false);
        return progress;
    }
    case ControlKind::TabControl:
        return new eqCTabCtrl(parent);
    }
    // The switch has no default, so the compiler can point out a control kind without a case. A
    // value outside the enum gets a plain empty widget rather than a null pointer, which the build
    // loop would dereference.
    return new QWidget(parent);
}

// Runs once the control stands at its template rectangle: sliders and
// pictures take the size of their bitmaps, skinned buttons get their face.
void FinishControl(const ControlSpec& spec, QWidget* widget) {
    const QRect geometry = widget->geometry();
    switch (spec.kind) {
    case ControlKind::Static: {
        // Our face is a little wider than the 8-point dialog font the layout was made for: a
        // one-line label grows to its text instead of clipping it (it takes no clicks).
        if (spec.flags & style::Multiline)
            break;
        const int needed = widget->sizeHint().width();
        if (needed <= geometry.width())
            break;
        const int extra = needed - geometry.width();
        // The text's anchor stays put while the label widens: a centred label 30 px wide that
        // needs 37 moves left by 7 / 2 = 3, a right-aligned one by the full 7, and a left-aligned
        // one not at all.
        const int left = (spec.flags & style::AlignCenter)  ? geometry.left() - extra / 2
                         : (spec.flags & style::AlignRight) ? geometry.left() - extra
                                                            : geometry.left();
        widget->setGeometry(left, geometry.top(), needed, geometry.height());
        break;
    }
    case ControlKind::Slider: {
        // The page sets range and skin on initialisation; until then it shows the standard channel.
        auto* slider = static_cast<CBitmapSlider*>(widget);
        // Relies on CreateControl having set the orientation from the style flags already.
        const bool vertical = slider->IsVertical();
        slider->SetBitmapChannel(vertical ? BitmapId::ChannelVertical : BitmapId::ChannelHorizontal);
        slider->SetBitmapThumb(vertical ? BitmapId::ThumbVertical : BitmapId::ThumbHorizontal);
        break;
    }
    case ControlKind::SkinPushButton:
    case ControlKind::SkinCheckBox:
    case ControlKind::SkinRadioButton:
        ApplyDefaultSkin(static_cast<CxSkinButton*>(widget), spec.rect);
        break;
    case ControlKind::Picture: {
        const QPixmap pixmap = static_cast<QLabel*>(widget)->pixmap();
        // A picture whose bitmap did not load keeps its template rectangle instead of shrinking to
        // nothing.
        if (!pixmap.isNull())
            widget->resize(pixmap.size());
        break;
    }
    case ControlKind::ComboList:
    case ControlKind::ComboDropDown:
        // Replaces the height of the open list by that of the closed box: 12 units are 20 px, plus
        // 2 makes 22, or more if the widget asks for it. The width stays as the template gives it.
        widget->resize(geometry.width(),
                       std::max(DluToPixelsY(kComboHeightDlu) + 2, widget->sizeHint().height()));
        break;
    default:
        break;
    }
}

} // namespace

// The specs keep the label pointer, not a copy of the text, so the caption string must outlive the
// list. The caption has kStaticId and so can't be told apart by id; the read-out gets no style
// flags.
void AddSliderColumn(std::vector<ControlSpec>& out, const SliderColumn& shape, const SliderIds& ids, int x,
                     int y) {
    const auto at = [x, y](const DlgRect& r) { return DlgRect{x + r.x, y + r.y, r.width, r.height}; };
    if (shape.caption.width > 0)
        out.push_back({kStaticId, ControlKind::Static, ids.label, at(shape.caption), shape.captionFlags});
    out.push_back({ids.slider, ControlKind::Slider, "", at(shape.slider), shape.sliderFlags});
    out.push_back({ids.edit, shape.readOutKind, "", at(shape.readOut)});
}

// Column n stands at x + n * pitch, counted from 0, all in dialog units. An empty row appends
// nothing.
void AddSliderRow(std::vector<ControlSpec>& out, const SliderColumn& shape, std::span<const SliderIds> row,
                  int x, int pitch, int y) {
    for (const SliderIds& ids : row) {
        AddSliderColumn(out, shape, ids, x, y);
        x += pitch;
    }
}

int DluToPixelsX(int x) {
    return MulDiv(x, kBaseX, 4);
}
int DluToPixelsY(int y) {
    return MulDiv(y, kBaseY, 8);
}

// Neighbouring rectangles that share an edge in the template share it in pixels too. For x = 1 and
// width 1 the edges fall at 2 and 3, so the width is 1, whereas converting the width alone would
// give 2.
QRect DluToPixels(const DlgRect& rect) {
    const int left = DluToPixelsX(rect.x);
    const int top = DluToPixelsY(rect.y);
    const int right = DluToPixelsX(rect.x + rect.width);
    const int bottom = DluToPixelsY(rect.y + rect.height);
    return {left, top, right - left, bottom - top};
}

QSize TemplatePixelSize(const PageTemplate& tmpl) {
    return {DluToPixelsX(tmpl.width), DluToPixelsY(tmpl.height)};
}

const PageTemplate& FindTemplate(int id) {
    if (id == 101)
        return templates::Template101();
    if (id == 178)
        return templates::Template178();
    // Static, so the returned reference stays valid after the call.
    static const PageTemplate empty{};
    return empty;
}

// Keeps pointers to the template's specs, so the control array behind tmpl must live as long as
// this object.
void TemplateControls::build(const PageTemplate& tmpl, QWidget* parent) {
    templateId_ = tmpl.id;
    std::map<int, QButtonGroup*> radioGroups;
    // Zero means no group has begun. The first radio button therefore opens group 1 even without
    // GroupStart, and later ones stay in the current group until the next flagged one, whatever
    // other controls lie between.
    int radioGroup = 0;
    for (const ControlSpec& spec : tmpl.controls) {
        const bool radio = spec.kind == ControlKind::RadioButton || spec.kind == ControlKind::SkinRadioButton;
        if (radio && ((spec.flags & style::GroupStart) || radioGroup == 0))
            ++radioGroup;
        QWidget* widget = CreateControl(spec, parent, radioGroups, radioGroup);
        widget->setGeometry(DluToPixels(spec.rect));
        FinishControl(spec, widget);
        SetControlId(widget, spec.id);
        if (spec.id != kStaticId)
            widget->setObjectName(QStringLiteral("ctl%1").arg(spec.id));
        if (spec.flags & style::Disabled)
            widget->setEnabled(false);
        // Created without the visible style: stays hidden when the parent is shown.
        if (spec.flags & style::Hidden)
            widget->setVisible(false);
        // Both lists grow together, once per spec; withFlag depends on equal indices.
        controls_.emplace_back(spec.id, widget);
        specs_.push_back(&spec);
    }
    ApplyReadingTabOrder();
}

// Sorts by top edge, cuts the result into rows, then sorts each row by left edge. The stable sorts
// leave controls with equal positions in the order they came in.
std::vector<QWidget*> ReadingOrder(std::vector<QWidget*> widgets) {
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    // Two controls share a row when they overlap vertically by at least half the shorter one's
    // height, so an edit a pixel lower than its neighbour, or beside a tall list, reads with it.
    // A row takes the next control only when it shares the row with every member: controls
    // stacked beside a tall one still read from the top down.
    auto sameRow = [](const QWidget* a, const QWidget* b) {
        // QRect::bottom() is y + height - 1, hence the + 1. Two edits 20 px high at y 10 and 11
        // overlap by 29 - 11 + 1 = 19, and 38 >= 20 puts them in one row. Without overlap the
        // value is zero or negative.
        const int overlap =
            std::min(a->geometry().bottom(), b->geometry().bottom()) - std::max(a->y(), b->y()) + 1;
        return 2 * overlap >= std::min(a->height(), b->height());
    };
    std::vector<QWidget*> ordered;
    ordered.reserve(widgets.size());
    for (std::size_t first = 0; first < widgets.size();) {
        std::size_t end = first + 1;
        auto joins = [&](const QWidget* next) {
            for (std::size_t i = first; i < end; ++i)
                if (!sameRow(widgets[i], next))
                    return false;
            return true;
        };
        // The first control that does not fit closes the row, even if a later one would have
        // fitted. The lambda sees end by reference, so each newcomer is checked against the row as
        // grown so far.
        while (end < widgets.size() && joins(widgets[end]))
            ++end;
        std::stable_sort(widgets.begin() + static_cast<std::ptrdiff_t>(first),
                         widgets.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordered.insert(ordered.end(), widgets.begin() + static_cast<std::ptrdiff_t>(first),
                       widgets.begin() + static_cast<std::ptrdiff_t>(end));
        first = end;
    }
    return ordered;
}

// Takes in hidden and disabled controls as well, so the order still holds if a page shows or
// enables them later. The pairs must be linked from first to last, since each call places the
// second widget right after the first.
void TemplateControls::ApplyReadingTabOrder() const {
    std::vector<QWidget*> focusable;
    for (const auto& [id, widget] : controls_)
        if (widget->focusPolicy() & Qt::TabFocus)
            focusable.push_back(widget);
    const std::vector<QWidget*> ordered = ReadingOrder(std::move(focusable));
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1], ordered[i]);
}

// A linear search giving null for an unknown id. Asking for kStaticId yields just the first
// control that carries it.
QWidget* TemplateControls::find(int id) const {
    for (const auto& [controlId, widget] : controls_)
        if (controlId == id)
            return widget;
    return nullptr;
}

const ControlSpec* TemplateControls::spec(int id) const {
    for (const ControlSpec* spec : specs_)
        if (spec->id == id)
            return spec;
    return nullptr;
}

// A mask of several flags matches a control that has at least one of them.
std::vector<QWidget*> TemplateControls::withFlag(std::uint32_t flag) const {
    std::vector<QWidget*> result;
    for (std::size_t i = 0; i < specs_.size(); ++i)
        if (specs_[i]->flags & flag)
            result.push_back(controls_[i].second);
    return result;
}
