#pragma once
// Dialog templates as data. Every window of the editor (the main form, the
// six pages, the plot window) is declared once as a list of controls with
// their numeric ids, kinds, texts and rectangles in dialog units; the builder
// turns a template into child widgets and keeps them reachable by id, which
// is how pages, notifications and tests address controls.
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Labels and group boxes that nothing addresses share this id.
inline constexpr int kStaticId = -1;

enum class ControlKind : std::uint8_t {
    Static,          // label (QLabel, transparent)
    GroupBox,        // frame with a caption, drawn beneath its neighbours
    PushButton,      // plain push button
    CheckBox,        // plain check box
    RadioButton,     // plain radio button
    SkinPushButton,  // CxSkinButton as push button
    SkinCheckBox,    // CxSkinButton as check box
    SkinRadioButton, // CxSkinButton as radio button
    Edit,            // plain edit (black on white)
    ColorEdit,       // CReadOnlyEdit: colours chosen by the page (green on black)
    ComboList,       // drop-down list (no typing)
    ComboDropDown,   // drop-down with an edit field
    ListBox,
    Slider,  // CBitmapSlider
    UpDown,  // arrow pair bound to a buddy edit
    Picture, // bitmap static (indicators)
    Progress,
    TabControl, // the view's eqCTabCtrl
};

// Style flags of a control.
namespace style {
inline constexpr std::uint32_t Hidden = 1u << 0; // created without the visible style
inline constexpr std::uint32_t Disabled = 1u << 1;
inline constexpr std::uint32_t Vertical = 1u << 2;   // slider orientation (default horizontal)
inline constexpr std::uint32_t ReadOnly = 1u << 3;   // edit
inline constexpr std::uint32_t Sorted = 1u << 4;     // combo / list box keep their items sorted as text
inline constexpr std::uint32_t VScroll = 1u << 5;    // list box with a vertical scroll bar
inline constexpr std::uint32_t GroupStart = 1u << 6; // first radio button of a group
inline constexpr std::uint32_t Multiline = 1u << 7;  // static or edit on several lines
inline constexpr std::uint32_t AlignRight = 1u << 8;
inline constexpr std::uint32_t AlignCenter = 1u << 9;
inline constexpr std::uint32_t Number = 1u << 10; // edit accepting digits only
} // namespace style

// Rectangle in dialog units.
struct DlgRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlSpec {
    int id = kStaticId;
    ControlKind kind = ControlKind::Static;
    const char* text = "";
    DlgRect rect{};
    std::uint32_t flags = 0;
    int resource = 0; // bitmap id of a picture control
};

// A slider with its read-out and, when it has one, its caption: one column of
// a row of alike columns. The page's id table names each column's controls;
// the shape, shared by the row, places them from the column's origin.
struct SliderIds {
    int slider;
    int edit;
    const char* label = ""; // the caption; ignored when the shape has none
};
struct SliderColumn {
    DlgRect caption{}; // zero width: no caption
    std::uint32_t captionFlags = style::AlignCenter;
    DlgRect slider{};
    std::uint32_t sliderFlags = style::Vertical;
    DlgRect readOut{};
    ControlKind readOutKind = ControlKind::ColorEdit;
};
// Appends the column's caption, slider and read-out (in that order) with the
// shape moved to (x, y).
void AddSliderColumn(std::vector<ControlSpec>& out, const SliderColumn& shape, const SliderIds& ids, int x,
                     int y = 0);
// A row of such columns `pitch` apart, the first at (x, y).
void AddSliderRow(std::vector<ControlSpec>& out, const SliderColumn& shape, std::span<const SliderIds> row,
                  int x, int pitch, int y = 0);

struct PageTemplate {
    int id = 0;
    const char* caption = "";
    int width = 0; // dialog units
    int height = 0;
    std::span<const ControlSpec> controls{};
};

// The widgets in reading order: controls whose rectangles share most of their
// height form a row; rows run from the top, each from left to right.
std::vector<QWidget*> ReadingOrder(std::vector<QWidget*> widgets);

// Dialog units of the 8-point dialog font at 96 dpi: 6 x 13 base units, so a
// horizontal unit is 1.5 px and a vertical one 1.625 px. Edges are mapped
// separately and rounded, as the platform maps dialog rectangles.
int DluToPixelsX(int x);
int DluToPixelsY(int y);
QRect DluToPixels(const DlgRect& rect);
QSize TemplatePixelSize(const PageTemplate& tmpl);

// The shell's own templates, 101 (main form) and 178 (plot window); the pages'
// layouts come with the pages. An unknown id gives an empty template (id 0, no controls).
const PageTemplate& FindTemplate(int id);

// Controls built from a template, by id. Several statics may share kStaticId;
// lookups by id return the first control with that id.
class TemplateControls {
public:
    // Creates every control of `tmpl` as a child of `parent`.
    void build(const PageTemplate& tmpl, QWidget* parent);

    QWidget* find(int id) const;
    template <typename T> T* get(int id) const { return qobject_cast<T*>(find(id)); }
    const std::vector<std::pair<int, QWidget*>>& all() const { return controls_; }
    const ControlSpec* spec(int id) const;
    // Every control whose template entry carries `flag`, in template order.
    std::vector<QWidget*> withFlag(std::uint32_t flag) const;
    // Makes Tab visit the controls as a user reads them: row by row from the
    // top, left to right within a row, by where the controls stand now. The
    // builder runs it; a page that moves its controls runs it again.
    void ApplyReadingTabOrder() const;
    int templateId() const { return templateId_; }

private:
    int templateId_ = 0;
    std::vector<std::pair<int, QWidget*>> controls_;
    std::vector<const ControlSpec*> specs_;
};
