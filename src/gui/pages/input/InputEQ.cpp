#include "pages/input/InputEQ.h"

#include "app/Defaults.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/ControlId.h"
#include "controls/InputBinding.h"
#include "controls/ReadOnlyEdit.h"
#include "controls/SkinButton.h"
#include "controls/SliderNotifyEvent.h"
#include "ui/Prompt.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

using sonalis::CSonalisApp;
using Field = CSonalisApp::CompressorField;
using Kind = CInputEQ::SliderKind;

namespace {

// Slider / edit pairs. Positions hold the negated value, so the largest value sits at the top.
constexpr CInputEQ::SliderControl kControls[] = {
    // Equaliser bands 60 Hz .. 16 kHz (input filters 0..9)
    {1209, 1226, -200, 200, Kind::Filter, 0},
    {1210, 1227, -200, 200, Kind::Filter, 1},
    {1211, 1228, -200, 200, Kind::Filter, 2},
    {1008, 1229, -200, 200, Kind::Filter, 3},
    {1009, 1230, -200, 200, Kind::Filter, 4},
    {1010, 1231, -200, 200, Kind::Filter, 5},
    {1011, 1232, -200, 200, Kind::Filter, 6},
    {1012, 1233, -200, 200, Kind::Filter, 7},
    {1013, 1234, -200, 200, Kind::Filter, 8},
    {1014, 1235, -200, 200, Kind::Filter, 9},
    // Tone: bass, mid, treble (input filters 10..12)
    {1212, 1049, -200, 200, Kind::Filter, 10},
    {1218, 1236, -200, 200, Kind::Filter, 11},
    {1219, 1237, -200, 200, Kind::Filter, 12},
    // Gains
    {1225, 1064, -200, 200, Kind::InputGain, 0},
    {1238, 1065, 0, 60, Kind::Preamp, 0},
    {1239, 1066, -3, 0, Kind::Poweramp, 0},
    {1240, 1067, 0, 60, Kind::LineIn, 0},
    // Dynamics
    {1241, 1068, 0, 7, Kind::Suppression, 0},
    {1242, 1069, -10, 0, Kind::GainDetection, 0},
    {1338, 1339, -600, -20, Kind::Crossover, 0},
    {1340, 1341, 0, 1200, Kind::Pone, 0},
    {1342, 1343, 0, 1200, Kind::LowerLimit, 0},
    {1005, 1344, -400, 1200, Kind::CompressorGain, 0},
    {1015, 1041, 0, 1200, Kind::ExpanderLimit, 0},
    {1016, 1042, -400, 1200, Kind::ExpanderFactor, 0},
};

constexpr int kGainSliderId = 1225;
constexpr int kPreampSliderId = 1238;
constexpr int kPowerampSliderId = 1239;
constexpr int kLineInSliderId = 1240;
constexpr int kSuppressionSliderId = 1241;
constexpr int kGainDetectionSliderId = 1242;
constexpr int kCrossoverSliderId = 1338;
constexpr int kPoneSliderId = 1340;
constexpr int kLowerLimitSliderId = 1342;
constexpr int kCompressorGainSliderId = 1005;
constexpr int kExpanderLimitSliderId = 1015;
constexpr int kExpanderFactorSliderId = 1016;

// Start-up and reset positions of the gains: -12.0 dB, -5 dB, 2 dB.
constexpr int kStartGainPosition = 120;
constexpr int kStartPreampPosition = 5;
constexpr int kStartPowerampPosition = -2;
constexpr int kStartCompressorTimeMs = 10;

// The dynamics sliders as Reset places them, in this order; the expander limit
// comes first so no threshold is pulled on the way down from the cleared tracking values.
constexpr std::pair<int, int> kDynamicsResetPositions[] = {
    {kSuppressionSliderId, 0},      {kGainDetectionSliderId, 0}, {kExpanderLimitSliderId, 500},
    {kLowerLimitSliderId, 300},     {kPoneSliderId, 100},        {kCompressorGainSliderId, -80},
    {kExpanderFactorSliderId, 200}, {kCrossoverSliderId, -120},
};

constexpr const char* kEqOnText = "EQ On";
constexpr const char* kEqOffText = "EQ Off";
constexpr const char* kLiveModeRefusal = "Please turn off Live Mode";
constexpr const char* kResetQuestion = "Are you sure?\r\nThe current settings will be lost!";

bool IsTenths(Kind kind) {
    switch (kind) {
    case Kind::Filter:
    case Kind::InputGain:
    case Kind::Pone:
    case Kind::LowerLimit:
    case Kind::ExpanderLimit:
    case Kind::CompressorGain:
    case Kind::ExpanderFactor:
        return true;
    default:
        return false;
    }
}

// -p / 10 in single precision; never a negative zero.
float TenthsValue(int position) {
    return position == 0 ? 0.0f : static_cast<float>(-position) / 10.0f;
}

QString OneDecimal(float value) {
    return EditNumber::Format(value, 1);
}

// trunc(x) for any float, limited so the conversion to an integer is defined.
std::int64_t TruncLimited(float x) {
    if (std::isnan(x))
        return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(x, -1.0e12f, 1.0e12f)));
}

