#include "tune/AutoEq.h"

#include "dsp/CoefficientGenerator.h"
#include "tune/SectionResponse.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <system_error>

namespace sonalis {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The speaker's own response is rounded to this step before the fit, so that
// the same speaker measured with other filters in place (equal up to the last
// bits of a subtraction) is fitted from identical numbers.
constexpr double kRawStepDb = 1e-6;
// Narrower bands hold too few grid points to tell filters apart.
constexpr double kMinBandOctaves = 1.0 / 6.0;

std::string Number(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One filter of the fit. Continuous while it is refined; on the page's steps once quantised.
struct Band {
    std::uint8_t kind = kPeak;
    double hz = 1000.0;
    double db = 0.0;
    double q = 1.0;
};

struct Limits {
    double loHz, hiHz, cutDb, boostDb, minQ, maxQ;
};

double Mean(const std::vector<double>& v) {
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Where the filters' sum may go at each point of the fit: the band's grid first,
// then points outside it, where only the limits are checked.
struct Problem {
    std::vector<double> grid;       // the band's 1/48-octave grid
    std::vector<double> deviation;  // measured minus target shape, on the grid
    std::vector<double> weight;     // on the grid, mean 1
    std::vector<double> outside;    // frequencies outside the band that the limits also cover
    std::vector<double> cap, floor; // on grid + outside: the sum stays within [floor, cap]
};

// Sums within this of a limit count as within it: the words round the design's last bits.
constexpr double kLimitSlackDb = 0.01;
// How much one dB beyond a limit weighs against the deviation while refining.
constexpr double kLimitPenalty = 3.0;

class Fitter {
public:
    Fitter(Problem problem, ICoefficientGenerator& gen, Limits limits)
        : all_(Joined(problem.grid, problem.outside)), sections_(all_), p_(std::move(problem)), gen_(gen),
          limits_(limits), n_(p_.grid.size()), m_(all_.size()) {
        weightSum_ = std::accumulate(p_.weight.begin(), p_.weight.end(), 0.0);
    }

    std::size_t points() const { return n_; }    // on the band's grid
    std::size_t allPoints() const { return m_; } // with the outside points
    const Limits& limits() const { return limits_; }
    const std::vector<double>& deviation() const { return p_.deviation; }

    bool Design(std::uint8_t kind, int hz, float db, float q, BiquadCoefficients& c) const {
        const FilterParams f{kind, 0, static_cast<std::uint16_t>(hz), db, q, 0, {}};
        return gen_.designEq(f, c);
    }

    // The response of the words the amplifier would run for this band on the page's steps.
    bool QuantisedResponse(const Band& b, std::vector<double>& out) const {
        BiquadCoefficients c{};
        out.resize(m_);
        if (!Design(b.kind, static_cast<int>(b.hz), static_cast<float>(b.db), static_cast<float>(b.q), c))
            return false;
        sections_.Response(c, out);
        return true;
    }

    // For the refinement: the generator takes whole hertz, so between two of them
    // the response is interpolated; gain and Q go in as they are.
    bool SmoothResponse(const Band& b, std::vector<double>& out) const {
        return SmoothResponse(b, out, scratch_);
    }
    // The same, leaving in `slope` the change of the response per hertz: the
    // interpolation's exact derivative by frequency.
    bool SmoothResponse(const Band& b, std::vector<double>& out, std::vector<double>& slope) const {
        const double lower = std::floor(b.hz);
        const double t = b.hz - lower;
        BiquadCoefficients c0{}, c1{};
        out.resize(m_);
        slope.resize(m_);
        if (!Design(b.kind, static_cast<int>(lower), static_cast<float>(b.db), static_cast<float>(b.q), c0) ||
            !Design(b.kind, static_cast<int>(lower) + 1, static_cast<float>(b.db), static_cast<float>(b.q),
                    c1))
            return false;
        sections_.Response(c0, out);
        sections_.Response(c1, slope);
        for (std::size_t k = 0; k < m_; ++k) {
            slope[k] -= out[k];
            out[k] += t * slope[k];
        }
        return true;
    }

    // The weighted RMS deviation on the band's grid with `sum` (the filters'
    // summed response) applied, the level free.
    double Cost(const std::vector<double>& sum) const {
        const double mean = WeightedMean(sum);
        double acc = 0.0;
        for (std::size_t k = 0; k < n_; ++k) {
            const double e = p_.deviation[k] + sum[k] - mean;
            acc += p_.weight[k] * e * e;
        }
        return std::sqrt(acc / weightSum_);
    }

    // How far `sum` is beyond the limits at point k (0 within them).
    double Beyond(const std::vector<double>& sum, std::size_t k) const {
        return std::max({0.0, sum[k] - p_.cap[k] - kLimitSlackDb, p_.floor[k] - kLimitSlackDb - sum[k]});
    }
    double Violation(const std::vector<double>& sum) const {
        double v = 0.0;
        for (std::size_t k = 0; k < m_; ++k)
            v += Beyond(sum, k);
        return v;
    }

    // What the refinement minimises: the weighted deviation and the limits' penalty, squared.
    double Objective(const std::vector<double>& sum) const {
        double pen = 0.0;
        for (std::size_t k = 0; k < m_; ++k)
            pen += Beyond(sum, k) * Beyond(sum, k);
        const double c = Cost(sum);
        return std::sqrt(c * c + kLimitPenalty * kLimitPenalty * pen);
    }

    // What the search on the page's steps minimises: any set within the limits
    // beats every set beyond them; among those, the one less far beyond wins.
    double Score(const std::vector<double>& sum) const {
        const double v = Violation(sum);
        return v > 0.0 ? 1e3 + v : Cost(sum);
    }

    // The refinement's residuals: weighted deviations, then the penalties.
    void Residuals(const std::vector<double>& sum, bool ok, Eigen::VectorXd& fvec) const {
        fvec.resize(static_cast<Eigen::Index>(n_ + m_));
        const double mean = WeightedMean(sum);
        // A candidate the generator cannot design is as bad as it gets.
        for (std::size_t k = 0; k < n_; ++k)
            fvec[static_cast<Eigen::Index>(k)] =
                ok ? std::sqrt(p_.weight[k] / weightSum_) * (p_.deviation[k] + sum[k] - mean) : 1e3;
        for (std::size_t k = 0; k < m_; ++k)
            fvec[static_cast<Eigen::Index>(n_ + k)] = ok ? kLimitPenalty * Beyond(sum, k) : 1e3;
    }

    // The deviation on the grid with `sum` applied and the (unweighted) mean taken out.
    std::vector<double> Error(const std::vector<double>& sum) const {
        std::vector<double> e(n_);
        for (std::size_t k = 0; k < n_; ++k)
            e[k] = p_.deviation[k] + sum[k];
        return e;
    }

private:
    static std::vector<double> Joined(const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> out = a;
        out.insert(out.end(), b.begin(), b.end());
        return out;
    }
    double WeightedMean(const std::vector<double>& sum) const {
        double acc = 0.0;
        for (std::size_t k = 0; k < n_; ++k)
            acc += p_.weight[k] * (p_.deviation[k] + sum[k]);
        return acc / weightSum_;
    }

    std::vector<double> all_;
    SectionGrid sections_;
    Problem p_;
    ICoefficientGenerator& gen_;
    Limits limits_;
    std::size_t n_, m_;
    double weightSum_ = 1.0;
    mutable std::vector<double> scratch_;
};

// ---- bounded refinement -------------------------------------------------
// Levenberg-Marquardt on (log frequency, gain, log Q) of each band, projected
// onto the limits' box: a step is clipped at a limit, and a parameter that sits
// on its limit with the gradient pushing outwards is held for that step. Frequency
// and Q are refined on a log scale, where their effect is even.
std::vector<Band> Refine(const Fitter& fitter, const std::vector<Band>& bands, std::size_t first,
                         const std::vector<double>& fixed, int iterations) {
    if (first >= bands.size() || fitter.points() < 3 * (bands.size() - first))
        return bands;
    const Limits& l = fitter.limits();
    const std::size_t count = bands.size() - first;
    const auto dim = static_cast<Eigen::Index>(3 * count);
    Eigen::VectorXd lo(dim), hi(dim), x(dim);
    for (std::size_t b = 0; b < count; ++b) {
        const auto i = static_cast<Eigen::Index>(3 * b);
        const Band& band = bands[first + b];
        lo.segment<3>(i) << std::log(l.loHz), l.cutDb, std::log(l.minQ);
        hi.segment<3>(i) << std::log(l.hiHz), l.boostDb, std::log(l.maxQ);
        x.segment<3>(i) << std::log(band.hz), band.db, std::log(band.q);
    }
    x = x.cwiseMax(lo).cwiseMin(hi);
    auto bandAt = [&](const Eigen::VectorXd& v, std::size_t b) {
        Band out = bands[first + b];
        const auto i = static_cast<Eigen::Index>(3 * b);
        out.hz = std::clamp(std::exp(v[i]), l.loHz, l.hiHz);
        out.db = v[i + 1];
        out.q = std::clamp(std::exp(v[i + 2]), l.minQ, l.maxQ);
        return out;
    };
    struct State {
        std::vector<std::vector<double>> responses, slopes;
        std::vector<double> sum;
        Eigen::VectorXd f;
        double cost = kInfinity;
    };
    auto evaluate = [&](const Eigen::VectorXd& v, State& st) {
        st.responses.resize(count);
        st.slopes.resize(count);
        st.sum = fixed;
        bool ok = true;
        for (std::size_t b = 0; b < count; ++b) {
            ok = fitter.SmoothResponse(bandAt(v, b), st.responses[b], st.slopes[b]) && ok;
            for (std::size_t k = 0; k < st.sum.size(); ++k)
                st.sum[k] += st.responses[b][k];
        }
        fitter.Residuals(st.sum, ok, st.f);
        st.cost = st.f.squaredNorm();
    };
    State now, trial;
    evaluate(x, now);
    const double start = now.cost;
    const Eigen::VectorXd startX = x;
    constexpr double kSteps[3] = {1e-3, 1e-2, 1e-3}; // log Hz, dB, log Q
    Eigen::MatrixXd jac(now.f.size(), dim);
    Eigen::VectorXd moved;
    std::vector<double> r, base, shiftedSum;
    double lambda = 1e-3;
    for (int it = 0; it < iterations; ++it) {
        for (std::size_t b = 0; b < count; ++b) {
            // By frequency from the interpolation's slope: d/d(log Hz) = Hz * d/dHz.
            {
                const auto i = static_cast<Eigen::Index>(3 * b);
                const double h = kSteps[0] * bandAt(x, b).hz;
                shiftedSum = now.sum;
                for (std::size_t k = 0; k < shiftedSum.size(); ++k)
                    shiftedSum[k] += h * now.slopes[b][k];
                fitter.Residuals(shiftedSum, true, moved);
                jac.col(i) = (moved - now.f) / kSteps[0];
            }
            // By gain and Q at the whole hertz below only: half the designs, and
            // the neighbour 1 Hz up changes as much.
            const Band at = bandAt(x, b);
            Band whole = at;
            whole.hz = std::floor(at.hz);
            for (int c = 1; c < 3; ++c) {
                const auto i = static_cast<Eigen::Index>(3 * b) + c;
                Eigen::VectorXd v = x;
                const double h = v[i] + kSteps[c] <= hi[i] ? kSteps[c] : -kSteps[c];
                v[i] += h;
                Band changed = bandAt(v, b);
                changed.hz = whole.hz;
                if (!fitter.QuantisedResponse(whole, base) || !fitter.QuantisedResponse(changed, r)) {
                    jac.col(i).setZero();
                    continue;
                }
                shiftedSum = now.sum;
                for (std::size_t k = 0; k < r.size(); ++k)
                    shiftedSum[k] += r[k] - base[k];
                fitter.Residuals(shiftedSum, true, moved);
                jac.col(i) = (moved - now.f) / h;
            }
        }
        const Eigen::VectorXd g = jac.transpose() * now.f;
        Eigen::MatrixXd jtj = jac.transpose() * jac;
        for (Eigen::Index i = 0; i < dim; ++i) {
            const bool held = (x[i] <= lo[i] && g[i] > 0.0) || (x[i] >= hi[i] && g[i] < 0.0);
            if (held) {
                jtj.row(i).setZero();
                jtj.col(i).setZero();
            }
        }
        const Eigen::VectorXd diag = jtj.diagonal().array() + 1e-9;
        bool accepted = false;
        for (int tries = 0; tries < 8 && !accepted; ++tries) {
            Eigen::MatrixXd a = jtj;
            a.diagonal() += lambda * diag;
            Eigen::VectorXd step = a.ldlt().solve(-g);
            for (Eigen::Index i = 0; i < dim; ++i)
                if (jtj(i, i) == 0.0)
                    step[i] = 0.0;
            const Eigen::VectorXd next = (x + step).cwiseMax(lo).cwiseMin(hi);
            if (!next.allFinite()) {
                lambda *= 4.0;
                continue;
            }
            evaluate(next, trial);
            if (trial.cost < now.cost) {
                const double gain = now.cost - trial.cost;
                x = next;
                std::swap(now, trial);
                lambda = std::max(lambda / 3.0, 1e-7);
                accepted = true;
                if (gain < 1e-10 * now.cost)
                    it = iterations;
            } else {
                lambda *= 4.0;
            }
        }
        if (!accepted)
            break;
    }
    std::vector<Band> out = bands;
    const Eigen::VectorXd& best = now.cost < start ? x : startX;
    for (std::size_t b = 0; b < count; ++b)
        out[first + b] = bandAt(best, b);
    return out;
}

// ---- the page's steps ---------------------------------------------------------
Band Quantise(Band b, const Limits& l) {
    b.hz = std::clamp(std::round(b.hz), std::ceil(l.loHz), std::floor(l.hiHz));
    b.db = std::clamp(std::round(b.db * 10.0), std::ceil(l.cutDb * 10.0 - 1e-9),
                      std::floor(l.boostDb * 10.0 + 1e-9)) /
           10.0;
    b.q = std::clamp(std::round(b.q * 10.0), std::ceil(l.minQ * 10.0 - 1e-9),
                     std::floor(l.maxQ * 10.0 + 1e-9)) /
          10.0;
    return b;
}

// All bands on the page's steps, with their responses and their sum kept in step.
class Quantised {
public:
    Quantised(const Fitter& fitter, const std::vector<Band>& bands)
        : fitter_(&fitter), sum_(fitter.allPoints(), 0.0) {
        for (const Band& b : bands) {
            Band q = Quantise(b, fitter.limits());
            std::vector<double> r;
            if (!fitter.QuantisedResponse(q, r))
                continue;
            bands_.push_back(q);
            responses_.push_back(std::move(r));
        }
        Resum();
    }
    const std::vector<Band>& bands() const { return bands_; }
    // The score: the deviation when within the limits, above any such otherwise.
    double cost() const { return cost_; }
    bool within() const { return cost_ < 1e3; }

    // Tries the band changed; keeps the change when it lowers the deviation.
    bool Try(std::size_t i, const Band& candidate) {
        const Band q = Quantise(candidate, fitter_->limits());
        if (q.hz == bands_[i].hz && q.db == bands_[i].db && q.q == bands_[i].q)
            return false;
        if (!fitter_->QuantisedResponse(q, trial_))
            return false;
        for (std::size_t k = 0; k < sum_.size(); ++k)
            work_[k] = sum_[k] - responses_[i][k] + trial_[k];
        const double c = fitter_->Score(work_);
        if (!(c < cost_ - 1e-12))
            return false;
        bands_[i] = q;
        responses_[i].swap(trial_);
        sum_.swap(work_);
        cost_ = c;
        return true;
    }
    // The deviation alone, limits aside.
    double deviation() const { return fitter_->Cost(sum_); }
    double DeviationWithout(std::size_t i) const {
        std::vector<double> s = sum_;
        for (std::size_t k = 0; k < s.size(); ++k)
            s[k] -= responses_[i][k];
        return fitter_->Cost(s);
    }
    void Remove(std::size_t i) {
        bands_.erase(bands_.begin() + static_cast<std::ptrdiff_t>(i));
        responses_.erase(responses_.begin() + static_cast<std::ptrdiff_t>(i));
        Resum();
    }
    const std::vector<double>& sum() const { return sum_; }

private:
    void Resum() {
        std::fill(sum_.begin(), sum_.end(), 0.0);
        for (const auto& r : responses_)
            for (std::size_t k = 0; k < sum_.size(); ++k)
                sum_[k] += r[k];
        work_.assign(sum_.size(), 0.0);
        cost_ = fitter_->Score(sum_);
    }
    const Fitter* fitter_;
    std::vector<Band> bands_;
    std::vector<std::vector<double>> responses_;
    std::vector<double> sum_, work_, trial_;
    double cost_ = 0.0;
};

// Runs `task` on a thread of its own, or later on the caller's when no thread
// can be had: the fit then takes longer but still ends.
template <typename Task> auto Launch(Task task) {
    try {
        return std::async(std::launch::async, task);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, task);
    }
}

// What one start of the fit ends with.
struct Outcome {
    std::vector<Band> bands;
    std::vector<double> sum; // their summed response on the grid and the outside points
    double cost;             // the score: the deviation when within the limits
    bool within;
};

// Coordinate search on the page's steps, coarse to fine, until no step helps.
void GridSearch(Quantised& fit) {
    static constexpr double kHzRatios[] = {1.0905077326652577 /* 1/8 octave */,
                                           1.0145453349375237 /* 1/48 */};
    static constexpr double kDbSteps[] = {1.0, 0.3, 0.1};
    static constexpr double kQRatios[] = {1.189207115002721 /* 2^(1/4) */, 1.0442737824274138 /* 2^(1/16) */};
    for (int pass = 0; pass < 40; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < fit.bands().size(); ++i) {
            auto tryBoth = [&](auto change) {
                bool any = false;
                while (fit.Try(i, change(fit.bands()[i], +1)))
                    any = true;
                if (!any)
                    while (fit.Try(i, change(fit.bands()[i], -1)))
                        any = true;
                moved = moved || any;
            };
            for (double r : kHzRatios)
                tryBoth([r](Band b, int s) {
                    b.hz *= s > 0 ? r : 1.0 / r;
                    return b;
                });
            tryBoth([](Band b, int s) {
                b.hz += s;
                return b;
            });
            for (double d : kDbSteps)
                tryBoth([d](Band b, int s) {
                    b.db += s * d;
                    return b;
                });
            for (double r : kQRatios)
                tryBoth([r](Band b, int s) {
                    b.q *= s > 0 ? r : 1.0 / r;
                    return b;
                });
            tryBoth([](Band b, int s) {
                b.q += 0.1 * s;
                return b;
            });
        }
        if (!moved)
            break;
    }
}

// Drops, one at a time, the filter that helps least while it helps less than
// the minimum. What a filter earns is judged on the deviation alone: one that
// only keeps another within the limits goes too, and the search on the steps
// then brings the others back within them.
void DropWeakFilters(Quantised& fit) {
    while (!fit.bands().empty()) {
        std::size_t weakest = 0;
        double least = kInfinity;
        for (std::size_t i = 0; i < fit.bands().size(); ++i) {
            const double gain = fit.DeviationWithout(i) - fit.deviation();
            if (gain < least) {
                least = gain;
                weakest = i;
            }
        }
        if (least >= kAutoEqMinGainDb)
            return;
        fit.Remove(weakest);
        GridSearch(fit);
    }
}

// Q of a peak whose bandwidth is `octaves` wide.
double QForOctaves(double octaves) {
    const double r = std::exp2(std::max(octaves, 1.0 / 24.0));
    return std::sqrt(r) / (r - 1.0);
}

struct Segment {
    std::size_t first, last;
    double area;
};

// The level the error swings around. The median, not the mean: a few strong
// peaks pull the mean off the flat parts, which would then look like broad dips.
double Baseline(std::vector<double> error) {
    if (error.empty())
        return 0.0;
    const auto middle = error.begin() + static_cast<std::ptrdiff_t>(error.size() / 2);
    std::nth_element(error.begin(), middle, error.end());
    return *middle;
}

// Runs of one sign of the error around `mean`, largest area first.
std::vector<Segment> ErrorAreas(const std::vector<double>& error, double mean) {
    std::vector<Segment> out;
    std::size_t start = 0;
    for (std::size_t k = 1; k <= error.size(); ++k) {
        const bool ends = k == error.size() || ((error[k] - mean) >= 0) != ((error[start] - mean) >= 0);
        if (!ends)
            continue;
        double area = 0.0;
        for (std::size_t j = start; j < k; ++j)
            area += std::fabs(error[j] - mean);
        out.push_back({start, k - 1, area});
        start = k;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Segment& a, const Segment& b) { return a.area > b.area; });
    return out;
}

