/*
 * Ties the channel routing, surround decoder and turn-off delay controls to the current parameter
 * set. The constructor describes the controls as rows whose read lambdas take a value from a set
 * and whose write lambdas store through the app. Decoder gains and delay 1 pass through working
 * tables covering all surround modes and room sizes: an edit changes one cell, then the whole
 * table is stored. ShowSet refills those tables and the shown mode and room size, which the write
 * lambdas use as indices, so it has to run before edits are taken. Changing the mode or room size
 * shows the matching cells again without rereading the set.
 */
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
using sonalis::Notify;
using sonalis::ParameterSet;
namespace b = binding;
namespace id = RouterId;

namespace {

// The lowest decoder gain stands for minus infinity.
constexpr double kMinusInfinityDb = sonalis::kDecoderGainRange.minimum;

// Decoder gain of a stored value (tenths of a dB, 32767 for minus infinity) in dB, as the working table holds
// it.
double GainDb(std::int16_t stored) {
    // The marker is tested before the division, or minus infinity would show as 3276.7 dB. An
    // ordinary -125 gives -12.5.
    return stored == sonalis::kDecoderGainMinusInfinity ? kMinusInfinityDb : stored / 10.0;
}

// Caps the stored mode so that it can index the tables and the set's arrays: with modes 0 to 2, a
// stored 7 reads as 2.
int Mode(const ParameterSet& s) {
    return std::min<int>(s.surroundMode, sonalis::kSurroundModes - 1);
}
// The same cap for the room size: with sizes 0 to 4, a stored 9 reads as 4.
int Room(const ParameterSet& s) {
    return std::min<int>(s.roomSize, sonalis::kRoomSizes - 1);
}

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Clamps at both ends, so a negative number gives "Silenced" and 20 gives "RearRightTotal" rather
// than reading outside the list.
QString RoutingSourceName(int source) {
    return Text(id::kSources[std::clamp(source, 0, id::kSourceCount - 1)]);
}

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
        {.editId = id::ModeEdit,
         .range = sonalis::kSurroundModeRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.surroundMode); },
         .write = [this](double v, Notify) { OnSurroundMode(b::Whole(v)); }},
        {.editId = id::RoomEdit,
         .range = sonalis::kRoomSizeRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.roomSize); },
         .write = [this](double v, Notify) { OnRoomSize(b::Whole(v)); }},
    };
    // The lambdas capture g by value because they outlive the loop. Reading picks the mode from
    // the set it is given, while writing uses the mode the page shows, so the two agree as long as
    // surroundModeShown follows the current set.
    for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g) {
        // The bottom of the slider is minus infinity.
        rows.push_back({.sliderId = id::kGains[g].slider,
                        .editId = id::kGains[g].edit,
                        .range = sonalis::kDecoderGainRange,
                        .read = [g](const ParameterSet& s) { return GainDb(s.decoderGains[Mode(s)][g]); },
                        .write =
                            [this, g](double v, Notify notify) {
                                // A value under the floor is raised to it: with the floor at -30
                                // dB, -45 is kept as -30, the table's form of minus infinity.
                                decoderGainTable[surroundModeShown][g] = std::max(v, kMinusInfinityDb);
                                StoreDecoderGains(notify);
                            },
                        .drag = b::Drag::StoresMarked,
                        .show = b::Show::ByPage,
                        .floorText = id::kMinusInfinity});
    }
    const ValueBinding others[] = {
        {.sliderId = id::Delay1,
         .editId = id::Delay1Edit,
         .range = sonalis::kSurroundDelayRange,
         .read =
             [](const ParameterSet& s) { return static_cast<double>(s.surroundDelay1[Mode(s)][Room(s)]); },
         .write =
             [this](double v, Notify notify) {
                 // Changes the one cell of the shown mode and room size; the app is then given the
                 // whole table, so the other cells must already hold the set's values.
                 delayTable[surroundModeShown][roomSizeShown] = static_cast<std::uint16_t>(b::Whole(v));
                 app_.SetSurroundDelay1(delayTable, notify);
             },
         .drag = b::Drag::StoresMarked,
         .show = b::Show::ByPage},
        {.sliderId = id::Delay2,
         .editId = id::Delay2Edit,
         .range = sonalis::kSurroundDelayRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.surroundDelay2); },
         .write =
             [this](double v, Notify notify) {
                 app_.SetSurroundDelay2(static_cast<std::uint16_t>(b::Whole(v)), notify);
             },
         .drag = b::Drag::StoresMarked},
        {.sliderId = id::TurnOff,
         .editId = id::TurnOffEdit,
         .range = sonalis::kSurroundDelayRange,
         .read = [](const ParameterSet& s) { return static_cast<double>(s.turnOffDelay); },
         .write = [this](double v, Notify) { app_.SetTurnOffDelay(static_cast<std::uint16_t>(b::Whole(v))); },
         .drag = b::Drag::StoresMarked},
    };
    rows.insert(rows.end(), std::begin(others), std::end(others));

    std::vector<ChoiceBinding> choices;
    // k is the position in the combo list, not the record number. Both lambdas go through
    // kChannelMap, directly or in OnRouting, to reach the record that the entry's label names.
    for (int k = 0; k < sonalis::kOutputCount; ++k)
        choices.push_back({id::kRoutes[k].combo,
                           [k](const ParameterSet& s) {
                               // A stored source past the list selects the last item, 13, instead
                               // of an index the combo doesn't have.
                               return std::min<int>(s.routing[sonalis::kChannelMap[k]], id::kSourceCount - 1);
                           },
                           [this, k](int source) { OnRouting(k, source); }});
    const ChoiceBinding rest[] = {
        {id::RearCheck, [](const ParameterSet& s) { return s.useRearForSurround != 0 ? 1 : 0; },
         [this](int checked) { app_.SetUseRearForSurround(checked != 0); }},
        {id::Channels78Off, [](const ParameterSet& s) { return s.channels78Off != 0 ? 1 : 0; },
         [this](int checked) { app_.SetChannels78Off(checked != 0); }},
        {id::TurnOffMode,
         [](const ParameterSet& s) {
             return std::min<int>(s.turnOffDelayMode, CSonalisApp::kTurnOffDelayModes - 1);
         },
         [this](int index) { app_.SetTurnOffDelayMode(index); }},
    };
    choices.insert(choices.end(), std::begin(rest), std::end(rest));
    // Both lists are moved into the base page, so every row has to be added before this call.
    Bind(std::move(rows), std::move(choices));

    // The surround button has no row in the binding table, so its click is connected by hand.
    if (auto* button = control<CxSkinButton>(id::SurroundButton))
        connect(button, &QAbstractButton::clicked, this, &CAudioRouter::OnSurroundButton);
    // The pair is captured by value, since the list it comes from is gone when the loop ends and
    // the arrows are clicked much later.
    for (const auto& pair : {std::pair{id::ModeEdit, id::ModeSpin}, std::pair{id::RoomEdit, id::RoomSpin}})
        if (auto* spin = control<CSpinButtonCtrl>(pair.second))
            connect(spin, &CSpinButtonCtrl::positionChanged, this,
                    [this, pair](int p) { OnSpin(pair.first, pair.second, p); });
}

