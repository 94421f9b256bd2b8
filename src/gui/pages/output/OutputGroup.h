#pragma once
// "Output Group" (template 179): output gain and output delay of the eight
// channels, each column with a group letter for its gain and one for its
// delay. Columns that show the same letter move together; the rules live in
// ControlGroup, the page wires its controls to it. Every control addresses
// exactly one record: the output EQ page's channel selection does not apply.
#include "pages/output/ControlGroup.h"
#include "pages/output/OutputGroupIds.h"
#include "pages/output/TimeAlignmentDialog.h"
#include "ui/BindingPage.h"

#include <QColor>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

class CInputBase;

class COutputGroup : public CBindingPage {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 179;

    COutputGroup(sonalis::CSonalisApp& app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Shows the current set: values, then group letters, all stored back unchanged.
    void RefreshFromSet() override;
    // The page always shows the current set; `set` is not used.
    void ShowSet(int set) override;

    ControlGroup& gains() { return gains_; }
    ControlGroup& delays() { return delays_; }

    // Shared by both containers: set while a group shift is being applied.
    std::uint8_t groupBusy = 0;

    // Where the name of the open settings file comes from (the time alignment keeps its distances per file).
    void SetFileNameSource(std::function<QString()> source) { fileName_ = std::move(source); }
    // "Time Alignment...": opens the dialog (or raises the open one).
    void OnTimeAlignment();
    CTimeAlignmentDialog* alignmentDialog() const { return alignment_; }
    // Output delays of the channels given, each set directly (its group does not follow),
    // as one user edit of the control `controlId`.
    void SetChannelDelays(const CTimeAlignmentDialog::Delays& delays, int controlId);

    // The colour that marks group letter `letter` (0 = "A") on the page; invalid for no letter.
    static QColor GroupColour(int letter);

private:
    enum class Kind { Gain, Delay };
    class Column;

    ControlGroup& Container(Kind kind) { return kind == Kind::Gain ? gains_ : delays_; }
    CInputBase& Binding(Kind kind, int e);
    // The value of column e into its record and the record's group word.
    void Store(Kind kind, int e, float value);
    void StoreGroup(Kind kind, int e, int letter);
    void ShowGroupColour(int comboId, int letter);

    // Column e shows `value` and stores it; its group does not follow.
    void LoadColumn(Kind kind, int e, float value);
    void OnSlider(Kind kind, int e, bool released);
    void OnTyped(Kind kind, int e);
    void OnEditCommit(Kind kind, int e);

    ControlGroup gains_;
    ControlGroup delays_;
    // A value edit the user typed into since it last showed a value (commit pending).
    std::array<std::array<bool, OutputGroupId::kColumns>, 2> typed_{};
    std::function<QString()> fileName_;
    QPointer<CTimeAlignmentDialog> alignment_;
};