std::vector<double> SumOf(const Fitter& fitter, const std::vector<Band>& bands, std::size_t skip = SIZE_MAX) {
    std::vector<double> sum(fitter.allPoints(), 0.0), r;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        if (b == skip || !fitter.SmoothResponse(bands[b], r))
            continue;
        for (std::size_t k = 0; k < sum.size(); ++k)
            sum[k] += r[k];
    }
    return sum;
}

// The best new filter on top of `bands` (their sum `sum`): each start sits on
// one of the largest error areas, once as narrow as its peak and once as wide
// as the whole area, and is refined alone with the others held.
std::optional<Band> BestNewBand(const Fitter& fitter, const std::vector<double>& grid,
                                const AutoEqOptions& options, std::size_t starts,
                                const std::vector<Band>& bands, const std::vector<double>& sum,
                                double& bestObjective) {
    const Limits& l = fitter.limits();
    const bool lowShelf =
        std::any_of(bands.begin(), bands.end(), [](const Band& b) { return b.kind == kLowShelf; });
    const bool highShelf =
        std::any_of(bands.begin(), bands.end(), [](const Band& b) { return b.kind == kHighShelf; });
    const std::vector<double> error = fitter.Error(sum);
    const double mean = Baseline(error);
    const std::vector<Segment> areas = ErrorAreas(error, mean);
    std::optional<Band> best;
    std::vector<double> r;
    auto consider = [&](Band start) {
        start.hz = std::clamp(start.hz, l.loHz, l.hiHz);
        start.db = std::clamp(start.db, l.cutDb, l.boostDb);
        start.q = std::clamp(start.q, l.minQ, l.maxQ);
        std::vector<Band> trial = bands;
        trial.push_back(start);
        const Band refined = Refine(fitter, trial, bands.size(), sum, 8).back();
        if (!fitter.SmoothResponse(refined, r))
            return;
        for (std::size_t k = 0; k < r.size(); ++k)
            r[k] += sum[k];
        const double c = fitter.Objective(r);
        if (c < bestObjective) {
            bestObjective = c;
            best = refined;
        }
    };
    for (std::size_t s = 0; s < std::min(areas.size(), starts); ++s) {
        const Segment& seg = areas[s];
        std::size_t peak = seg.first;
        for (std::size_t k = seg.first; k <= seg.last; ++k)
            if (std::fabs(error[k] - mean) > std::fabs(error[peak] - mean))
                peak = k;
        const double octaves = static_cast<double>(seg.last - seg.first + 1) / 48.0;
        double segMean = 0.0;
        for (std::size_t k = seg.first; k <= seg.last; ++k)
            segMean += error[k] - mean;
        segMean /= static_cast<double>(seg.last - seg.first + 1);
        consider({kPeak, grid[peak], -(error[peak] - mean), QForOctaves(octaves / 2.0)});
        if (octaves >= 1.0 / 6.0)
            consider({kPeak, grid[(seg.first + seg.last) / 2], -segMean, QForOctaves(octaves)});
        if (options.shelves && !lowShelf && seg.first == 0)
            consider({kLowShelf, grid[seg.last], -segMean, 0.7});
        if (options.shelves && !highShelf && seg.last + 1 == grid.size())
            consider({kHighShelf, grid[seg.first], -segMean, 0.7});
    }
    return best;
}