// ---- the working tables --------------------------------------------------------------

void CAudioRouter::LoadTables(const ParameterSet& set) {
    // Copies all modes and room sizes, not just the shown ones. Edits store complete tables, so a
    // cell left over from the set shown before would be written into this one.
    for (int m = 0; m < sonalis::kSurroundModes; ++m) {
        for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g)
            decoderGainTable[m][g] = GainDb(set.decoderGains[m][g]);
        for (int r = 0; r < sonalis::kRoomSizes; ++r)
            delayTable[m][r] = set.surroundDelay1[m][r];
    }
}

// Converts the whole table back to stored form, including the modes not on show, because the app
// takes the gains of all modes in one call.
void CAudioRouter::StoreDecoderGains(sonalis::Notify notify) {
    std::int16_t stored[sonalis::kSurroundModes][sonalis::kDecoderGainsPerMode];
    for (int m = 0; m < sonalis::kSurroundModes; ++m)
        for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g)
            stored[m][g] = sonalis::DecoderGainToStored(decoderGainTable[m][g]);
    app_.SetDecoderGains(stored, notify);
}

// ---- routing -------------------------------------------------------------------------

void CAudioRouter::OnRouting(int entry, int source) {
    // An index of -1, Qt's value for no selection, becomes 0, "Silenced". The label below gets the
    // same clamped number that was stored.
    const int s = std::clamp(source, 0, id::kSourceCount - 1);
    app_.SetRouting(sonalis::kChannelMap[entry], s);
    ShowRoutingLabel(entry, s);
}

void CAudioRouter::ShowRoutingLabel(int entry, int source) {
    // Looked up each time: the output EQ page fills the service in when it is built.
    if (services_.routingLabels != nullptr)
        services_.routingLabels->SetRoutingLabel(sonalis::kChannelMap[entry], RoutingSourceName(source));
}

