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
namespace b = binding;

namespace {

constexpr const char* kEqOnText = "EQ On";
constexpr const char* kEqOffText = "EQ Off";
constexpr const char* kLiveModeRefusal = "Please turn off Live Mode";
constexpr const char* kResetQuestion = "Are you sure?\r\nThe current settings will be lost!";

// The value at a slider position in tenths (positions hold the negated value), and back.
float TenthsValue(int position) {
    return b::FromTenths(-std::int64_t{position});
}
std::int64_t PositionOfTenths(float value) {
    return -b::ToTenths(value);
}

} // namespace

CInputEQ::CInputEQ(CSonalisApp& app, QWidget* parent) : CBindingPage(app, InputLayout(), parent) {
    // The band split's own generator warns once, like the model's generators.
    crossoverGenerator_.setWarningHandler([](std::string_view text) {
        Prompt().message(IPrompt::Icon::Warning,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });

    std::vector<ValueBinding> rows;
    // Bands, then bass, mid, treble; dragging shows whole decibels and never marks.
    const auto addFilter = [&](const InputId::Band& band, int index) {
        rows.push_back(
            {band.slider, band.edit, -200, 200, 1,
             [index](const ParameterSet& s) { return PositionOfTenths(sonalis::InputFilter(s, index).gain); },
             [this, index](int p, std::uint8_t notify) {
                 app_.SetInputFilterGain(index, TenthsValue(p), notify);
             },
             b::Guarded | b::WholeWhileDragging | b::ReleaseCommits});
    };
    for (int i = 0; i < sonalis::kInputEqBands; ++i)
        addFilter(InputId::kBands[i], i);
    for (int i = 0; i < sonalis::kInputToneFilters; ++i)
        addFilter(InputId::kTone[i], sonalis::kInputEqBands + i);

    using namespace InputId;
    const auto compressorRow = [this](int sliderId, int editId, int minimum, int maximum,
                                      std::int16_t sonalis::Compressor::*field, Field which) {
        return ValueBinding{sliderId,
                            editId,
                            minimum,
                            maximum,
                            1,
                            [field](const ParameterSet& s) { return -std::int64_t{s.compressor.*field}; },
                            [this, which](int p, std::uint8_t) { app_.SetCompressorField(which, -p, 1); },
                            b::StoresOnRelease};
    };
    const auto thresholdRow = [this](int sliderId, int editId, std::int16_t sonalis::Compressor::*field,
                                     Threshold which) {
        return ValueBinding{sliderId,
                            editId,
                            0,
                            1200,
                            1,
                            [field](const ParameterSet& s) { return -std::int64_t{s.compressor.*field}; },
                            [this, which](int p, std::uint8_t) { WriteThreshold(which, -p); },
                            b::StoresOnRelease};
    };
    const auto timeRow = [this](int editId, std::uint16_t sonalis::Compressor::*field, Field which) {
        return ValueBinding{0,
                            editId,
                            -CSonalisApp::kCompressorTimeMaxMs,
                            0,
                            10,
                            [field](const ParameterSet& s) { return -std::int64_t{s.compressor.*field}; },
                            [this, which](int p, std::uint8_t) { app_.SetCompressorField(which, -p, 1); }};
    };
    const ValueBinding others[] = {
        {Gain, GainEdit, -200, 200, 1, [](const ParameterSet& s) { return PositionOfTenths(s.inputGain); },
         [this](int p, std::uint8_t notify) { app_.SetInputGain(TenthsValue(p), notify); },
         b::ReleaseCommits},
        {Preamp, PreampEdit, 0, 60, 10, [](const ParameterSet& s) { return -std::int64_t{s.preampGain}; },
         [this](int p, std::uint8_t) { app_.SetPreampGain(-p, 1); }, b::MarksWhileDragging},
        {Poweramp, PowerampEdit, -3, 0, 10,
         [](const ParameterSet& s) { return -std::int64_t{s.powerampGain}; },
         [this](int p, std::uint8_t notify) { app_.SetPowerampGain(-p, notify); }},
        {LineIn, LineInEdit, 0, 60, 10, [](const ParameterSet& s) { return -std::int64_t{s.lineInGain}; },
         [this](int p, std::uint8_t notify) { app_.SetLineInGain(-p, notify); }},
        // Shown as -3 dB per step; the position is the step itself.
        {Suppression, SuppressionEdit, 0, 7, 30,
         [](const ParameterSet& s) { return std::int64_t{s.suppressionStep}; },
         [this](int p, std::uint8_t) { app_.SetSuppressionStep(p, 1); }, b::MarksWhileDragging},
        {GainDetection, GainDetectionEdit, -10, 0, 10,
         [](const ParameterSet& s) { return std::int64_t{s.gainDetectionLevel / -10000}; },
         [this](int p, std::uint8_t) { app_.SetGainDetectionLevel(-p * 10000, 1); }, b::MarksWhileDragging},
        // PONE first, then the lower and the expander limit: each lands on the loaded value.
        thresholdRow(Pone, PoneEdit, &sonalis::Compressor::pone, Threshold::Pone),
        thresholdRow(LowerLimit, LowerLimitEdit, &sonalis::Compressor::compressorLowerLimit,
                     Threshold::LowerLimit),
        thresholdRow(ExpanderLimit, ExpanderLimitEdit, &sonalis::Compressor::expanderUpperLimit,
                     Threshold::ExpanderLimit),
        compressorRow(CompressorGain, CompressorGainEdit, -400, 1200, &sonalis::Compressor::compressorGain,
                      Field::Gain),
        compressorRow(ExpanderFactor, ExpanderFactorEdit, -400, 1200, &sonalis::Compressor::expanderFactor,
                      Field::ExpanderFactor),
        {Crossover, CrossoverEdit, -600, -20, 10,
         [](const ParameterSet& s) { return -std::int64_t{s.compressor.compressorCrossover}; },
         [this](int p, std::uint8_t) { app_.SetCompressorCrossover(-p, crossoverGenerator_, 1); },
         b::StoresOnRelease},
        timeRow(AttackEdit, &sonalis::Compressor::attackTime, Field::AttackTime),
        timeRow(ReleaseEdit, &sonalis::Compressor::releaseTime, Field::ReleaseTime),
    };
    rows.insert(rows.end(), std::begin(others), std::end(others));

    std::vector<ChoiceBinding> choices{
        {DisableCheck, [](const ParameterSet& s) { return s.compressor.compressorEnabled == 0 ? 1 : 0; },
         [this](int checked) { app_.SetCompressorField(Field::Enabled, checked ? 0 : 1, 1); }},
    };
    Bind(std::move(rows), std::move(choices));

    if (auto* button = control<CxSkinButton>(EqButton))
        connect(button, &QAbstractButton::clicked, this, &CInputEQ::OnEqOnOff);
    if (auto* button = control<CxSkinButton>(ResetButton))
        connect(button, &QAbstractButton::clicked, this, &CInputEQ::OnReset);
}

// ---- linked thresholds ------------------------------------------------------------

void CInputEQ::WriteThreshold(Threshold which, std::int32_t v) {
    switch (which) {
    case Threshold::Pone:
        poneValue = v;
        if (v < lowerLimitValue)
            PullThreshold(Threshold::LowerLimit, v);
        if (v < expanderLimitValue)
            PullThreshold(Threshold::ExpanderLimit, v);
        app_.SetCompressorField(Field::Pone, v, 1);
        break;
    case Threshold::LowerLimit:
        PullThreshold(Threshold::LowerLimit, std::min(v, poneValue));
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
    const ValueBinding* row = findValue(lower ? InputId::LowerLimit : InputId::ExpanderLimit);
    if (CBitmapSlider* s = slider(*row))
        s->SetPos(-v);
    (lower ? lowerLimitValue : expanderLimitValue) = v;
    SetEditText(edit(*row), PositionText(*row, -v));
    app_.SetCompressorField(lower ? Field::LowerLimit : Field::ExpanderUpperLimit, v, 1);
}

// ---- buttons ----------------------------------------------------------------------

void CInputEQ::OnEqOnOff() {
    const bool on = app_.ToggleInputEq() == 1;
    if (auto* button = control<CxSkinButton>(InputId::EqButton))
        button->setText(QString::fromUtf8(on ? kEqOnText : kEqOffText));
    OnCommitted(InputId::EqButton);
}

void CInputEQ::OnReset() {
    if (app_.liveMode == 1) {
        Prompt().message(IPrompt::Icon::Warning, QString::fromUtf8(kLiveModeRefusal));
        return;
    }
    if (Prompt().message(IPrompt::Stop, QString::fromUtf8(kResetQuestion), IPrompt::Buttons::OkCancel) !=
        IPrompt::Answer::Ok)
        return;
    // Reset is showing the defaults through the bindings.
    ParameterSet defaults = app_.current();
    sonalis::WriteInputDefaults(defaults);
    sonalis::WriteCompressorDefaults(defaults);
    sonalis::WriteInputGainDefaults(defaults);
    ShowBound(defaults);
    app_.blockChanged = 1;
    OnCommitted(InputId::ResetButton);
}

// ---- initialisation and loading ------------------------------------------------------

void CInputEQ::OnInitDialog() {
    SetUpBoundControls();
    for (ParameterSet& set : app_.sets) {
        sonalis::WriteInputDefaults(set);
        sonalis::WriteCompressorDefaults(set);
    }
    sonalis::WriteInputGainDefaults(app_.current());
    for (int id : {InputId::EqButton, InputId::ResetButton})
        if (auto* button = control<CxSkinButton>(id))
            button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                            BitmapId::ButtonMask);
    bool eqOff = false;
    {
        auto lock = app_.LockBlock();
        eqOff = app_.targetBlock.input[0].eqBypass == 1;
    }
    if (auto* button = control<CxSkinButton>(InputId::EqButton))
        button->setText(QString::fromUtf8(eqOff ? kEqOffText : kEqOnText));

    // The start-up values are the defaults shown through the bindings, so set,
    // block, edits and sliders agree from the start.
    ShowSet(static_cast<int>(app_.currentSet));

    // Bands, then bass, treble and mid, designed for slot 0 (the current set at start-up).
    for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11})
        app_.InitInputFilter(index, sonalis::InputFilter(app_.current(), index).gain);
    if (app_.curveDirty == 1) {
        app_.UpdateInputEqGraph();
        app_.curveDirty = 0;
    }
}

PageEntry InputPageEntry() {
    return {"Equalizing Input", &InputLayout, [](const PageContext& context) -> CTabDialog* {
                return new CInputEQ(context.app, context.parent);
            }};
}
