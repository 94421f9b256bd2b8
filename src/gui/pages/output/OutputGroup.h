#pragma once
// "Output Group" (template 179): output gain and output delay of the eight
// channels, each column with a group letter for its gain and one for its
// delay. Columns that show the same letter move together; the rules live in
// ControlGroup, the page wires its controls to it. Every control addresses
// exactly one record: the output EQ page's channel selection does not apply.
#include "pages/output/ControlGroup.h"
#include "pages/output/OutputGroupIds.h"
#include "ui/BindingPage.h"

#include <QColor>

#include <array>
#include <cstdint>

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

    void OnSlider(Kind kind, int e, bool released);
    void OnTyped(Kind kind, int e);
    void OnEditCommit(Kind kind, int e);

    ControlGroup gains_;
    ControlGroup delays_;
    // A value edit the user typed into since it last showed a value (commit pending).
    std::array<std::array<bool, OutputGroupId::kColumns>, 2> typed_{};
};
