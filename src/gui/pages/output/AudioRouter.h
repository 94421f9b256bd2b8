#pragma once
// "Channel Config" (template 108): which source feeds each of the eight
// outputs, the surround decoder that produces some of those sources, channels
// 7/8 as line outputs and the long turn-off delay. Every control is a row of
// the page's binding table; what is left here is the page's own: the working
// tables of decoder gains and delays by surround mode and room size, the
// surround switch, the up-down controls and the output EQ page's row labels
// (that page also shows a set's sources itself, as it may be built first).
#include "app/ParameterSet.h"
#include "pages/output/AudioRouterIds.h"
#include "ui/BindingPage.h"

#include <QString>

#include <cstdint>

// The name of routing source `source` as the routing combos list it (a number past the list: its last).
QString RoutingSourceName(int source);

class CAudioRouter : public CBindingPage {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 108;

    // `services` outlives the page; its routing labels may be filled in after the page is built.
    CAudioRouter(sonalis::CSonalisApp& app, PageServices& services, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void ShowSet(int set) override;

    // Surround mode (0..2) and room size (0..4) the page works with.
    int surroundModeShown = 0;
    int roomSizeShown = 0;
    // Working copies of the set's decoder gains (dB, -30 for minus infinity) and delays size 1 (ms).
    double decoderGainTable[sonalis::kSurroundModes][sonalis::kDecoderGainsPerMode]{};
    std::uint16_t delayTable[sonalis::kSurroundModes][sonalis::kRoomSizes]{};
    // Start-up source of each routing list entry.
    std::uint8_t defaultRouting[sonalis::kOutputCount]{};

private:
    void LoadTables(const sonalis::ParameterSet& set);
    void StoreDecoderGains(sonalis::Notify notify);
    void OnRouting(int entry, int source);
    // The output EQ page's row of list entry `entry` names `source`.
    void ShowRoutingLabel(int entry, int source);
    void OnSurroundButton();
    void ShowSurroundState(bool off);
    void OnSurroundMode(int mode);
    void OnRoomSize(int room);
    void ShowDecoderGains(int mode);
    void ShowDelays();
    void ResetDelay2();
    void OnSpin(int editId, int spinId, int position);

    PageServices& services_;
};
