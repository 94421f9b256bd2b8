/*
 * Scores a set of filters against a measurement and fits a set to compare with. Both functions
 * work on the band's logarithmic grid and subtract the mean, so only the shape of the response
 * counts and not its level. The fitter adds one filter at a time, and after each addition it
 * refines all the filters placed so far together. Rounding comes last, so the search itself is not
 * held to the coarse gain and Q steps. The result has kFiltersPerOutput entries, the number the
 * score reads from each of its filter pointers.
 */
#pragma once
// The yardstick the auto EQ is measured against: an independent score and a
// plain fitter of the kind any tuning tool has (greedy placement on the
// largest error area, a joint bounded least-squares refinement, rounding to
// the amplifier's steps). It shares nothing with the product's fit except the
// filter design itself.
#include "SyntheticRoom.h"

#include "tune/Target.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sonalis::synthetic {

// RMS deviation from flat over the band's 1/48-octave grid, with the level left
// free, when the channel plays `after` instead of `before` during measurement `m`.
inline double IndependentRms(const Measurement& m, const FilterParams* before, const FilterParams* after,
                             double fromHz, double toHz, Transform transform = Transform::Bilinear) {
    // The measurement already contains the effect of `before`, so only the difference is added: a
    // 70 dB point with -3 dB before and -5 dB after is predicted at 68 dB. Both pointers must lead
    // to kFiltersPerOutput filters.
    const std::vector<double> was = FiltersDb(before, kFiltersPerOutput, m.frequencyHz, transform);
    const std::vector<double> now = FiltersDb(after, kFiltersPerOutput, m.frequencyHz, transform);
    Measurement predicted = m;
    for (std::size_t k = 0; k < m.levelDb.size(); ++k)
        predicted.levelDb[k] += now[k] - was[k];
    const std::vector<double> onGrid = LevelsAt(predicted, BandGrid(fromHz, toHz));
    double mean = 0, sum = 0;
    for (double v : onGrid)
        mean += v;
    mean /= static_cast<double>(onGrid.size());
    for (double v : onGrid)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(onGrid.size()));
}

struct PlainFitLimits {
    int filters = 8;
    // maxCutDb is negative because it serves as the lower bound of the gain clamp.
    double maxBoostDb = 6.0, maxCutDb = -18.0, maxQ = 10.0, minQ = 0.1;
};

