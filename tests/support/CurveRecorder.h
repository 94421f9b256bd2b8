#pragma once
// Stands in for the plot window: records the response curves the model shows,
// per chain, so page tests can check that an edit redrew the right curve.
#include "dsp/ResponseCurve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

struct CurveRecorder : sonalis::ICurveSink {
    int inputCalls = 0;
    int outputCalls = 0;
    sonalis::ResponseCurve last{}; // the last curve of either chain
    Chain lastChain = Chain::Input;
    void ShowResponse(Chain chain, const sonalis::CurveOnRequest& curve) override {
        ++(chain == Chain::Input ? inputCalls : outputCalls);
        last = curve.get();
        lastChain = chain;
    }
    // Gain of the last curve at the grid point nearest `hz`.
    double gainAt(double hz) const {
        std::size_t best = 0;
        for (std::size_t i = 0; i < sonalis::kCurvePoints; ++i)
            if (std::abs(last.frequencyHz[i] - hz) < std::abs(last.frequencyHz[best] - hz))
                best = i;
        return last.gainDb[best];
    }
    double peak() const { return *std::max_element(last.gainDb.begin(), last.gainDb.end()); }
};
