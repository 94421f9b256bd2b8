#pragma once
// "Output Group" (template 179): output gain and output delay of the eight
// channels, each column with a group letter for its gain and one for its
// delay. Columns that show the same letter move together; the rules live in
// ControlGroup, and the page's rows reach it through their group hook. Every
// control addresses exactly one record: the output EQ page's channel
// selection does not apply.
#include "pages/output/ControlGroup.h"
#include "pages/output/OutputGroupIds.h"
#include "pages/output/TimeAlignmentDialog.h"
#include "ui/BindingPage.h"

#include <QColor>
#include <QPointer>

#include <cstdint>
#include <functional>

class COutputGroup : public CBindingPage {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 179;

    COutputGroup(sonalis::CSonalisApp& app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Shows the current set: values, then group letters; stores nothing.
    void RefreshFromSet() override;
    // The page always shows the current set; `set` is not used.
    void ShowSet(int set) override;

    // Where the name of the open settings file comes from (the time alignment keeps its distances per file).
    void SetFileNameSource(std::function<QString()> source) { fileName_ = std::move(source); }
    // "Time Alignment...": opens the dialog (or raises the open one).
    void OnTimeAlignment();
    CTimeAlignmentDialog* alignmentDialog() const { return alignment_; }
    // Output delays of the channels given, each set directly (its group does not follow),
    // as one user edit of the control `controlId`.
    void SetChannelDelays(const CTimeAlignmentDialog::Delays& delays, int controlId);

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
    // The value of column e into its record.
    void Store(Kind kind, int e, float value);
    void StoreGroup(Kind kind, int e, int letter);
    void ShowGroupColour(int comboId, int letter);
    // Delay column e's centimetres, from the value its slider shows.
    void ShowCentimetres(int e);
    // Column e shows `value` (the nearest step) and stores it; its group does not follow.
    void LoadColumn(Kind kind, int e, float value);

    ControlGroup gains_;
    ControlGroup delays_;
    std::function<QString()> fileName_;
    QPointer<CTimeAlignmentDialog> alignment_;
};