// Greedy placement of every allowed filter, each newcomer followed by a joint
// refinement of all (it shifts what the others should do). `areas`: how many of
// the largest error areas each newcomer may start on.
std::vector<Band> Place(const Fitter& fitter, const std::vector<double>& grid, const AutoEqOptions& options,
                        std::size_t areas) {
    std::vector<Band> bands;
    const std::vector<double> none(fitter.allPoints(), 0.0);
    std::vector<double> sum = none;
    double objective = fitter.Objective(sum);
    while (static_cast<int>(bands.size()) < options.filters) {
        double candidate = objective;
        const std::optional<Band> best = BestNewBand(fitter, grid, options, areas, bands, sum, candidate);
        if (!best)
            break;
        bands.push_back(*best);
        bands = Refine(fitter, bands, 0, none, 12);
        sum = SumOf(fitter, bands);
        objective = fitter.Objective(sum);
    }
    return bands;
}

bool Within(double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Width in octaves of the fit smoothing at `hz`.
double SmoothingOctaves(int smoothing, double hz) {
    if (smoothing == kAutoEqVariableSmoothing) {
        // 1/48 octave up to 100 Hz, 1/3 octave from 10 kHz, even on log-frequency between.
        const double t = std::clamp(std::log10(hz / 100.0) / 2.0, 0.0, 1.0);
        return std::exp(std::log(1.0 / 48.0) + t * (std::log(1.0 / 3.0) - std::log(1.0 / 48.0)));
    }
    return smoothing > 0 ? 1.0 / smoothing : 0.0;
}

// The edges of the band where the driver itself falls away (its own roll-off,
// not a dip): from the edge inwards the 1/3-octave level keeps rising, starts
// more than 6 dB below the band's typical level and ends 3 dB below it.
// Returns the number of grid points at the low and at the high end.
std::pair<std::size_t, std::size_t> RollOffs(const std::vector<double>& grid,
                                             const std::vector<double>& level) {
    constexpr double kStartDb = 6.0, kEndDb = 3.0, kWobbleDb = 0.25;
    const std::vector<double> smooth = SmoothLevels(grid, level, 3);
    const double typical = Baseline(smooth);
    const std::size_t n = smooth.size();
    auto run = [&](auto at) {
        if (!(at(0) < typical - kStartDb))
            return std::size_t{0};
        std::size_t k = 0;
        while (k + 1 < n && at(k) < typical - kEndDb && at(k + 1) >= at(k) - kWobbleDb)
            ++k;
        return k;
    };
    return {run([&](std::size_t k) { return smooth[k]; }),
            run([&](std::size_t k) { return smooth[n - 1 - k]; })};
}

// Narrow dips deeper than the boost may fill: runs more than 1 dB below the
// band's typical deviation that reach deeper than `boostDb` and are at most
// 1/6 octave wide at half their depth.
std::vector<Segment> DeepNarrowDips(const std::vector<double>& deviation, double boostDb) {
    constexpr double kEdgeDb = 1.0;
    constexpr std::size_t kMaxWidth = 8; // 1/6 octave on the 1/48-octave grid
    std::vector<Segment> out;
    const double typical = Baseline(deviation);
    std::size_t k = 0;
    while (k < deviation.size()) {
        if (!(deviation[k] < typical - kEdgeDb)) {
            ++k;
            continue;
        }
        std::size_t last = k;
        double deepest = deviation[k];
        while (last + 1 < deviation.size() && deviation[last + 1] < typical - kEdgeDb)
            deepest = std::min(deepest, deviation[++last]);
        const double depth = typical - deepest;
        const auto halfWidth =
            static_cast<std::size_t>(std::count_if(deviation.begin() + static_cast<std::ptrdiff_t>(k),
                                                   deviation.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                                   [&](double d) { return d < typical - depth / 2.0; }));
        if (halfWidth <= kMaxWidth && depth > boostDb)
            out.push_back({k, last, depth});
        k = last + 1;
    }
    return out;
}

// Points outside the band within 20 Hz .. 20 kHz, where the limits hold too:
// 1/24 octave apart up to an octave from the band, where filters inside it
// still change quickly, 1/6 octave beyond.
std::vector<double> OutsidePoints(double fromHz, double toHz) {
    std::vector<double> out;
    auto step = [](double octavesAway) { return std::exp2(octavesAway < 1.0 ? 1.0 / 24.0 : 1.0 / 6.0); };
    for (double hz = fromHz / step(0.0); hz >= kAutoEqMinHz; hz /= step(std::log2(fromHz / hz)))
        out.push_back(hz);
    for (double hz = toHz * step(0.0); hz <= kAutoEqMaxHz; hz *= step(std::log2(hz / toHz)))
        out.push_back(hz);
    return out;
}

// The speaker alone at the band's grid: each measurement with the filters that
// played taken out at its own points, the positions averaged as power.
std::vector<double> SpeakerOnGrid(std::span<const Measurement> measurements,
                                  const std::vector<BiquadCoefficients>& playing,
                                  const std::vector<double>& grid, double fromHz, double toHz) {
    std::vector<Measurement> speakers;
    for (const Measurement& measurement : measurements) {
        // The measurement's own points over the band, and one either side for the interpolation.
        const auto& mf = measurement.frequencyHz;
        const std::size_t lo = static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(0, std::upper_bound(mf.begin(), mf.end(), fromHz) - mf.begin() - 1));
        const std::size_t hi =
            std::min(mf.size(),
                     static_cast<std::size_t>(std::lower_bound(mf.begin(), mf.end(), toHz) - mf.begin()) + 1);
        Measurement speaker;
        speaker.frequencyHz.assign(mf.begin() + static_cast<std::ptrdiff_t>(lo),
                                   mf.begin() + static_cast<std::ptrdiff_t>(hi));
        const std::vector<double> playingAtPoints = SectionsResponseAt(playing, speaker.frequencyHz);
        for (std::size_t i = 0; i < speaker.frequencyHz.size(); ++i)
            speaker.levelDb.push_back(measurement.levelDb[lo + i] - playingAtPoints[i]);
        speakers.push_back(std::move(speaker));
    }
    std::vector<double> raw = PowerAverageAt(speakers, grid);
    for (double& v : raw)
        v = std::round(v / kRawStepDb) * kRawStepDb;
    return raw;
}

