/*
 * Ties the sliders, edit fields and buttons of the input page to the parameter set held by the
 * model. The constructor describes each value as a binding with a range, a read from the set and a
 * write through the model's setters, and the base page gets the finished list. The three
 * compressor thresholds do not write directly: they pass through one method that keeps them in
 * order, using copies held in the page. Loading a set refreshes those copies before the controls,
 * and a reset sends default values through the same bindings.
 */
#include "pages/input/InputEQ.h"

#include "app/Defaults.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "ui/Prompt.h"

#include <QLineEdit>

#include <cmath>
#include <string_view>

using sonalis::CSonalisApp;
using sonalis::ParameterSet;
using Field = CSonalisApp::CompressorField;
using sonalis::Notify;
namespace b = binding;

namespace {

// Both labels tell the present state of the EQ, not what a click will do.
constexpr const char* kEqOnText = "EQ On";
constexpr const char* kEqOffText = "EQ Off";
constexpr const char* kLiveModeRefusal = "Please turn off Live Mode";
// Names what a reset puts back, then the warning of what is lost.
constexpr const char* kResetQuestion =
    "Reset the input EQ, compressor and input gain?\r\nThe current settings will be lost!";

using b::Tenths;
using b::Whole;

} // namespace

// Only the bindings and the button connections are made here; skins and first values follow in
// OnInitDialog.
CInputEQ::CInputEQ(CSonalisApp& app, QWidget* parent) : CBindingPage(app, InputLayout(), parent) {
    // The band split's own generator warns once, like the model's generators.
    crossoverGenerator_.setWarningHandler([](std::string_view text) {
        // A string_view need not end in a null character, so the length goes along with the
        // pointer.
        Prompt().message(IPrompt::Icon::Warning,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });

    // The order of the rows matters for the linked thresholds further down, so keep it when adding
    // a value.
    std::vector<ValueBinding> rows;
    // Bands, then bass, mid, treble; dragging shows whole decibels and never marks.
    const auto addFilter = [&](const InputId::Band& band, int index) {
        // The inner lambdas capture the index by value because they outlive this constructor's
        // loops; a reference would dangle. Writes hand on the notify argument they are given,
        // unlike the compressor rows, which replace it with Mark.
        rows.push_back({.sliderId = band.slider,
                        .editId = band.edit,
                        .range = sonalis::kInputFilterGainRange,
                        .read =
                            [index](const ParameterSet& s) {
                                return static_cast<double>(sonalis::InputFilter(s, index).gain);
                            },
                        .write =
                            [this, index](double v, Notify notify) {
                                app_.SetInputFilterGain(index, static_cast<float>(v), notify);
                            },
                        .release = b::Release::AtOnce,
                        .busy = b::Busy::Skipped,
                        .dragText = b::DragText::Whole});
    };
    for (int i = 0; i < sonalis::kInputEqBands; ++i)
        addFilter(InputId::kBands[i], i);
    // The tone filters follow the bands in one common numbering, so the first tone control uses
    // index kInputEqBands.
    for (int i = 0; i < sonalis::kInputToneFilters; ++i)
        addFilter(InputId::kTone[i], sonalis::kInputEqBands + i);

    using namespace InputId;
    // Compressor fields are stored in tenths of a dB; moving a slider only shows the value.
    const auto compressorRow = [this](int sliderId, int editId, std::int16_t sonalis::Compressor::*field,
                                      Field which) {
        // A stored field of -125 is shown as -12.5, and the write turns it back into tenths.
        // Dividing by 10.0 instead of 10 keeps the decimal.
        return ValueBinding{
            .sliderId = sliderId,
            .editId = editId,
            .range = sonalis::kCompressorGainRange,
            .read = [field](const ParameterSet& s) { return s.compressor.*field / 10.0; },
            .write = [this, which](double v,
                                   Notify) { app_.SetCompressorField(which, Tenths(v), Notify::Mark); },
            .drag = b::Drag::Shows};
    };
    // Reads like a compressor row, but the write goes to WriteThreshold, because a change to one
    // threshold may have to move or limit another.
    const auto thresholdRow = [this](int sliderId, int editId, std::int16_t sonalis::Compressor::*field,
                                     Threshold which) {
        return ValueBinding{.sliderId = sliderId,
                            .editId = editId,
                            .range = sonalis::kThresholdRange,
                            .read = [field](const ParameterSet& s) { return s.compressor.*field / 10.0; },
                            .write = [this, which](double v, Notify) { WriteThreshold(which, Tenths(v)); },
                            .drag = b::Drag::Shows};
    };
    const auto timeRow = [this](int editId, std::uint16_t sonalis::Compressor::*field, Field which) {
        // Times have an edit field and no slider, and are stored as whole numbers without scaling.
        return ValueBinding{
            .editId = editId,
            .range = sonalis::kCompressorTimeRange,
            .read = [field](const ParameterSet& s) { return static_cast<double>(s.compressor.*field); },
            .write = [this, which](double v,
                                   Notify) { app_.SetCompressorField(which, Whole(v), Notify::Mark); }};
    };
    const ValueBinding others[] = {
        {.sliderId = Gain,
         .editId = GainEdit,
         .range = sonalis::kInputGainRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.inputGain); },
         .write = [this](double v, Notify notify) { app_.SetInputGain(static_cast<float>(v), notify); },
         .release = b::Release::AtOnce},
        {.sliderId = Preamp,
         .editId = PreampEdit,
         .range = sonalis::kPreampRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.preampGain); },
         .write = [this](double v, Notify) { app_.SetPreampGain(Whole(v), Notify::Mark); },
         .drag = b::Drag::StoresMarked},
        {.sliderId = Poweramp,
         .editId = PowerampEdit,
         .range = sonalis::kPowerampRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.powerampGain); },
         .write = [this](double v, Notify notify) { app_.SetPowerampGain(Whole(v), notify); }},
        {.sliderId = LineIn,
         .editId = LineInEdit,
         .range = sonalis::kLineInRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.lineInGain); },
         .write = [this](double v, Notify notify) { app_.SetLineInGain(Whole(v), notify); }},
        // Shown as -3 dB per stored step.
        {.sliderId = Suppression,
         .editId = SuppressionEdit,
         .range = sonalis::kSuppressionRange,
         .read = [](const ParameterSet& s) { return -sonalis::kSuppressionRange.step * s.suppressionStep; },
         .write =
             [this](double v, Notify) {
                 // The sign flips and the step divides out: with a step of 3, a stored 2 reads as
                 // -6, and -6 is written back as 2. Rounding keeps a quotient such as 1.9999 from
                 // being cut to 1.
                 app_.SetSuppressionStep(static_cast<int>(std::lround(-v / sonalis::kSuppressionRange.step)),
                                         Notify::Mark);
             },
         .drag = b::Drag::StoresMarked},
        {.sliderId = GainDetection,
         .editId = GainDetectionEdit,
         .range = sonalis::kGainDetectionRange,
         .read =
             [](const ParameterSet& s) {
                 // The cast comes before the division, so a stored level between two steps shows
                 // as a fraction instead of being cut off. Writing stores whole multiples of the
                 // step size.
                 return static_cast<double>(s.gainDetectionLevel) / CSonalisApp::kGainDetectionLevelPerStep;
             },
         .write =
             [this](double v, Notify) {
                 app_.SetGainDetectionLevel(Whole(v) * CSonalisApp::kGainDetectionLevelPerStep, Notify::Mark);
             },
         .drag = b::Drag::StoresMarked},
        // PONE first, then the lower and the expander limit: each lands on the loaded value.
        thresholdRow(Pone, PoneEdit, &sonalis::Compressor::pone, Threshold::Pone),
        thresholdRow(LowerLimit, LowerLimitEdit, &sonalis::Compressor::compressorLowerLimit,
                     Threshold::LowerLimit),
        thresholdRow(ExpanderLimit, ExpanderLimitEdit, &sonalis::Compressor::expanderUpperLimit,
                     Threshold::ExpanderLimit),
        compressorRow(CompressorGain, CompressorGainEdit, &sonalis::Compressor::compressorGain, Field::Gain),
        compressorRow(ExpanderFactor, ExpanderFactorEdit, &sonalis::Compressor::expanderFactor,
                      Field::ExpanderFactor),
        {.sliderId = Crossover,
         .editId = CrossoverEdit,
         .range = sonalis::kCompressorCrossoverRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.compressor.compressorCrossover); },
         .write =
             [this](double v, Notify) {
                 // Passes the page's own generator, so its warnings reach the prompt installed at
                 // the top of the constructor.
                 app_.SetCompressorCrossover(Whole(v), crossoverGenerator_, Notify::Mark);
             },
         .drag = b::Drag::Shows},
        timeRow(AttackEdit, &sonalis::Compressor::attackTime, Field::AttackTime),
        timeRow(ReleaseEdit, &sonalis::Compressor::releaseTime, Field::ReleaseTime),
    };
    rows.insert(rows.end(), std::begin(others), std::end(others));

    // The box is the inverse of the stored flag: checked means compressorEnabled is 0.
    std::vector<ChoiceBinding> choices{
        {.id = DisableCheck,
         .read = [](const ParameterSet& s) { return s.compressor.compressorEnabled == 0 ? 1 : 0; },
         .write =
             [this](int checked) { app_.SetCompressorField(Field::Enabled, checked ? 0 : 1, Notify::Mark); }},
    };
    Bind(std::move(rows), std::move(choices));

    if (auto* button = control<CxSkinButton>(EqButton))
        connect(button, &QAbstractButton::clicked, this, &CInputEQ::OnEqOnOff);
    if (auto* button = control<CxSkinButton>(ResetButton))
        connect(button, &QAbstractButton::clicked, this, &CInputEQ::OnReset);
}