// Slider position of a stored tenths-of-a-dB float: trunc(-10 v), in single precision.
std::int64_t PositionOfDb(float db) {
    const float scaled = -10.0f * db;
    return TruncLimited(scaled);
}

} // namespace

CInputEQ::CInputEQ(CSonalisApp& app, QWidget* parent) : CTabDialog(kTemplateId, parent), app_(app) {
    // The band split's own generator warns once, like the model's generators.
    crossoverGenerator_.setWarningHandler([](std::string_view text) {
        Prompt().message(IPrompt::Icon::Warning,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    for (const SliderControl& c : kControls) {
        if (CBitmapSlider* s = slider(c)) {
            s->SetNotifyTarget(this);
            // Tone, equaliser and gain sliders also report the end of a drag by releasing the mouse.
            if (c.kind == Kind::Filter || c.kind == Kind::InputGain)
                s->installEventFilter(this);
        }
        if (QLineEdit* e = edit(c)) {
            e->installEventFilter(this);
            const SliderControl* pair = &c;
            connect(e, &QLineEdit::textChanged, this, [this, pair] { OnEditChanged(*pair); });
        }
    }
    for (int id : {kAttackEditId, kReleaseEditId})
        if (QWidget* e = control(id))
            e->installEventFilter(this);
    if (auto* button = control<CxSkinButton>(kEqButtonId))
        connect(button, &QAbstractButton::clicked, this, &CInputEQ::OnEqOnOff);
    if (auto* button = control<CxSkinButton>(kResetButtonId))
        connect(button, &QAbstractButton::clicked, this, &CInputEQ::OnReset);
    if (auto* box = control<CxSkinButton>(kDisableCheckId))
        connect(box, &QAbstractButton::clicked, this, &CInputEQ::OnDisableClicked);
}

CInputEQ::~CInputEQ() {
    // The children outlive this part of the page; none of their late events may reach it.
    for (const auto& [id, widget] : controls().all()) {
        widget->removeEventFilter(this);
        widget->disconnect(this);
    }
}

// ---- lookup -------------------------------------------------------------------

const CInputEQ::SliderControl* CInputEQ::findSlider(int sliderId) const {
    for (const SliderControl& c : kControls)
        if (c.sliderId == sliderId)
            return &c;
    return nullptr;
}

const CInputEQ::SliderControl* CInputEQ::findEdit(int editId) const {
    for (const SliderControl& c : kControls)
        if (c.editId == editId)
            return &c;
    return nullptr;
}

CBitmapSlider* CInputEQ::slider(const SliderControl& c) const {
    return control<CBitmapSlider>(c.sliderId);
}

QLineEdit* CInputEQ::edit(const SliderControl& c) const {
    return control<QLineEdit>(c.editId);
}

// ---- number reader --------------------------------------------------------------

float CInputEQ::ReadNumber(const QString& text) {
    float whole = 0.0f;
    float fraction = 0.0f;
    float weight = 0.1f;
    bool afterPoint = false;
    for (const QChar ch : text) {
        if (!afterPoint && ch == QLatin1Char('.')) {
            afterPoint = true;
            continue;
        }
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            continue;
        const auto digit = static_cast<float>(ch.unicode() - u'0');
        if (afterPoint) {
            fraction += digit * weight;
            weight /= 10.0f;
        } else {
            whole = whole * 10.0f + digit;
        }
    }
    float number = whole + fraction;
    if (text.startsWith(QLatin1Char('-')))
        number = -number;
    return number * 10.0f;
}

std::int64_t CInputEQ::PositionForTyped(const SliderControl& c, float tenTimes) const {
    const std::int64_t tenths = TruncLimited(tenTimes);
    if (IsTenths(c.kind))
        return -tenths;
    const std::int64_t whole = tenths / 10;
    if (c.kind == Kind::Suppression)
        return -whole / 3; // shown as -3 dB per step
    return -whole;
}

// ---- events -----------------------------------------------------------------------

void CInputEQ::customEvent(QEvent* event) {
    if (SliderNotifyEvent::isSliderNotify(event)) {
        const auto* notify = static_cast<const SliderNotifyEvent*>(event);
        OnSliderNotify(notify->controlId(), notify->position(), notify->isMoving());
        return;
    }
    CTabDialog::customEvent(event);
}

bool CInputEQ::eventFilter(QObject* watched, QEvent* event) {
    const int id = GetControlId(watched, kStaticId);
    if (event->type() == QEvent::FocusOut) {
        if (id == kAttackEditId || id == kReleaseEditId)
            OnTimeEditFocusLost(id);
        else if (const SliderControl* c = findEdit(id))
            OnEditFocusLost(*c);
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The released-capture path: the same as WM_SLIDER_MOVED at the slider's position.
        if (const SliderControl* c = findSlider(id); c && qobject_cast<CBitmapSlider*>(watched))
            OnSliderNotify(c->sliderId, slider(*c)->GetPos(), false);
    }
    return CTabDialog::eventFilter(watched, event);
}

void CInputEQ::OnSliderNotify(int sliderId, int position, bool moving) {
    if (const SliderControl* c = findSlider(sliderId))
        WriteGuarded(*c, position, moving ? Trigger::Moving : Trigger::Moved);
}

void CInputEQ::WriteGuarded(const SliderControl& c, int position, Trigger trigger) {
    // Tone and band writes are skipped while another handler of the page runs;
    // the gains and the dynamics are written regardless.
    if (c.kind != Kind::Filter) {
        WriteThrough(c, position, trigger);
        return;
    }
    if (busy != 0)
        return;
    busy = 1;
    WriteThrough(c, position, trigger);
    busy = 0;
}

void CInputEQ::OnEditChanged(const SliderControl& c) {
    if (busy != 0)
        return;
    busy = 1;
    if (CBitmapSlider* s = slider(c); s && edit(c)) {
        const std::int64_t p = PositionForTyped(c, ReadNumber(edit(c)->text()));
        s->SetPos(static_cast<int>(std::clamp<std::int64_t>(p, c.minimum, c.maximum)));
    }
    busy = 0;
}

void CInputEQ::OnEditFocusLost(const SliderControl& c) {
    CBitmapSlider* s = slider(c);
    if (s == nullptr)
        return;
    switch (c.kind) {
    case Kind::Filter:
    case Kind::InputGain:
        // The typed text goes to the slider once more; the edit keeps what was typed.
        OnEditChanged(c);
        WriteGuarded(c, s->GetPos(), Trigger::FocusLost);
        break;
    case Kind::Crossover:
        SetEditText(edit(c), QString::number(-s->GetPos()));
        SendSliderMoved(c);
        break;
    default:
        WriteThrough(c, s->GetPos(), Trigger::Moved);
        break;
    }
}

void CInputEQ::OnTimeEditFocusLost(int editId) {
    auto* e = control<QLineEdit>(editId);
    if (e == nullptr)
        return;
    // The reader gives ten times the number; the field takes the number itself, truncated.
    ApplyTimeEdit(editId, TruncLimited(ReadNumber(e->text())) / 10);
}

// ---- write-through ------------------------------------------------------------------

void CInputEQ::SetEditText(QLineEdit* e, const QString& text) {
    if (e == nullptr)
        return;
    // The page's own texts are no typing: the edit-change handler must not react to them.
    const std::uint8_t wasBusy = busy;
    busy = 1;
    e->setText(text);
    busy = wasBusy;
}

// Stores the value of the gain and level controls into set and block (the model does both).
void CInputEQ::StoreValue(const SliderControl& c, int p, std::uint8_t mark) {
    switch (c.kind) {
    case Kind::Filter:
        app_.SetInputFilterGain(c.band, TenthsValue(p), mark);
        break;
    case Kind::InputGain:
        app_.SetInputGain(TenthsValue(p), mark);
        break;
    case Kind::Preamp:
        app_.SetPreampGain(-p, 1); // marks while dragging too
        break;
    case Kind::Poweramp:
        app_.SetPowerampGain(-p, mark);
        break;
    case Kind::LineIn:
        app_.SetLineInGain(-p, mark);
        break;
    case Kind::Suppression:
        app_.SetSuppressionStep(p, 1); // marks while dragging too
        break;
    case Kind::GainDetection:
        app_.SetGainDetectionLevel(-p * 10000, 1); // marks while dragging too
        break;
    default:
        break; // the dynamics have their own write rules
    }
}

void CInputEQ::WriteThrough(const SliderControl& c, int p, Trigger trigger) {
    QLineEdit* e = edit(c);
    const std::uint8_t mark = trigger == Trigger::Moving ? 0 : 1;
    const float tenths = TenthsValue(p);
    const int whole = -p;
    switch (c.kind) {
    case Kind::Filter:
        if (trigger == Trigger::Moving)
            SetEditText(e, QString::number(static_cast<int>(std::trunc(tenths))));
        else if (trigger == Trigger::Moved)
            SetEditText(e, OneDecimal(tenths));
        StoreValue(c, p, mark);
        break;
    case Kind::InputGain:
        if (trigger != Trigger::FocusLost)
            SetEditText(e, OneDecimal(tenths));
        StoreValue(c, p, mark);
        break;
    case Kind::Preamp:
    case Kind::Poweramp:
    case Kind::LineIn:
    case Kind::GainDetection:
        SetEditText(e, QString::number(whole));
        StoreValue(c, p, mark);
        break;
    case Kind::Suppression:
        SetEditText(e, QString::number(-3 * p));
        StoreValue(c, p, mark);
        break;
    case Kind::Crossover:
        SetEditText(e, QString::number(whole));
        if (trigger != Trigger::Moving)
            app_.SetCompressorCrossover(whole, crossoverGenerator_, 1);
        break;
    case Kind::CompressorGain:
    case Kind::ExpanderFactor:
        SetEditText(e, OneDecimal(tenths));
        if (trigger != Trigger::Moving)
            app_.SetCompressorField(c.kind == Kind::CompressorGain ? Field::Gain : Field::ExpanderFactor,
                                    whole, 1);
        break;
    case Kind::Pone:
    case Kind::LowerLimit:
    case Kind::ExpanderLimit:
        if (trigger == Trigger::Moving)
            SetEditText(e, OneDecimal(tenths));
        else
            WriteThreshold(c, whole);
        break;
    }
}

// Expander upper limit <= lower limit <= PONE, all in tenths of a dB.
void CInputEQ::WriteThreshold(const SliderControl& c, std::int32_t v) {
    switch (c.kind) {
    case Kind::Pone:
        poneValue = v;
        if (v < lowerLimitValue)
            PullThreshold(Kind::LowerLimit, v);
        if (v < expanderLimitValue)
            PullThreshold(Kind::ExpanderLimit, v);
        SetEditText(edit(c), OneDecimal(TenthsValue(-v)));
        app_.SetCompressorField(Field::Pone, v, 1);
        break;
    case Kind::LowerLimit:
        PullThreshold(Kind::LowerLimit, std::min(v, poneValue));
        if (lowerLimitValue < expanderLimitValue)
            PullThreshold(Kind::ExpanderLimit, lowerLimitValue);
        break;
    case Kind::ExpanderLimit:
        PullThreshold(Kind::ExpanderLimit, std::min(v, lowerLimitValue));
        break;
    default:
        break;
    }
}

// Moves a limit slider to `v`, remembers it, shows it and stores it.
void CInputEQ::PullThreshold(SliderKind kind, std::int32_t v) {
    const bool lower = kind == Kind::LowerLimit;
    const SliderControl* c = findSlider(lower ? kLowerLimitSliderId : kExpanderLimitSliderId);
    if (CBitmapSlider* s = slider(*c))
        s->SetPos(-v);
    (lower ? lowerLimitValue : expanderLimitValue) = v;
    SetEditText(edit(*c), OneDecimal(TenthsValue(-v)));
    app_.SetCompressorField(lower ? Field::LowerLimit : Field::ExpanderUpperLimit, v, 1);
}

void CInputEQ::ApplyTimeEdit(int editId, std::int64_t ms) {
    const auto limited =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, CSonalisApp::kCompressorTimeMaxMs));
    SetEditText(control<QLineEdit>(editId), QString::number(limited));
    app_.SetCompressorField(editId == kAttackEditId ? Field::AttackTime : Field::ReleaseTime, limited, 1);
}

void CInputEQ::ApplyDisable(bool checked) {
    if (auto* box = control<CxSkinButton>(kDisableCheckId))
        box->SetCheck(checked);
    app_.SetCompressorField(Field::Enabled, checked ? 0 : 1, 1);
}

void CInputEQ::SendSliderMoved(const SliderControl& c) {
    if (CBitmapSlider* s = slider(c)) {
        SliderNotifyEvent moved(WM_SLIDER_MOVED, c.sliderId, s->GetPos());
        QCoreApplication::sendEvent(this, &moved);
    }
}

void CInputEQ::PlaceAndSend(int sliderId, std::int64_t position) {
    const SliderControl* c = findSlider(sliderId);
    CBitmapSlider* s = c ? slider(*c) : nullptr;
    if (s == nullptr)
        return;
    s->SetPos(static_cast<int>(std::clamp<std::int64_t>(position, c->minimum, c->maximum)));
    SendSliderMoved(*c);
}

void CInputEQ::PushAll() {
    for (const SliderControl& c : kControls)
        if (CBitmapSlider* s = slider(c))
            StoreValue(c, s->GetPos(), 1); // the dynamics were written when their sliders were placed
}

// ---- buttons ----------------------------------------------------------------------

void CInputEQ::OnEqOnOff() {
    const bool on = app_.ToggleInputEq() == 1;
    if (auto* button = control<CxSkinButton>(kEqButtonId))
        button->setText(QString::fromUtf8(on ? kEqOnText : kEqOffText));
}

void CInputEQ::OnDisableClicked() {
    auto* box = control<CxSkinButton>(kDisableCheckId);
    if (box != nullptr)
        app_.SetCompressorField(Field::Enabled, box->GetCheck() ? 0 : 1, 1);
}

void CInputEQ::OnReset() {
    if (app_.liveMode == 1) {
        Prompt().message(IPrompt::Icon::Warning, QString::fromUtf8(kLiveModeRefusal));
        return;
    }
    if (Prompt().message(IPrompt::Stop, QString::fromUtf8(kResetQuestion), IPrompt::Buttons::OkCancel) !=
        IPrompt::Answer::Ok)
        return;

    poneValue = lowerLimitValue = expanderLimitValue = 0;
    for (const SliderControl& c : kControls)
        if (c.kind == Kind::Filter)
            PlaceAndSend(c.sliderId, 0);
    PlaceAndSend(kGainSliderId, kStartGainPosition);
    PlaceAndSend(kPreampSliderId, kStartPreampPosition);
    PlaceAndSend(kPowerampSliderId, kStartPowerampPosition);
    PlaceAndSend(kLineInSliderId, 0);
    for (const auto& [id, position] : kDynamicsResetPositions)
        PlaceAndSend(id, position);

    // The time edits show 10 ms, and the set and block hold what they show.
    ApplyTimeEdit(kAttackEditId, kStartCompressorTimeMs);
    ApplyTimeEdit(kReleaseEditId, kStartCompressorTimeMs);
    ApplyDisable(true);
    app_.blockChanged = 1;
    PushAll();
}

// ---- initialisation and loading ------------------------------------------------------

void CInputEQ::OnInitDialog() {
    for (sonalis::ParameterSet& set : app_.sets) {
        sonalis::WriteInputDefaults(set);
        sonalis::WriteCompressorDefaults(set);
    }
    // A copy: placing PONE pulls the limits in the set before their own sliders are placed.
    const sonalis::Compressor defaults = app_.current().compressor;
    const auto startPosition = [&](const SliderControl& c) -> int {
        switch (c.kind) {
        case Kind::Crossover:
            return -defaults.compressorCrossover;
        case Kind::Pone:
            return -defaults.pone;
        case Kind::LowerLimit:
            return -defaults.compressorLowerLimit;
        case Kind::ExpanderLimit:
            return -defaults.expanderUpperLimit;
        case Kind::CompressorGain:
            return -defaults.compressorGain;
        case Kind::ExpanderFactor:
            return -defaults.expanderFactor;
        default:
            return 0; // 0 dB for tone and bands; the gains get their start values below
        }
    };
    for (const SliderControl& c : kControls) {
        CBitmapSlider* s = slider(c);
        if (s == nullptr)
            continue;
        s->SetRange(c.minimum, c.maximum);
        s->SetBitmapChannel(BitmapId::ChannelVertical);
        s->SetBitmapThumb(BitmapId::ThumbVertical);
        s->SetPos(startPosition(c));
        SendSliderMoved(c);
    }

    for (const SliderControl& c : kControls) {
        if (auto* e = qobject_cast<CReadOnlyEdit*>(edit(c))) {
            e->SetTextColor(QColor(0, 255, 0));
            e->SetBackgroundColor(Qt::black);
        }
    }
    for (int id : {kAttackEditId, kReleaseEditId}) {
        if (auto* e = control<CReadOnlyEdit>(id)) {
            e->SetTextColor(QColor(0, 255, 0));
            e->SetBackgroundColor(Qt::black);
        }
    }
    for (int id : {kEqButtonId, kResetButtonId})
        if (auto* button = control<CxSkinButton>(id))
            button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                            BitmapId::ButtonMask);
    if (auto* button = control<CxSkinButton>(kEqButtonId))
        button->setText(QString::fromUtf8(app_.targetBlock.input[0].eqBypass == 1 ? kEqOffText : kEqOnText));

    // The gains start at -12 dB, -5 dB and 2 dB. They are written through like
    // any slider, so set, block, edits and sliders agree from the start.
    PlaceAndSend(kGainSliderId, kStartGainPosition);
    PlaceAndSend(kPreampSliderId, kStartPreampPosition);
    PlaceAndSend(kPowerampSliderId, kStartPowerampPosition);
    ApplyTimeEdit(kAttackEditId, kStartCompressorTimeMs);
    ApplyTimeEdit(kReleaseEditId, kStartCompressorTimeMs);
    ApplyDisable(true);

    // Bands, then bass, treble and mid, designed for slot 0 (the current set at start-up).
    for (int band = 0; band < sonalis::kInputEqBands; ++band) {
        const SliderControl& c = kControls[band];
        app_.InitInputFilter(c.band, TenthsValue(slider(c)->GetPos()));
    }
    for (int index : {10, 12, 11}) {
        const SliderControl& c =
            *std::find_if(std::begin(kControls), std::end(kControls), [index](const SliderControl& x) {
                return x.kind == Kind::Filter && x.band == index;
            });
        app_.InitInputFilter(index, TenthsValue(slider(c)->GetPos()));
    }
    if (app_.curveDirty == 1) {
        app_.UpdateInputEqGraph();
        app_.curveDirty = 0;
    }
    app_.SetInputGain(TenthsValue(control<CBitmapSlider>(kGainSliderId)->GetPos()), 1);
}