// Share of the points of `error` within +-`db` of its mean.
double ShareWithin(const std::vector<double>& error, double db) {
    if (error.empty())
        return 0.0;
    const double mean = Mean(error);
    const auto inside =
        std::count_if(error.begin(), error.end(), [&](double e) { return std::fabs(e - mean) <= db; });
    return static_cast<double>(inside) / static_cast<double>(error.size());
}

} // namespace

std::vector<double> PowerAverageAt(std::span<const Measurement> measurements, std::span<const double> hz) {
    if (measurements.size() == 1)
        return LevelsAt(measurements.front(), hz);
    std::vector<double> power(hz.size(), 0.0);
    for (const Measurement& m : measurements) {
        const std::vector<double> db = LevelsAt(m, hz);
        for (std::size_t k = 0; k < hz.size(); ++k)
            power[k] += std::pow(10.0, db[k] / 10.0);
    }
    for (double& p : power)
        p = 10.0 * std::log10(p / static_cast<double>(std::max<std::size_t>(1, measurements.size())));
    return power;
}

std::string CheckAutoEq(const Measurement& measurement, const TargetCurve& target, const AutoEqOptions& o) {
    return CheckAutoEq(std::span<const Measurement>(&measurement, 1), target, o);
}

std::string CheckAutoEq(std::span<const Measurement> measurements, const TargetCurve& target,
                        const AutoEqOptions& o) {
    if (measurements.empty())
        return "no measurement data";
    if (measurements.size() > kAutoEqMaxMeasurements)
        return "at most 16 measurements can be averaged";
    for (const Measurement& measurement : measurements)
        if (measurement.frequencyHz.size() < kMeasurementMinPoints)
            return "no measurement data";
    if (!std::isfinite(o.fromHz) || !std::isfinite(o.toHz) || o.fromHz >= o.toHz)
        return "the band must run upwards (from " + Number(o.fromHz, 1) + " Hz to " + Number(o.toHz, 1) +
               " Hz)";
    if (o.fromHz < kAutoEqMinHz || o.toHz > kAutoEqMaxHz)
        return "the band must lie within 20 Hz to 20000 Hz";
    for (const Measurement& measurement : measurements) {
        const double first = measurement.frequencyHz.front(), last = measurement.frequencyHz.back();
        if (o.fromHz < first || o.toHz > last)
            return "the band " + Number(o.fromHz, 1) + " Hz to " + Number(o.toHz, 1) +
                   " Hz is outside the measurement (" + Number(first, 1) + " Hz to " + Number(last, 1) +
                   " Hz)";
    }
    if (std::log2(o.toHz / o.fromHz) < kMinBandOctaves - 1e-9)
        return "the band must be at least 1/6 octave wide";
    if (o.filters < 1 || o.filters > kFiltersPerOutput)
        return "the number of filters must be 1 to 8";
    if (!Within(o.maxBoostDb, 0.0, kAutoEqMaxBoostLimitDb))
        return "the maximum boost must be 0 to +18 dB";
    if (!Within(o.maxCutDb, kAutoEqMaxCutLimitDb, 0.0))
        return "the maximum cut must be -18 to 0 dB";
    if (!Within(o.maxQ, kAutoEqMinQ, kAutoEqMaxQLimit))
        return "the maximum Q must be 0.1 to 20";
    if (!Within(o.minQ, kAutoEqMinQ, kAutoEqMaxQLimit))
        return "the minimum Q must be 0.1 to 20";
    if (!(o.smoothing == kAutoEqNoSmoothing || o.smoothing == kAutoEqVariableSmoothing ||
          (o.smoothing >= kAutoEqWidestSmoothing && o.smoothing <= kAutoEqFinestSmoothing)))
        return "the fit smoothing must be none, 1/48 to 1/3 octave or variable";
    if (!Within(o.edgeWeight, 0.0, kAutoEqMaxEdgeWeight))
        return "the band-edge weight must be 0 to 10";
    if (target.kind == TargetCurve::Kind::File && target.file.frequencyHz.size() < kMeasurementMinPoints)
        return "no target data";
    if (target.kind == TargetCurve::Kind::House) {
        if (!Within(target.lowRiseDb, -kHouseMaxAbsRiseDb, kHouseMaxAbsRiseDb) ||
            !Within(target.highTiltDbPerDecade, -kHouseMaxAbsTiltDbPerDecade, kHouseMaxAbsTiltDbPerDecade) ||
            !Within(target.lowCornerHz, kAutoEqMinHz, kAutoEqMaxHz) ||
            !Within(target.highCornerHz, kAutoEqMinHz, kAutoEqMaxHz))
            return "the house curve must rise at most 24 dB, tilt at most 12 dB/decade, with corners within "
                   "20 Hz "
                   "to 20000 Hz";
    }
    return {};
}