// ---- linked thresholds ------------------------------------------------------------

void CInputEQ::WriteThreshold(Threshold which, std::int32_t v) {
    // Keeps expander limit <= lower limit <= PONE, all in tenths of a dB. Take PONE -200, lower
    // -250, expander -400. Moving PONE to -300 pulls the lower limit to -300 and leaves the
    // expander alone. Asking then for a lower limit of -100 gives -300, while -450 is accepted and
    // takes the expander down to -450 too.
    switch (which) {
    case Threshold::Pone:
        poneValue = v;
        if (v < lowerLimitValue)
            PullThreshold(Threshold::LowerLimit, v);
        if (v < expanderLimitValue)
            PullThreshold(Threshold::ExpanderLimit, v);
        // PONE is never limited by the other two, so its own slider needs no correction, only
        // storing.
        app_.SetCompressorField(Field::Pone, v, Notify::Mark);
        break;
    case Threshold::LowerLimit:
        PullThreshold(Threshold::LowerLimit, std::min(v, poneValue));
        // Compares the value PullThreshold has just remembered, which may be lower than the one
        // asked for.
        if (lowerLimitValue < expanderLimitValue)
            PullThreshold(Threshold::ExpanderLimit, lowerLimitValue);
        break;
    case Threshold::ExpanderLimit:
        PullThreshold(Threshold::ExpanderLimit, std::min(v, lowerLimitValue));
        break;
    }
}