void CInputEQ::RefreshFromSet() {
    ShowSet(static_cast<int>(app_.currentSet));
}

void CInputEQ::ShowSet(int setIndex) {
    if (setIndex < 0 || setIndex >= sonalis::kSetCount)
        return;
    // Loading goes on even when the lock cannot be had in time.
    auto setLock = app_.LockSetMutex(1000);

    // A copy: the write-through below changes the current set, which may be this one.
    const sonalis::ParameterSet source = app_.sets[setIndex];
    const sonalis::Compressor& cs = source.compressor;
    for (const SliderControl& c : kControls) {
        switch (c.kind) {
        case Kind::Filter:
            PlaceAndSend(c.sliderId, PositionOfDb(sonalis::InputFilter(source, c.band).gain));
            break;
        case Kind::InputGain:
            PlaceAndSend(c.sliderId, PositionOfDb(source.inputGain));
            break;
        case Kind::Preamp:
            PlaceAndSend(c.sliderId, -std::int64_t{source.preampGain});
            break;
        case Kind::Poweramp:
            PlaceAndSend(c.sliderId, -std::int64_t{source.powerampGain});
            break;
        case Kind::LineIn:
            PlaceAndSend(c.sliderId, -std::int64_t{source.lineInGain});
            break;
        default:
            break;
        }
    }
    // PONE first, then the lower and the expander limit: each lands on the loaded
    // value, whatever the thresholds were before.
    const std::pair<int, std::int64_t> dynamics[] = {
        {kSuppressionSliderId, source.suppressionStep},
        {kGainDetectionSliderId, source.gainDetectionLevel / -10000},
        {kPoneSliderId, -std::int64_t{cs.pone}},
        {kLowerLimitSliderId, -std::int64_t{cs.compressorLowerLimit}},
        {kExpanderLimitSliderId, -std::int64_t{cs.expanderUpperLimit}},
        {kCompressorGainSliderId, -std::int64_t{cs.compressorGain}},
        {kExpanderFactorSliderId, -std::int64_t{cs.expanderFactor}},
        {kCrossoverSliderId, -std::int64_t{cs.compressorCrossover}},
    };
    for (const auto& [id, position] : dynamics)
        PlaceAndSend(id, position);

    ApplyTimeEdit(kAttackEditId, cs.attackTime);
    ApplyTimeEdit(kReleaseEditId, cs.releaseTime);
    ApplyDisable(cs.compressorEnabled == 0);
    PushAll();
}

void RegisterInputPage() {
    RegisterPageFactory(0, [](const PageContext& context) -> CTabDialog* {
        return new CInputEQ(context.app, context.parent);
    });
}