AutoEqResult FitAutoEq(const Measurement& measurement, const TargetCurve& target,
                       const FilterParams (&current)[kFiltersPerOutput], Transform transform,
                       const AutoEqOptions& options) {
    return FitAutoEq(std::span<const Measurement>(&measurement, 1), target, current, transform, options);
}

AutoEqResult FitAutoEq(std::span<const Measurement> measurements, const TargetCurve& target,
                       const FilterParams (&current)[kFiltersPerOutput], Transform transform,
                       const AutoEqOptions& options) {
    AutoEqResult result;
    result.error = CheckAutoEq(measurements, target, options);
    if (!result.error.empty())
        return result;
    // A generator of the active kind of its own: candidates that fail to
    // design are simply refused, without the user's once-per-run warning.
    const std::unique_ptr<ICoefficientGenerator> gen = MakeGenerator(transform);

    // The filters that played during the measurement, as words.
    std::vector<BiquadCoefficients> playing;
    for (const FilterParams& f : current) {
        if (f.bypass != 0)
            continue;
        BiquadCoefficients c{};
        gen->designEq(f, c);
        playing.push_back(c);
    }

    Problem problem;
    const std::vector<double> grid = BandGrid(options.fromHz, options.toHz);
    problem.grid = grid;
    const std::size_t n = grid.size();
    const std::vector<double> raw = SpeakerOnGrid(measurements, playing, grid, options.fromHz, options.toHz);
    const std::vector<double> shape = TargetShape(target, grid);
    std::vector<double> octaves(n);
    for (std::size_t k = 0; k < n; ++k)
        octaves[k] = SmoothingOctaves(options.smoothing, grid[k]);
    const std::vector<double> smoothed = SmoothLevels(grid, raw, octaves);
    // What is scored (the channel as it is) and what is fitted (as smoothed).
    std::vector<double> deviation(n);
    problem.deviation.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        deviation[k] = raw[k] - shape[k];
        problem.deviation[k] = smoothed[k] - shape[k];
    }
    const double edgeOctaves = std::min(kAutoEqEdgeOctaves, std::log2(options.toHz / options.fromHz) / 4.0);
    problem.weight.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const bool edge = std::log2(grid[k] / options.fromHz) < edgeOctaves - 1e-9 ||
                          std::log2(options.toHz / grid[k]) < edgeOctaves - 1e-9;
        problem.weight[k] = edge ? options.edgeWeight : 1.0;
    }
    if (std::accumulate(problem.weight.begin(), problem.weight.end(), 0.0) <= 0.0)
        problem.weight.assign(n, 1.0);

    const double boostDb = options.cutsOnly ? 0.0 : options.maxBoostDb;
    problem.cap.assign(n, boostDb);
    problem.floor.assign(n, -kInfinity);
    // Below the driver's roll-off and into a narrow dip the boost cannot fill, nothing is lifted.
    const auto [lowRollOff, highRollOff] = RollOffs(grid, smoothed);
    for (std::size_t k = 0; k < lowRollOff; ++k)
        problem.cap[k] = 0.0;
    for (std::size_t k = 0; k < highRollOff; ++k)
        problem.cap[n - 1 - k] = 0.0;
    if (boostDb > 0.0) {
        for (const Segment& dip : DeepNarrowDips(problem.deviation, boostDb)) {
            std::size_t deepest = dip.first;
            for (std::size_t k = dip.first; k <= dip.last; ++k) {
                problem.cap[k] = 0.0;
                if (problem.deviation[k] < problem.deviation[deepest])
                    deepest = k;
            }
            result.dipsLeft.push_back({grid[deepest], dip.area});
        }
    }
    problem.outside = OutsidePoints(options.fromHz, options.toHz);
    for (double hz : problem.outside) {
        const double away = std::max(std::log2(options.fromHz / hz), std::log2(hz / options.toHz));
        const bool far = away > kAutoEqOutsideBandOctaves;
        problem.cap.push_back(far ? std::min(boostDb, kAutoEqOutsideBandDb) : boostDb);
        problem.floor.push_back(far ? -kAutoEqOutsideBandDb : -kInfinity);
    }
    std::vector<double> scored = problem.outside;
    scored.insert(scored.begin(), grid.begin(), grid.end());

    const Limits limits{std::max(kAutoEqMinHz, options.fromHz), std::min(kAutoEqMaxHz, options.toHz),
                        options.maxCutDb, boostDb,
                        // A maximum below the default minimum narrows the range to that one Q.
                        std::min(options.minQ, options.maxQ), options.maxQ};
    // A second start places the filters as if only each filter's own limits
    // held; the refinement under all limits then pulls that set within them.
    Problem loose = problem;
    loose.cap.assign(loose.cap.size(), kInfinity);
    loose.floor.assign(loose.floor.size(), -kInfinity);
    const Fitter fitter(problem, *gen, limits);
    const std::vector<double> playingAll = SectionsResponseAt(playing, scored);
    const std::vector<double> playingOnGrid(playingAll.begin(),
                                            playingAll.begin() + static_cast<std::ptrdiff_t>(n));
    // The figures the user sees are of the channel as measured, unsmoothed and unweighted.
    auto figures = [&](const std::vector<double>& sumOnGrid, double& rms, double& one, double& three) {
        std::vector<double> e(n);
        for (std::size_t k = 0; k < n; ++k)
            e[k] = deviation[k] + sumOnGrid[k];
        const double mean = Mean(e);
        double acc = 0.0;
        for (double v : e)
            acc += (v - mean) * (v - mean);
        rms = std::sqrt(acc / static_cast<double>(n));
        one = ShareWithin(e, 1.0);
        three = ShareWithin(e, 3.0);
    };
    figures(playingOnGrid, result.rmsBeforeDb, result.withinOneDbBefore, result.withinThreeDbBefore);
    // The filters in place, judged as the fit judges its own (limits included).
    const double playingScore = fitter.Score(playingAll);

    // One start: placement (limits held or not), refinement under all limits,
    // the search on the page's steps, weak filters dropped and the rest refined again.
    auto fitFrom = [&](const Fitter& within, const Fitter& placing, const AutoEqOptions& o,
                       std::size_t areas) {
        const std::vector<double> none(within.allPoints(), 0.0);
        std::vector<Band> bands = Place(placing, grid, o, areas);
        bands = Refine(within, bands, 0, none, 100);
        Quantised fitted(within, bands);
        GridSearch(fitted);
        DropWeakFilters(fitted);
        if (fitted.bands().size() < bands.size()) {
            // The filters left, refined together again without the dropped ones.
            Quantised again(within, Refine(within, fitted.bands(), 0, none, 50));
            GridSearch(again);
            DropWeakFilters(again);
            if (again.cost() < fitted.cost())
                return Outcome{again.bands(), again.sum(), again.cost(), again.within()};
        }
        return Outcome{fitted.bands(), fitted.sum(), fitted.cost(), fitted.within()};
    };
    // The starts are independent: each runs on a thread of its own, with a
    // generator and fitters of its own; the best wins, the first among equals,
    // so that the result does not depend on which thread ends first.
    struct Start {
        bool loosePlacing;
        std::size_t areas;
        bool shelves;
    };
    std::vector<Start> starts;
    for (bool shelves : {options.shelves, false}) {
        // A shelf that wins a greedy step can block a better set of peaks: peaks alone are tried too.
        for (Start s : {Start{false, 3, shelves}, Start{true, 3, shelves}, Start{false, 1, shelves},
                        Start{true, 1, shelves}})
            starts.push_back(s);
        if (!options.shelves)
            break;
    }
    std::vector<std::future<Outcome>> running;
    for (const Start& s : starts)
        running.push_back(Launch([&, s] {
            const std::unique_ptr<ICoefficientGenerator> own = MakeGenerator(transform);
            const Fitter within(problem, *own, limits);
            const Fitter placing(s.loosePlacing ? loose : problem, *own, limits);
            AutoEqOptions o = options;
            o.shelves = s.shelves;
            return fitFrom(within, placing, o, s.areas);
        }));
    Outcome fit = running.front().get();
    for (std::size_t i = 1; i < running.size(); ++i) {
        Outcome other = running[i].get();
        if (other.cost < fit.cost)
            fit = std::move(other);
    }

    std::copy(std::begin(current), std::end(current), std::begin(result.filters));
    result.ok = true;
    // Filters in place that the fit cannot clearly beat stay: measured again
    // with its own filters playing, a fit keeps them rather than wander.
    constexpr double kKeepMarginDb = 0.02;
    const double margin = playingScore < 1e3 && !playing.empty() ? kKeepMarginDb : 0.0;
    if (!fit.within || !(fit.cost < playingScore - margin)) {
        result.unchanged = true;
        result.rmsAfterDb = result.rmsBeforeDb;
        result.withinOneDbAfter = result.withinOneDbBefore;
        result.withinThreeDbAfter = result.withinThreeDbBefore;
        result.used = static_cast<int>(playing.size());
        return result;
    }
    // Slots in order: a low shelf first, the peaks upwards, a high shelf last.
    std::vector<Band> chosen = fit.bands;
    auto rank = [](const Band& b) { return b.kind == kLowShelf ? 0 : b.kind == kPeak ? 1 : 2; };
    std::stable_sort(chosen.begin(), chosen.end(), [&](const Band& a, const Band& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.hz < b.hz;
    });
    for (int f = 0; f < kFiltersPerOutput; ++f) {
        FilterParams& out = result.filters[f];
        if (f < static_cast<int>(chosen.size())) {
            const Band& b = chosen[static_cast<std::size_t>(f)];
            out = {b.kind,
                   0,
                   static_cast<std::uint16_t>(b.hz),
                   static_cast<float>(b.db),
                   static_cast<float>(b.q),
                   0,
                   {}};
        } else {
            out.bypass = 1;
        }
    }
    result.used = static_cast<int>(chosen.size());
    const std::vector<double> sumOnGrid(fit.sum.begin(), fit.sum.begin() + static_cast<std::ptrdiff_t>(n));
    figures(sumOnGrid, result.rmsAfterDb, result.withinOneDbAfter, result.withinThreeDbAfter);
    double change = 0.0;
    for (std::size_t k = 0; k < grid.size(); ++k)
        change += fit.sum[k] - playingOnGrid[k];
    result.levelChangeDb = change / static_cast<double>(grid.size());
    return result;
}

} // namespace sonalis