// Eight peaks (slots beyond `filters` off) fitted to `m` over the band, with no filters playing.
inline std::vector<FilterParams> PlainFit(const Measurement& m, double fromHz, double toHz,
                                          const PlainFitLimits& l = {}) {
    const std::vector<double> grid = BandGrid(fromHz, toHz);
    const std::vector<double> dev = LevelsAt(m, grid);
    const std::size_t n = grid.size();
    struct P {
        double hz, db, q;
    };
    auto clampP = [&](P p) {
        p.hz = std::clamp(p.hz, fromHz, toHz);
        p.db = std::clamp(p.db, l.maxCutDb, l.maxBoostDb);
        p.q = std::clamp(p.q, l.minQ, l.maxQ);
        return p;
    };
    // The frequency is rounded to whole hertz here as in the final result, so the fit sees the
    // filter that will be returned. It also makes the response a staircase in frequency, which the
    // derivative step below has to allow for.
    auto response = [&](const P& p) {
        const FilterParams f{kPeak,
                             0,
                             static_cast<std::uint16_t>(std::lround(p.hz)),
                             static_cast<float>(p.db),
                             static_cast<float>(p.q),
                             0,
                             {}};
        return FiltersDb(&f, 1, grid);
    };
    auto residual = [&](const std::vector<P>& ps) {
        Eigen::VectorXd r = Eigen::Map<const Eigen::VectorXd>(dev.data(), static_cast<Eigen::Index>(n));
        for (const P& p : ps) {
            const std::vector<double> h = response(p);
            for (std::size_t k = 0; k < n; ++k)
                r[static_cast<Eigen::Index>(k)] += h[k];
        }
        // Removing the mean leaves the overall level free, so no filter is spent on a constant
        // offset.
        return Eigen::VectorXd(r.array() - r.mean());
    };
    std::vector<P> ps;
    for (int i = 0; i < l.filters; ++i) {
        // Start on the largest area of one sign around the mean.
        const Eigen::VectorXd r = residual(ps);
        std::size_t bestFirst = 0, bestLast = 0, start = 0;
        double bestArea = -1, area = 0;
        // The loop runs one past the end so that the last run of equal sign is closed and compared
        // too. Starting bestArea at -1 lets the first run win even when its area is 0.
        for (std::size_t k = 0; k <= n; ++k) {
            if (k == n || (k > start && (r[static_cast<Eigen::Index>(k)] >= 0) !=
                                            (r[static_cast<Eigen::Index>(start)] >= 0))) {
                if (area > bestArea) {
                    bestArea = area;
                    bestFirst = start;
                    bestLast = k - 1;
                }
                start = k;
                area = 0;
            }
            if (k < n)
                area += std::fabs(r[static_cast<Eigen::Index>(k)]);
        }
        std::size_t peak = bestFirst;
        for (std::size_t k = bestFirst; k <= bestLast; ++k)
            if (std::fabs(r[static_cast<Eigen::Index>(k)]) > std::fabs(r[static_cast<Eigen::Index>(peak)]))
                peak = k;
        // The run's width on the 1/48-octave grid becomes a bandwidth, and that a Q: 48 points are
        // one octave, ratio 2, Q 1.41; 16 points are a third of an octave, Q about 4.3. The gain
        // is the negated error at the run's peak, so the filter cancels it.
        const double octaves = std::max(1.0, static_cast<double>(bestLast - bestFirst + 1)) / 48.0;
        const double ratio = std::exp2(octaves);
        ps.push_back(
            clampP({grid[peak], -r[static_cast<Eigen::Index>(peak)], std::sqrt(ratio) / (ratio - 1)}));

        // Joint Levenberg-Marquardt over all filters, clamped into the box after each step.
        double lambda = 1e-2;
        Eigen::VectorXd res = residual(ps);
        double cost = res.squaredNorm();
        for (int it = 0; it < 40; ++it) {
            const Eigen::Index dim = static_cast<Eigen::Index>(3 * ps.size());
            Eigen::MatrixXd jac(static_cast<Eigen::Index>(n), dim);
            for (std::size_t j = 0; j < ps.size(); ++j) {
                for (int c = 0; c < 3; ++c) {
                    std::vector<P> moved = ps;
                    double& v = c == 0 ? moved[j].hz : c == 1 ? moved[j].db : moved[j].q;
                    // At least 1 Hz, because the response rounds the frequency: a smaller step
                    // could land on the same whole hertz and give a column of zeros.
                    const double step = c == 0 ? std::max(1.0, 0.01 * v) : c == 1 ? 0.05 : 0.02 * v;
                    v += step;
                    jac.col(static_cast<Eigen::Index>(3 * j) + c) = (residual(moved) - res) / step;
                }
            }
            const Eigen::MatrixXd jtj = jac.transpose() * jac;
            const Eigen::VectorXd g = jac.transpose() * res;
            bool improved = false;
            for (int tries = 0; tries < 6 && !improved; ++tries) {
                Eigen::MatrixXd a = jtj;
                // The damping is scaled by each parameter's own diagonal entry, since hertz,
                // decibels and Q differ widely in size. The 1e-9 keeps the entry above zero for a
                // parameter without effect, such as the frequency of a filter at 0 dB.
                a.diagonal() += lambda * (jtj.diagonal().array() + 1e-9).matrix();
                const Eigen::VectorXd step = a.ldlt().solve(-g);
                std::vector<P> trial = ps;
                for (std::size_t j = 0; j < ps.size(); ++j)
                    trial[j] = clampP({ps[j].hz + step[static_cast<Eigen::Index>(3 * j)],
                                       ps[j].db + step[static_cast<Eigen::Index>(3 * j + 1)],
                                       ps[j].q + step[static_cast<Eigen::Index>(3 * j + 2)]});
                const Eigen::VectorXd tr = residual(trial);
                // A step is kept only if it lowers the cost after clamping, so the fit never gets
                // worse. Success cuts the damping to a third for bolder steps, failure multiplies
                // it by four; six failures in a row end the refinement for this filter count.
                if (tr.squaredNorm() < cost) {
                    ps = trial;
                    res = tr;
                    cost = tr.squaredNorm();
                    lambda = std::max(1e-6, lambda / 3);
                    improved = true;
                } else {
                    lambda *= 4;
                }
            }
            if (!improved)
                break;
        }
    }
    // Slots without a fitted filter keep this 0 dB entry. l.filters must not exceed
    // kFiltersPerOutput, as the loop below writes one slot per fitted filter.
    std::vector<FilterParams> out(kFiltersPerOutput, FilterParams{kPeak, 0, 1000, 0.0f, 1.0f, 1, {}});
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const P p = clampP(ps[i]);
        // Gain and Q go to steps of 0.1, so -4.26 dB becomes -4.3. Q is clamped again because
        // rounding can carry it past a limit that is not a multiple of 0.1: with maxQ 4.25, 4.25
        // would round to 4.3.
        out[i] = {kPeak,
                  0,
                  static_cast<std::uint16_t>(std::lround(p.hz)),
                  static_cast<float>(std::round(p.db * 10) / 10),
                  static_cast<float>(std::clamp(std::round(p.q * 10) / 10, l.minQ, l.maxQ)),
                  0,
                  {}};
    }
    return out;
}

} // namespace sonalis::synthetic
