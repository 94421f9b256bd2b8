#include "pages/output/AudioRouter.h"

#include "app/Defaults.h"
#include "app/SonalisApp.h"
#include "controls/BitmapResource.h"
#include "controls/BitmapSlider.h"
#include "controls/SkinButton.h"
#include "pages/output/OutputLayouts.h"
#include "ui/SpinButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

using sonalis::CSonalisApp;
using sonalis::ParameterSet;
namespace b = binding;
namespace id = RouterId;

namespace {

constexpr int kGainBottom = -300; // slider position of 0 dB; position 0 is -30 dB, minus infinity
constexpr int kDelayMaxMs = CSonalisApp::kSurroundDelayMaxMs;

// Slider position of a stored decoder gain (tenths of a dB, 32767 for minus infinity).
std::int64_t GainPosition(std::int16_t stored) {
    if (stored == sonalis::kDecoderGainMinusInfinity)
        return 0;
    return kGainBottom - std::clamp<std::int64_t>(stored, kGainBottom, 0);
}

// Decoder gain of a stored value in dB, as the working table holds it.
double GainDb(std::int16_t stored) {
    return stored == sonalis::kDecoderGainMinusInfinity ? -30.0 : stored / 10.0;
}

int Mode(const ParameterSet& s) {
    return std::min<int>(s.surroundMode, sonalis::kSurroundModes - 1);
}
int Room(const ParameterSet& s) {
    return std::min<int>(s.roomSize, sonalis::kRoomSizes - 1);
}

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

CAudioRouter::CAudioRouter(CSonalisApp& app, PageServices& services, QWidget* parent)
    : CBindingPage(app, AudioRouterLayout(), parent), services_(services) {
    // The start-up tables are the core's; the page shows them from the set at initialisation.
    for (int m = 0; m < sonalis::kSurroundModes; ++m) {
        for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g)
            decoderGainTable[m][g] = sonalis::kDefaultDecoderGainsDb[m][g];
        for (int r = 0; r < sonalis::kRoomSizes; ++r)
            delayTable[m][r] = sonalis::kDefaultSurroundDelay1[m][r];
    }
    std::copy(std::begin(sonalis::kDefaultRouting), std::end(sonalis::kDefaultRouting), defaultRouting);

