#pragma once
// Common ground of the chart's settings dialogs: controls addressed by their
// numeric ids, reading and checking typed values, font choosers.
#include "chart/ChartTypes.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class CColorControl;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CChartDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    // The control with a dialog id, or null.
    QWidget* Control(int id) const;
    template <typename T> T* Control(int id) const { return qobject_cast<T*>(Control(id)); }

    // OK: stores the controls and, when they all validate, writes the result
    // into the chart and closes; otherwise the dialog stays open.
    void accept() override;

protected:
    CChartDialog(const QString& caption, QWidget* parent);

    // The controls from what is being edited, and back (false, with the
    // platform's message, when a control does not validate).
    virtual void Load() = 0;
    virtual bool Store() = 0;
    // What OK hands to the chart after a successful Store().
    virtual void WriteBack() {}
    // "Next >>" / "<< Previous": stores the current item (one that does not
    // validate stays as it was), steps `index` round `count` items, loads.
    void StepThrough(int& index, int count, int delta);

    // Creation of id-addressed controls.
    QLineEdit* MakeEdit(int id);
    QCheckBox* MakeCheck(int id, const QString& text);
    QRadioButton* MakeRadio(int id, const QString& text);
    QComboBox* MakeCombo(int id, const QStringList& items);
    CColorControl* MakeSwatch(int id);
    QPushButton* MakeButton(int id, const QString& text);
    QLabel* MakeStatic(int id, const QString& text = QString());
    QGroupBox* MakeGroup(int id, const QString& title = QString());
    // A description static and its "Choose Font..." button on one row of `grid`;
    // `font` gives the description the button edits.
    void AddFontChooser(QGridLayout* grid, int row, const QString& caption, int staticId, int buttonId,
                        std::function<CFontDescription&()> font);
    void RefreshFontText(int staticId, const CFontDescription& font);
    // The OK and Cancel buttons under `content`, which becomes the dialog's layout.
    void FinishLayout(QLayout* content, QLayout* extraButtons = nullptr);
    // `frame` with "<< Previous" and "Next >>" beside OK and Cancel; the two
    // call `step` with -1 and +1.
    void FinishSteppingLayout(QWidget* frame, int previousId, int nextId, std::function<void(int)> step);

    // Checked reads: on a bad value they tell the user, put the focus on the
    // control and return nothing.
    std::optional<int> ReadInt(int id, int minimum, int maximum);
    std::optional<float> ReadFloat(int id);

    void SetInt(int id, int value);
    void SetFloat(int id, double value);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);

private:
    void Register(int id, QWidget* widget);
    void Refuse(int id, const QString& message);

    std::map<int, QWidget*> controls_;
};

// The five pen styles as the style combo boxes list them.
QStringList LineStyleItems();
