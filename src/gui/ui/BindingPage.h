#pragma once
// A page whose controls are rows of a table: each row ties a slider (or none)
// and its read-out edit, or a check box or combo, to one value of the set and
// to the model operation that writes it. The base runs every shared path once
// (slider moving / moved / released, typing, Return and focus loss, showing a
// set, writing everything again), so a page keeps only its particulars.
//
// Slider positions hold the negated value in steps (the largest value at the
// top of a vertical slider); a step is `tenthsPerStep` tenths of the unit.
#include "ui/TabDialog.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sonalis {
class CSonalisApp;
struct ParameterSet;
} // namespace sonalis
class CBitmapSlider;
class QLineEdit;

namespace binding {
// The value helpers every page shares. Tenths of a stored value, rounded so a value
// a page stored (a tenth with no exact binary form) comes back exactly; NaN reads as 0.
std::int64_t ToTenths(float value);
// tenths / 10 in single precision; never a negative zero.
float FromTenths(std::int64_t tenths);

// Quirks of single rows.
inline constexpr std::uint32_t MarksWhileDragging = 1u << 0; // notify 1 on every move
inline constexpr std::uint32_t StoresOnRelease = 1u << 1;    // moving only shows the value
inline constexpr std::uint32_t Guarded = 1u << 2;            // skipped while the page is busy
inline constexpr std::uint32_t WholeWhileDragging = 1u << 3; // whole units shown while moving
inline constexpr std::uint32_t ReleaseCommits = 1u << 4;     // letting the mouse go commits at once
inline constexpr std::uint32_t SkipOnShow = 1u << 5;         // ShowSet leaves the row to the page
inline constexpr std::uint32_t Rising = 1u << 6;        // the position grows with the value (left to right)
inline constexpr std::uint32_t RoundsTyped = 1u << 7;   // typed text rounds to the nearest step
inline constexpr std::uint32_t NoNumberKeeps = 1u << 8; // text without digits leaves the slider where it is
} // namespace binding

struct ValueBinding {
    int sliderId = 0; // 0: a value edit without a slider
    int editId = 0;   // 0: a slider without a read-out
    int minimum = 0;  // positions
    int maximum = 0;
    int tenthsPerStep = 1; // 1: tenths ("%.1f"), 10: whole units, 30: steps of 3 units
    // Position of the row's value in a set (limited by the base afterwards).
    std::function<std::int64_t(const sonalis::ParameterSet&)> read;
    // Stores the value at `position` through the model.
    std::function<void(int position, std::uint8_t notify)> write;
    std::uint32_t flags = 0;
    int zeroPosition = 0;            // the position of the value 0
    const char* floorText = nullptr; // shown for the lowest value (and read back as it), e.g. "-Inf."
};

// A check box (index 0 clear, 1 checked) or a combo box (the item index).
struct ChoiceBinding {
    int id = 0;
    std::function<int(const sonalis::ParameterSet&)> read;
    std::function<void(int index)> write;
    std::uint32_t flags = 0;
};

class CBindingPage : public CTabDialog {
    Q_OBJECT

public:
    CBindingPage(sonalis::CSonalisApp& app, const PageTemplate& layout, QWidget* parent = nullptr,
                 DialogKeys keys = DialogKeys::Ignore);
    ~CBindingPage() override;

    void RefreshFromSet() override;
    void ShowSet(int set) override;

    const std::vector<ValueBinding>& valueBindings() const { return values_; }
    const std::vector<ChoiceBinding>& choiceBindings() const { return choices_; }
    const ValueBinding* findValue(int sliderOrEditId) const;
    const ChoiceBinding* findChoice(int id) const;

    // Set while the page's own updates run, so their notifications are not taken for the user's.
    std::uint8_t busy = 0;

    // The text a row's edit shows for `position`.
    static QString PositionText(const ValueBinding& row, int position, bool whole = false);
    // The position a typed text stands for (not limited).
    static std::int64_t TypedPosition(const ValueBinding& row, const QString& text);
    // The position of the row's lowest value (the bottom of a vertical slider, the left of a rising one).
    static int FloorPosition(const ValueBinding& row);
    // Whether a typed text names a value of the row (always, unless the row keeps its slider on text without
    // digits).
    static bool Readable(const ValueBinding& row, const QString& text);

protected:
    // The page's table, declared once in its constructor; the base wires the controls.
    void Bind(std::vector<ValueBinding> values, std::vector<ChoiceBinding> choices = {});
    // Ranges, skins and colours of the bound controls (call from OnInitDialog).
    void SetUpBoundControls();
    // One slider's range and skin, and one read-out's colours, as the bound controls get them.
    static void SetUpSlider(CBitmapSlider* slider, int minimum, int maximum);
    static void SetUpReadOut(QLineEdit* edit);

    // Places row's slider at `position` (limited) and runs the release path: shows and stores it.
    void Place(const ValueBinding& row, std::int64_t position);
    // Every row loaded from `set`, in table order, stored through the model.
    void ShowBound(const sonalis::ParameterSet& set);
    // A choice control set to `index` (without its change signal) and stored.
    void PlaceChoice(const ChoiceBinding& row, int index);
    // Showing without storing: the row's slider and edit at `position` (limited);
    // a choice control at `index` (a negative index leaves it as it is); every row from `set`.
    void ShowPosition(const ValueBinding& row, std::int64_t position);
    void ShowChoice(const ChoiceBinding& row, int index);
    void ShowOnly(const sonalis::ParameterSet& set);
    // The edit's text replaced without the change handler taking it for typing.
    void SetEditText(QLineEdit* edit, const QString& text);
    // The stored value of the row, read back from the current set, shown in its edit.
    void ShowStored(const ValueBinding& row);
    int Limit(const ValueBinding& row, std::int64_t position) const;

    // Called after a value row was committed (release, Return, focus loss) or a choice changed;
    // a page calls it from its own handlers too, once per user action. The edit becomes one
    // step of the undo history handed in through the page's services.
    virtual void OnCommitted(int controlId);
    // The edit's name in the Edit menu ("Undo <name>"): by default the control's caption or the
    // label beside it (an edit speaks for its row's slider). A page may name its controls better.
    virtual QString CommitName(int controlId) const;

    CBitmapSlider* slider(const ValueBinding& row) const;
    QLineEdit* edit(const ValueBinding& row) const;

    sonalis::CSonalisApp& app_;

private:
    enum class Trigger { Moving, Moved };
    void OnSlider(const ValueBinding& row, int position, Trigger trigger);
    // Shows and stores a position, without telling OnCommitted (showing is not editing).
    void Apply(const ValueBinding& row, int position, Trigger trigger);
    void OnEditChanged(const ValueBinding& row);
    void OnEditCommit(const ValueBinding& row);
    void OnChoice(const ChoiceBinding& row, int index);
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<ValueBinding> values_;
    std::vector<ChoiceBinding> choices_;
};
