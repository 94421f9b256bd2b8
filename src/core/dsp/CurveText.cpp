/*
 * Prints response curves as plain text: an optional starred header built from the labels, then one
 * row per frequency with each curve's values side by side. Header and rows decide on a phase or
 * delay column by the same emptiness test, so headings and values stay aligned.
 */
#include "dsp/CurveText.h"

#include <cmath>
#include <cstdio>

namespace sonalis {

namespace {
// Fixed-point round-off leaves flat curves a few billionths off zero; they print as 0.
double Tidy(double value, double below) {
    return std::fabs(value) < below ? 0.0 : value;
}
} // namespace

void WriteCurveTable(std::ostream& out, std::span<const double> hz, std::span<const CurveColumns> curves,
                     const std::string& title) {
    if (!title.empty()) {
        out << "* " << title << "\n* Freq(Hz)";
        for (const CurveColumns& c : curves) {
            out << " \"" << c.label << "\"(dB)";
            if (!c.degrees.empty())
                out << " \"" << c.label << "\"(deg)";
            if (!c.ms.empty())
                out << " \"" << c.label << "\"(ms)";
        }
        out << "\n";
    }
    char field[48];
    for (std::size_t k = 0; k < hz.size(); ++k) {
        std::snprintf(field, sizeof field, "%.2f", hz[k]);
        out << field;
        for (const CurveColumns& c : curves) {
            // The threshold is half of the last printed digit: -0.0004 would print as -0.000 and
            // becomes 0.000. The delay column has one digit more, hence its ten times smaller
            // threshold.
            std::snprintf(field, sizeof field, " %.3f", Tidy(c.db[k], 5e-4));
            out << field;
            if (!c.degrees.empty()) {
                std::snprintf(field, sizeof field, " %.3f", Tidy(c.degrees[k], 5e-4));
                out << field;
            }
            if (!c.ms.empty()) {
                std::snprintf(field, sizeof field, " %.4f", Tidy(c.ms[k], 5e-5));
                out << field;
            }
        }
        out << "\n";
    }
}

} // namespace sonalis