// The button names what a click will do and the label names the present state, so the texts are
// opposites: with surround off they read "Enable Surround" and "Surround is OFF".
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
    app_.SetSurroundOff(switchOff);
    ShowSurroundState(switchOff);
    update();
    OnCommitted(id::SurroundButton);
}

// ---- surround mode and room size ----------------------------------------------------------

void CAudioRouter::OnSurroundMode(int mode) {
    // Set before anything else, because ShowDelays and the write lambdas pick their table cells by
    // this member.
    surroundModeShown = std::clamp(mode, 0, sonalis::kSurroundModes - 1);
    if (auto* spin = control<CSpinButtonCtrl>(id::ModeSpin))
        spin->SetPos(surroundModeShown);
    app_.SetSurroundMode(surroundModeShown);
    ShowDecoderGains(surroundModeShown);
    ShowDelays();
    ResetDelay2();
}

// Decoder gains depend on the mode alone, so a new room size shows just delay 1 again and resets
// delay 2.
void CAudioRouter::OnRoomSize(int room) {
    roomSizeShown = std::clamp(room, 0, sonalis::kRoomSizes - 1);
    if (auto* spin = control<CSpinButtonCtrl>(id::RoomSpin))
        spin->SetPos(roomSizeShown);
    app_.SetRoomSize(roomSizeShown);
    ShowDelays();
    ResetDelay2();
}

// The arrows have no row of their own. Their position is placed in the row of the edit beside
// them, whose write leads to OnSurroundMode or OnRoomSize, so typing and clicking share one path.
void CAudioRouter::OnSpin(int editId, int spinId, int position) {
    // An arrow click stores at once, as a committed edit does.
    if (const ValueBinding* row = findValue(editId))
        Place(*row, position);
    OnCommitted(spinId);
}

void CAudioRouter::ShowDecoderGains(int mode) {
    for (int g = 0; g < sonalis::kDecoderGainsPerMode; ++g)
        if (const ValueBinding* row = findValue(id::kGains[g].slider))
            ShowValue(*row, decoderGainTable[mode][g]);
}

void CAudioRouter::ShowDelays() {
    if (const ValueBinding* row = findValue(id::Delay1))
        ShowValue(*row, delayTable[surroundModeShown][roomSizeShown]);
}

void CAudioRouter::ResetDelay2() {
    // A new mode or room size starts delay 2 at 1 ms.
    if (const ValueBinding* row = findValue(id::Delay2))
        Place(*row, 1);
}

// ---- initialisation and loading ------------------------------------------------------------

void CAudioRouter::OnInitDialog() {
    // The items and ranges set up below must exist before ShowSet runs at the end, as it selects
    // combo items and sets arrow positions.
    SetUpBoundControls();
    for (const id::Route& route : id::kRoutes)
        if (auto* combo = control<QComboBox>(route.combo)) {
            // Emptied first so that a repeated initialisation doesn't list the sources twice.
            // Items are added in kSources order because the item index is the source number.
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

    // The start-up sets are the model's; the page shows the current one.
    ShowSet(static_cast<int>(app_.currentSet()));
}

void CAudioRouter::ShowSet(int set) {
    // A set number out of range leaves the page showing what it had.
    if (set < 0 || set >= sonalis::kSetCount)
        return;
    const ParameterSet& source = app_.sets()[set];
    // The tables and the two shown indices are loaded before any control is shown, since
    // ShowDecoderGains and ShowDelays read from them and not from the set.
    LoadTables(source);
    surroundModeShown = Mode(source);
    roomSizeShown = Room(source);
    if (auto* spin = control<CSpinButtonCtrl>(id::ModeSpin))
        spin->SetPos(surroundModeShown);
    if (auto* spin = control<CSpinButtonCtrl>(id::RoomSpin))
        spin->SetPos(roomSizeShown);
    ShowSurroundState(source.surroundOff != 0);
    ShowOnly(source);
    // Passes the stored source as it is; RoutingSourceName caps it just as the combo's read does,
    // so the label and the combo name the same source.
    for (int k = 0; k < sonalis::kOutputCount; ++k)
        ShowRoutingLabel(k, source.routing[sonalis::kChannelMap[k]]);
    // The gain and delay 1 rows are marked as shown by the page, so their values are put up here
    // from the freshly loaded tables.
    ShowDecoderGains(surroundModeShown);
    ShowDelays();
    update();
}