// Moves a limit slider to `v`, remembers it, shows it and stores it.
void CInputEQ::PullThreshold(Threshold which, std::int32_t v) {
    const bool lower = which == Threshold::LowerLimit;
    // The slider is set again even when it is the one being edited, since the accepted value can
    // differ from the requested one. Both limit ids must have a binding row, as the result of
    // findValue is dereferenced directly.
    ShowValue(*findValue(lower ? InputId::LowerLimit : InputId::ExpanderLimit), v / 10.0);
    (lower ? lowerLimitValue : expanderLimitValue) = v;
    app_.SetCompressorField(lower ? Field::LowerLimit : Field::ExpanderUpperLimit, v, Notify::Mark);
}

// ---- buttons ----------------------------------------------------------------------

void CInputEQ::OnEqOnOff() {
    // The toggle returns the new state, with 1 for on. The button has no binding row, so its text
    // is set here and in ShowSet.
    const bool on = app_.ToggleInputEq() == 1;
    if (auto* button = control<CxSkinButton>(InputId::EqButton))
        button->setText(QString::fromUtf8(on ? kEqOnText : kEqOffText));
    OnCommitted(InputId::EqButton);
}

void CInputEQ::OnReset() {
    // Checked before the question, so the user is not asked to confirm a reset that will be
    // refused.
    if (app_.liveMode() == 1) {
        Prompt().message(IPrompt::Icon::Warning, QString::fromUtf8(kLiveModeRefusal));
        return;
    }
    if (Prompt().message(IPrompt::Icon::Question, QString::fromUtf8(kResetQuestion),
                         IPrompt::Buttons::ResetCancel) != IPrompt::Answer::Ok)
        return;
    // Reset is showing the defaults through the bindings.
    ParameterSet defaults = app_.current();
    // These calls fill a local copy of the current set; fields they leave alone keep their present
    // values. The model receives the result only through PlaceAll.
    sonalis::WriteInputDefaults(defaults);
    sonalis::WriteCompressorDefaults(defaults);
    sonalis::WriteInputGainDefaults(defaults);
    PlaceAll(defaults);
    app_.MarkChanged(Notify::Mark);
    OnCommitted(InputId::ResetButton);
}

// ---- initialisation and loading ------------------------------------------------------

void CInputEQ::OnInitDialog() {
    // The bound controls are set up before ShowSet puts the first values into them.
    SetUpBoundControls();
    for (int id : {InputId::EqButton, InputId::ResetButton})
        if (auto* button = control<CxSkinButton>(id))
            button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                            BitmapId::ButtonMask);
    // The start-up sets are the model's; the page shows the current one.
    ShowSet(static_cast<int>(app_.currentSet()));
}

void CInputEQ::ShowSet(int set) {
    if (set < 0 || set >= sonalis::kSetCount)
        return;
    const sonalis::Compressor& compressor = app_.sets()[set].compressor;
    // Loaded ahead of the base call so that limits are checked against this set. With the previous
    // set's PONE of -300 still remembered, a limit of -200 would be cut to -300.
    poneValue = compressor.pone;
    lowerLimitValue = compressor.compressorLowerLimit;
    expanderLimitValue = compressor.expanderUpperLimit;
    CBindingPage::ShowSet(set);
    bool eqOff = false;
    {
        // The bypass flag comes from the block, not from the set, and is copied out so that the
        // lock ends before the button and the curve are updated.
        auto lock = app_.LockBlock();
        eqOff = app_.block().input[0].eqBypass == 1;
    }
    if (auto* button = control<CxSkinButton>(InputId::EqButton))
        button->setText(QString::fromUtf8(eqOff ? kEqOffText : kEqOnText));
    // The curve of the shown set; showing changes nothing.
    app_.ShowInputCurve();
}

// Supplies the page's title, its layout and a factory; no page exists until the factory is called
// with a context.
PageEntry InputPageEntry() {
    return {"Equalizing Input", &InputLayout, [](const PageContext& context) -> CTabDialog* {
                return new CInputEQ(context.app, context.parent);
            }};
}
