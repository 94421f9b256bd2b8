#pragma once
// A page whose controls are rows of a table: each row ties a slider (or none)
// and its read-out edit, or a check box or combo, to one value of the set and
// to the model operation that writes it. The base runs every shared path once
// (slider moving / moved / released, typing, Return and focus loss, showing a
// set, writing everything again), so a page keeps only its particulars.
//
// Rows speak values in the unit the user reads (dB, Hz, ms): the slider maps a
// value to its position, and range and step come from the core's constants.
#include "app/ValueRanges.h"
#include "ui/TabDialog.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sonalis {
class CSonalisApp;
struct ParameterSet;
enum class Notify : std::uint8_t;
} // namespace sonalis
class CBitmapSlider;
class QLineEdit;

namespace binding {
// What moving a row's slider does before the button is let go.
enum class Drag {
    Stores,       // stores every step without marking the block
    StoresMarked, // stores and marks every step
    Shows,        // only shows the value; the release stores it
};
// When letting the mouse go commits: with the slider's queued "moved", as every
// other change of a slider, or at once (the queued "moved" that follows is then not
// a second commit).
enum class Release { Queued, AtOnce };
// Whether the row's own updates are skipped while the page is busy with one of its own.
enum class Busy { Runs, Skipped };
// The read-out while dragging: the value as stored, or whole units only.
enum class DragText { Value, Whole };
// How a new value of a row came: from its slider, or typed and committed.
enum class Edit { Drag, Typed };
// Whether showing a set shows the row, or the page shows it itself.
enum class Show { ByBase, ByPage };
// A value of a range's grid as the whole units or tenths the set stores.
inline int Whole(double value) {
    return static_cast<int>(std::lround(value));
}
inline std::int32_t Tenths(double value) {
    return static_cast<std::int32_t>(std::lround(value * 10.0));
}
} // namespace binding

struct ValueBinding {
    int sliderId = 0; // 0: a value edit without a slider
    int editId = 0;   // 0: a slider without a read-out
    sonalis::ValueRange range;
    // The row's value in a set, in the range's unit.
    std::function<double(const sonalis::ParameterSet&)> read;
    // Stores a value of the range (on its grid, within it) through the model.
    std::function<void(double value, sonalis::Notify notify)> write;
    binding::Drag drag = binding::Drag::Stores;
    binding::Release release = binding::Release::Queued;
    binding::Busy busy = binding::Busy::Runs;
    binding::DragText dragText = binding::DragText::Value;
    binding::Show show = binding::Show::ByBase;
    const char* floorText = nullptr; // shown for the lowest value (and read back as it), e.g. "-Inf."
    // Copied with the rest of the shown channel to every selected channel (multi-channel mode).
    bool perChannel = false;
    // Rows that move together: given the row's new value, moves the others of its group and
    // returns the value the row keeps (a move may be refused or cut); stored as any other.
    std::function<double(double value, binding::Edit how)> group;
};

// A check box (index 0 clear, 1 checked) or a combo box (the item index).
struct ChoiceBinding {
    int id = 0;
    std::function<int(const sonalis::ParameterSet&)> read;
    std::function<void(int index)> write;
    binding::Show show = binding::Show::ByBase;
    bool perChannel = false;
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
    // A row's slider and edit share the slider's name ("Equalizer 1K gain") and say their range.
    void NameControls() override;
    const std::vector<ChoiceBinding>& choiceBindings() const { return choices_; }
    const ValueBinding* findValue(int sliderOrEditId) const;
    const ChoiceBinding* findChoice(int id) const;

    // Set while the page's own updates run, so their notifications are not taken for the user's.
    std::uint8_t busy = 0;

    // The text a row's edit shows for `value`: the nearest step (whole units while dragging a
    // row that shows them), or the floor text.
    static QString ValueText(const ValueBinding& row, double value, bool whole = false);
    // The value a typed text stands for, on the row's grid and within its range; nullopt when
    // the text is not a number (the stored value stays).
    static std::optional<double> TypedValue(const ValueBinding& row, const QString& text);

protected:
    // The page's table, declared once in its constructor; the base wires the controls.
    void Bind(std::vector<ValueBinding> values, std::vector<ChoiceBinding> choices = {});
    // Ranges, skins and colours of the bound controls (call from OnInitDialog).
    void SetUpBoundControls();
    // One slider's values and skin, and one read-out's colours, as the bound controls get them.
    static void SetUpSlider(CBitmapSlider* slider, const sonalis::ValueRange& range);
    static void SetUpReadOut(QLineEdit* edit);

    // Shows `value` in the row (nearest step, limited) and stores that value: an edit of the user's.
    void Place(const ValueBinding& row, double value);
    // Every row set to its value in `set`, in table order, and stored (reset: showing the defaults).
    void PlaceAll(const sonalis::ParameterSet& set);
    // A choice control set to `index` (without its change signal) and stored.
    void PlaceChoice(const ChoiceBinding& row, int index);
    // Showing without storing: the row's slider at the position nearest to `value` and the
    // edit with its text; a choice control at `index` (a negative index leaves it as it is);
    // every row the base shows, from `set`. The set is never changed by showing it.
    void ShowValue(const ValueBinding& row, double value);
    void ShowChoice(const ChoiceBinding& row, int index);
    void ShowOnly(const sonalis::ParameterSet& set);
    // The edit's text replaced without the change handler taking it for typing.
    void SetEditText(QLineEdit* edit, const QString& text);
    // The stored value of the row, read back from the current set, shown in slider and edit.
    void ShowStored(const ValueBinding& row);
    // The value the row's slider shows, or, without a slider, the stored one.
    double ShownValue(const ValueBinding& row) const;
    // Every row marked per channel stored from what the current set holds for the shown channel
    // (`read` picks it), as an edit stores it: copying a channel to the selection.
    void StorePerChannelRows();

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
    enum class Trigger { Moving, Moved, Released };
    void OnSlider(const ValueBinding& row, int position, Trigger trigger);
    // Shows and stores a value, without telling OnCommitted.
    void Apply(const ValueBinding& row, double value, Trigger trigger);
    void OnEditChanged(const ValueBinding& row);
    void OnEditCommit(const ValueBinding& row);
    void OnChoice(const ChoiceBinding& row, int index);
    std::size_t Index(const ValueBinding& row) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<ValueBinding> values_;
    std::vector<ChoiceBinding> choices_;
    // Rows whose release committed at once; the queued "moved" after it is not a second commit.
    std::vector<bool> released_;
    // Rows whose edit the user typed into since it last showed a value: only these commit.
    std::vector<bool> typed_;
};