    std::vector<ValueBinding> rows{
        // Mode and room size first: showing them shows the gains and delays that belong to them.
        {0, id::ModeEdit, 0, sonalis::kSurroundModes - 1, 10,
         [](const ParameterSet& s) { return std::int64_t{s.surroundMode}; },
         [this](int p, std::uint8_t) { OnSurroundMode(p); }, b::Rising},
        {0, id::RoomEdit, 0, sonalis::kRoomSizes - 1, 10,
         [](const ParameterSet& s) { return std::int64_t{s.roomSize}; },
         [this](int p, std::uint8_t) { OnRoomSize(p); }, b::Rising},
    };
    for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g) {
        // The bottom of the slider is minus infinity; typed text is rounded so a shown gain reads back
        // exactly.
        rows.push_back(
            {id::kGains[g].slider, id::kGains[g].edit, kGainBottom, 0, 1,
             [g](const ParameterSet& s) { return GainPosition(s.decoderGains[Mode(s)][g]); },
             [this, g](int p, std::uint8_t notify) {
                 const int tenths = kGainBottom - p;
                 decoderGainTable[surroundModeShown][g] = tenths <= kGainBottom ? -30.0 : tenths / 10.0;
                 StoreDecoderGains(notify);
             },
             b::MarksWhileDragging | b::RoundsTyped | b::SkipOnShow, kGainBottom, id::kMinusInfinity});
    }
    const ValueBinding others[] = {
        {id::Delay1, id::Delay1Edit, 0, kDelayMaxMs, 10,
         [](const ParameterSet& s) { return std::int64_t{s.surroundDelay1[Mode(s)][Room(s)]}; },
         [this](int p, std::uint8_t notify) {
             delayTable[surroundModeShown][roomSizeShown] = static_cast<std::uint16_t>(p);
             app_.SetSurroundDelay1(delayTable, notify);
         },
         b::Rising | b::MarksWhileDragging | b::SkipOnShow},
        // Shown after mode and room size, so a loaded set keeps its own value.
        {id::Delay2, id::Delay2Edit, 0, kDelayMaxMs, 10,
         [](const ParameterSet& s) { return std::int64_t{s.surroundDelay2}; },
         [this](int p, std::uint8_t notify) {
             app_.SetSurroundDelay2(static_cast<std::uint16_t>(p), notify);
         },
         b::Rising | b::MarksWhileDragging},
        {id::TurnOff, id::TurnOffEdit, 0, kDelayMaxMs, 10,
         [](const ParameterSet& s) { return std::int64_t{s.turnOffDelay}; },
         [this](int p, std::uint8_t) { app_.SetTurnOffDelay(static_cast<std::uint16_t>(p)); },
         b::Rising | b::MarksWhileDragging | b::NoNumberKeeps},
    };
    rows.insert(rows.end(), std::begin(others), std::end(others));

    std::vector<ChoiceBinding> choices;
    for (int k = 0; k < sonalis::kOutputCount; ++k)
        choices.push_back({id::kRoutes[k].combo,
                           [k](const ParameterSet& s) {
                               return std::min<int>(s.routing[sonalis::kChannelMap[k]], id::kSourceCount - 1);
                           },
                           [this, k](int source) { OnRouting(k, source); }});
    const ChoiceBinding rest[] = {
        {id::RearCheck, [](const ParameterSet& s) { return s.useRearForSurround != 0 ? 1 : 0; },
         [this](int checked) { app_.SetUseRearForSurround(static_cast<std::uint8_t>(checked)); }},
        {id::Channels78Off, [](const ParameterSet& s) { return s.channels78Off != 0 ? 1 : 0; },
         [this](int checked) { app_.SetChannels78Off(static_cast<std::uint8_t>(checked)); }},
        {id::TurnOffMode,
         [](const ParameterSet& s) {
             return std::min<int>(s.turnOffDelayMode, CSonalisApp::kTurnOffDelayModes - 1);
         },
         [this](int index) { app_.SetTurnOffDelayMode(index); }},
    };
    choices.insert(choices.end(), std::begin(rest), std::end(rest));
    Bind(std::move(rows), std::move(choices));

    if (auto* button = control<CxSkinButton>(id::SurroundButton))
        connect(button, &QAbstractButton::clicked, this, &CAudioRouter::OnSurroundButton);
    for (const auto& [editId, spinId] :
         {std::pair{id::ModeEdit, id::ModeSpin}, std::pair{id::RoomEdit, id::RoomSpin}})
        if (auto* spin = control<CSpinButtonCtrl>(spinId))
            connect(spin, &CSpinButtonCtrl::positionChanged, this,
                    [this, editId, spinId](int p) { OnSpin(editId, spinId, p); });
}

// ---- the working tables --------------------------------------------------------------

void CAudioRouter::LoadTables(const ParameterSet& set) {
    for (int m = 0; m < sonalis::kSurroundModes; ++m) {
        for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g)
            decoderGainTable[m][g] = GainDb(set.decoderGains[m][g]);
        for (int r = 0; r < sonalis::kRoomSizes; ++r)
            delayTable[m][r] = set.surroundDelay1[m][r];
    }
}

void CAudioRouter::StoreDecoderGains(std::uint8_t notify) {
    std::int16_t stored[sonalis::kSurroundModes][sonalis::kDecoderGainsPerMode];
    for (int m = 0; m < sonalis::kSurroundModes; ++m)
        for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g)
            stored[m][g] = sonalis::DecoderGainToStored(decoderGainTable[m][g]);
    app_.SetDecoderGains(stored, notify);
}

// ---- routing -------------------------------------------------------------------------

void CAudioRouter::OnRouting(int entry, int source) {
    const int s = std::clamp(source, 0, id::kSourceCount - 1);
    const int record = sonalis::kChannelMap[entry];
    app_.SetRouting(record, s);
    // Looked up each time: the output EQ page fills the service in after this page is built.
    if (services_.routingLabels != nullptr)
        services_.routingLabels->SetRoutingLabel(record, Text(id::kSources[s]));
}

void CAudioRouter::ShowSurroundState(bool off) {
    if (auto* button = control<CxSkinButton>(id::SurroundButton))
        button->setText(Text(off ? id::kEnableSurround : id::kDisableSurround));
    if (auto* state = control<QLabel>(id::SurroundState))
        state->setText(Text(off ? id::kSurroundIsOff : id::kSurroundIsOn));
}

