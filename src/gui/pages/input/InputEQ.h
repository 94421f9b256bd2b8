#pragma once
// "Equalizing Input" (template 105): tone controls, the ten-band graphic
// equaliser, the input gains and the dynamics section. Every control is a row
// of the page's binding table; what is left here is the page's own: the linked
// compressor thresholds, the band split's generator, the EQ switch and Reset.
#include "app/SonalisApp.h"
#include "pages/input/InputIds.h"
#include "ui/BindingPage.h"

#include <cstdint>

class CInputEQ : public CBindingPage {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 105;

    CInputEQ(sonalis::CSonalisApp& app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Shows set `set`; the thresholds' last values are the set's.
    void ShowSet(int set) override;

    // The page's own generator for the compressor band split.
    sonalis::BilinearGenerator& crossoverGenerator() { return crossoverGenerator_; }

    // Last values of the linked thresholds, tenths of a dB.
    std::int32_t lowerLimitValue = 0;
    std::int32_t expanderLimitValue = 0;
    std::int32_t poneValue = 0;

private:
    enum class Threshold { Pone, LowerLimit, ExpanderLimit };

    // Expander upper limit <= lower limit <= PONE: a committed threshold pulls the ones below it.
    void WriteThreshold(Threshold which, std::int32_t value);
    void PullThreshold(Threshold which, std::int32_t value);
    void OnEqOnOff();
    void OnReset();

    sonalis::BilinearGenerator crossoverGenerator_;
};

// The page's row of the program's page table.
PageEntry InputPageEntry();