void CAudioRouter::OnSurroundButton() {
    // Any state other than "on" (0) counts as off, so a click always changes something.
    const bool switchOff = app_.current().surroundOff == 0;
    // Every routing code follows the new state; the combos stay as they are.
    app_.SetSurroundOff(switchOff ? 1 : 0);
    ShowSurroundState(switchOff);
    update();
    OnCommitted(id::SurroundButton);
}

// ---- surround mode and room size ----------------------------------------------------------

void CAudioRouter::OnSurroundMode(int mode) {
    surroundModeShown = std::clamp(mode, 0, sonalis::kSurroundModes - 1);
    if (auto* spin = control<CSpinButtonCtrl>(id::ModeSpin))
        spin->SetPos(surroundModeShown);
    app_.SetSurroundMode(surroundModeShown);
    ShowDecoderGains(surroundModeShown);
    ShowDelays();
}

void CAudioRouter::OnRoomSize(int room) {
    roomSizeShown = std::clamp(room, 0, sonalis::kRoomSizes - 1);
    if (auto* spin = control<CSpinButtonCtrl>(id::RoomSpin))
        spin->SetPos(roomSizeShown);
    app_.SetRoomSize(roomSizeShown);
    ShowDelays();
}

void CAudioRouter::OnSpin(int editId, int spinId, int position) {
    // An arrow click stores at once, as a committed edit does.
    if (const ValueBinding* row = findValue(editId))
        Place(*row, position);
    OnCommitted(spinId);
}

void CAudioRouter::ShowDecoderGains(int mode) {
    for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g)
        if (const ValueBinding* row = findValue(id::kGains[g].slider))
            Place(*row, GainPosition(sonalis::DecoderGainToStored(decoderGainTable[mode][g])));
}

void CAudioRouter::ShowDelays() {
    if (const ValueBinding* row = findValue(id::Delay1))
        Place(*row, delayTable[surroundModeShown][roomSizeShown]);
    if (const ValueBinding* row = findValue(id::Delay2))
        Place(*row, 1);
}

// ---- initialisation and loading ------------------------------------------------------------

void CAudioRouter::OnInitDialog() {
    SetUpBoundControls();
    for (const id::Route& route : id::kRoutes)
        if (auto* combo = control<QComboBox>(route.combo)) {
            combo->clear();
            for (const char* source : id::kSources)
                combo->addItem(Text(source));
        }
    if (auto* combo = control<QComboBox>(id::TurnOffMode)) {
        combo->clear();
        for (const char* mode : id::kTurnOffModes)
            combo->addItem(Text(mode));
    }
    if (auto* button = control<CxSkinButton>(id::SurroundButton))
        button->SetSkin(BitmapId::ButtonNormal, BitmapId::ButtonPressed, BitmapId::ButtonPressed,
                        BitmapId::ButtonMask);
    for (const auto& [editId, spinId, maximum] :
         {std::tuple{id::ModeEdit, id::ModeSpin, sonalis::kSurroundModes - 1},
          std::tuple{id::RoomEdit, id::RoomSpin, sonalis::kRoomSizes - 1}})
        if (auto* spin = control<CSpinButtonCtrl>(spinId)) {
            spin->SetRange(0, maximum);
            spin->SetBuddy(control<QLineEdit>(editId));
        }

    // The start-up values are the core's defaults shown through the bindings,
    // so set, block and controls agree from the start.
    for (ParameterSet& set : app_.sets)
        sonalis::WriteRoutingDefaults(set);
    sonalis::WriteStartupSurround(app_.current());
    ShowSet(static_cast<int>(app_.currentSet));
}

void CAudioRouter::ShowSet(int set) {
    if (set < 0 || set >= sonalis::kSetCount)
        return;
    // Loading goes on even when the lock cannot be had in time.
    auto setLock = app_.LockSetMutex(1000);
    // A copy: storing changes the current set, which may be the one shown.
    const ParameterSet source = app_.sets[set];
    LoadTables(source);
    app_.SetSurroundOff(source.surroundOff);
    ShowSurroundState(source.surroundOff != 0);
    ShowBound(source);
    // The whole working tables go into the current set, also the modes and rooms not shown.
    StoreDecoderGains(1);
    app_.SetSurroundDelay1(delayTable, 1);
    update();
}
