/*
 * Chooses a set of peaking and shelving filters that brings a measured speaker response towards
 * the shape of a target curve, and returns them as ready filter slots. FitAutoEq subtracts the
 * filters that played during the measurement and hands the remaining deviation to a Fitter, which
 * designs bands and scores their summed response. PlaceGreedy adds bands one by one, with Refine
 * tuning them on continuous values; Quantised then rounds them to the page's steps, where
 * GridSearch and DropWeakFilters finish the job. Each stage lowers the same figure, the RMS
 * deviation with its mean removed, so overall level does not influence the fit. CheckAutoEq has to
 * pass first, because the later stages rely on its limits for logarithms, clamps and array sizes.
 */
#include "tune/AutoEq.h"

#include "dsp/CoefficientGenerator.h"
#include "tune/SectionResponse.h"

#include <Eigen/Core>
#include <unsupported/Eigen/NonLinearOptimization>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>

namespace sonalis {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The speaker's own response is rounded to this step before the fit, so that
// the same speaker measured with other filters in place (equal up to the last
// bits of a subtraction) is fitted from identical numbers.
constexpr double kRawStepDb = 1e-6;
// Narrower bands hold too few grid points to tell filters apart.
constexpr double kMinBandOctaves = 1.0 / 6.0;

// An extreme value is cut off at 47 characters by snprintf instead of running past the buffer.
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

// FitAutoEq fills this by position, so the order of the members matters. cutDb is zero or negative
// and boostDb zero or positive, so 0 dB is within the limits.
struct Limits {
    double loHz, hiHz, cutDb, boostDb, minQ, maxQ;
};

double Mean(const std::vector<double>& v) {
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// RMS deviation with the mean difference taken out: the level is the volume's business.
double Deviation(const std::vector<double>& error) {
    // Errors of 1 and 3 dB have a mean of 2 and give 1 dB; errors of 11 and 13 dB give 1 dB too.
    const double mean = Mean(error);
    double sum = 0.0;
    for (double e : error)
        sum += (e - mean) * (e - mean);
    return error.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(error.size()));
}

class Fitter {
public:
    // The deviation must hold one value per grid point. The generator is kept by reference and has
    // to outlive the fitter.
    Fitter(const std::vector<double>& grid, std::vector<double> deviation, ICoefficientGenerator& gen,
           Limits limits)
        : sections_(grid), deviation_(std::move(deviation)), gen_(gen), limits_(limits), n_(grid.size()) {}

    std::size_t points() const { return n_; }
    const Limits& limits() const { return limits_; }
    const std::vector<double>& deviation() const { return deviation_; }

    // The frequency is narrowed to 16 bits, which is lossless for bands held within the limits.
    // False means the generator refused the design.
    bool Design(std::uint8_t kind, int hz, float db, float q, BiquadCoefficients& c) const {
        const FilterParams f{kind, 0, static_cast<std::uint16_t>(hz), db, q, 0, {}};
        return gen_.designEq(f, c);
    }

    // The response of the words the amplifier would run for this band on the page's steps.
    bool QuantisedResponse(const Band& b, std::vector<double>& out) const {
        BiquadCoefficients c{};
        out.resize(n_);
        // On failure `out` has the right size but no meaningful contents, so callers must look at
        // the result before using it.
        if (!Design(b.kind, static_cast<int>(b.hz), static_cast<float>(b.db), static_cast<float>(b.q), c))
            return false;
        sections_.Response(c, out);
        return true;
    }

    // For the refinement: the generator takes whole hertz, so between two of them
    // the response is interpolated; gain and Q go in as they are.
    bool SmoothResponse(const Band& b, std::vector<double>& out) const {
        // At 1000.25 Hz, t is 0.25 and the result is three quarters of the 1000 Hz response plus
        // one quarter of the 1001 Hz one. Without this the small steps of the Jacobian would
        // mostly stay on the same whole hertz and show a slope of zero.
        const double lower = std::floor(b.hz);
        const double t = b.hz - lower;
        BiquadCoefficients c0{}, c1{};
        out.resize(n_);
        scratch_.resize(n_);
        if (!Design(b.kind, static_cast<int>(lower), static_cast<float>(b.db), static_cast<float>(b.q), c0))
            return false;
        sections_.Response(c0, out);
        // A whole frequency needs one design, and at a whole upper limit this also avoids asking
        // for the hertz above it.
        if (t <= 0.0)
            return true;
        if (!Design(b.kind, static_cast<int>(lower) + 1, static_cast<float>(b.db), static_cast<float>(b.q),
                    c1))
            return false;
        sections_.Response(c1, scratch_);
        for (std::size_t k = 0; k < n_; ++k)
            out[k] += t * (scratch_[k] - out[k]);
        return true;
    }

    // The deviation with `sum` (the filters' summed response) applied.
    double Cost(const std::vector<double>& sum) const {
        // The measured error and the filters' response are both in dB, so applying the filters is
        // an addition.
        error_.resize(n_);
        for (std::size_t k = 0; k < n_; ++k)
            error_[k] = deviation_[k] + sum[k];
        return Deviation(error_);
    }

private:
    SectionGrid sections_;
    std::vector<double> deviation_;
    ICoefficientGenerator& gen_;
    Limits limits_;
    std::size_t n_;
    // Work buffers that const methods write to, which spares an allocation per evaluation. Two
    // threads must therefore not share one Fitter, even through a const reference.
    mutable std::vector<double> scratch_, error_;
};

// ---- bounded refinement -------------------------------------------------
// Each parameter lives in [lo, hi] through p = lo + (hi - lo) (1 + sin u) / 2, so
// the unconstrained Levenberg-Marquardt steps never leave the limits.
// Frequency and Q are refined on a log scale, where their effect is even.
struct Bound {
    // With limits of -12 and 6, u = 0 gives -3 and u = pi/2 gives 6; a larger u swings back
    // inside.
    double lo, hi;
    double Value(double u) const { return lo + (hi - lo) * 0.5 * (1.0 + std::sin(u)); }
    double Inverse(double p) const {
        // Equal limits, such as a maximum cut and boost both of 0, leave one possible value. Value
        // returns it for whatever u, and the division below would fail.
        if (hi - lo <= 0.0)
            return 0.0;
        // At the very ends the sine is flat, so a parameter starting exactly on a limit would have
        // no slope and could not leave it. Stopping at 0.999 starts it 0.05 % of the range inside.
        const double x = std::clamp(2.0 * (p - lo) / (hi - lo) - 1.0, -0.999, 0.999);
        return std::asin(x);
    }
};

// The problem in the form Eigen's Levenberg-Marquardt expects: operator() fills the residuals, df
// their Jacobian, and inputs() and values() give the sizes. Bands before `first` are not varied;
// their effect enters through `fixed`.
class Refinement {
public:
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    // Refines bands[first..] with the other bands' summed response `fixed` held.
    Refinement(const Fitter& fitter, std::vector<Band> bands, std::size_t first, std::vector<double> fixed)
        : fitter_(fitter), bands_(std::move(bands)), first_(first), fixed_(std::move(fixed)) {
        // The logarithms need a positive lowest frequency and lowest Q.
        const Limits& l = fitter.limits();
        logHz_ = {std::log(l.loHz), std::log(l.hiHz)};
        db_ = {l.cutDb, l.boostDb};
        logQ_ = {std::log(l.minQ), std::log(l.maxQ)};
    }

    // Three unknowns per free band, in the order frequency, gain, Q. Start, BandsAt and df all
    // depend on this layout.
    int inputs() const { return static_cast<int>(3 * (bands_.size() - first_)); }
    int values() const { return static_cast<int>(fitter_.points()); }

    Eigen::VectorXd Start() const {
        Eigen::VectorXd x(inputs());
        for (std::size_t b = first_; b < bands_.size(); ++b) {
            const std::size_t i = 3 * (b - first_);
            x[i] = logHz_.Inverse(std::log(bands_[b].hz));
            x[i + 1] = db_.Inverse(bands_[b].db);
            x[i + 2] = logQ_.Inverse(std::log(bands_[b].q));
        }
        return x;
    }

    std::vector<Band> BandsAt(const Eigen::VectorXd& x) const {
        std::vector<Band> out = bands_;
        for (std::size_t b = first_; b < out.size(); ++b) {
            const std::size_t i = 3 * (b - first_);
            // Going through log and exp can land a hair outside the limits, so the result is
            // clamped once more.
            out[b].hz =
                std::clamp(std::exp(logHz_.Value(x[i])), fitter_.limits().loHz, fitter_.limits().hiHz);
            out[b].db = db_.Value(x[i + 1]);
            out[b].q =
                std::clamp(std::exp(logQ_.Value(x[i + 2])), fitter_.limits().minQ, fitter_.limits().maxQ);
        }
        return out;
    }

    int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& fvec) const {
        const std::vector<Band> bands = BandsAt(x);
        std::vector<double> sum = fixed_;
        std::vector<double> r;
        bool ok = true;
        for (std::size_t b = first_; b < bands.size(); ++b) {
            // The call stands before `&& ok` so that it still runs after an earlier band has
            // failed and `r` has its full size for the loop below. One failure spoils the whole
            // candidate in Residuals.
            ok = fitter_.SmoothResponse(bands[b], r) && ok;
            for (std::size_t k = 0; k < sum.size(); ++k)
                sum[k] += r[k];
        }
        Residuals(sum, ok, fvec);
        // Eigen takes a negative return as a request to stop; a band that cannot be designed is
        // reported through large residuals instead, so the search can back away from it.
        return 0;
    }

    // Forward differences, one band's response redone per column.
    int df(const Eigen::VectorXd& x, Eigen::MatrixXd& fjac) const {
        // The step is in the unbounded variable u, not in hertz, dB or Q.
        constexpr double kStep = 1e-4;
        const std::vector<Band> bands = BandsAt(x);
        std::vector<std::vector<double>> base(bands.size());
        std::vector<double> sum = fixed_;
        bool ok = true;
        for (std::size_t b = first_; b < bands.size(); ++b) {
            ok = fitter_.SmoothResponse(bands[b], base[b]) && ok;
            for (std::size_t k = 0; k < sum.size(); ++k)
                sum[k] += base[b][k];
        }
        const std::size_t n = sum.size();
        fjac.resize(static_cast<Eigen::Index>(n), inputs());
        std::vector<double> r;
        for (Eigen::Index i = 0; i < inputs(); ++i) {
            Eigen::VectorXd moved = x;
            moved[i] += kStep;
            // With first_ = 2, column 4 belongs to band 3 and, being the second of its three, to
            // its gain.
            const std::size_t b = first_ + static_cast<std::size_t>(i) / 3;
            const Band changed = BandsAt(moved)[b];
            const bool designed = ok && fitter_.SmoothResponse(changed, r);
            // The residuals have their mean removed, so their derivative must have its mean
            // removed as well; otherwise the Jacobian would describe a different cost.
            double mean = 0.0;
            for (std::size_t k = 0; k < n; ++k)
                mean += designed ? r[k] - base[b][k] : 0.0;
            mean /= static_cast<double>(n);
            // When a design fails the column is zero, which tells the solver that this parameter
            // has no effect here.
            for (std::size_t k = 0; k < n; ++k)
                fjac(static_cast<Eigen::Index>(k), i) = designed ? ((r[k] - base[b][k]) - mean) / kStep : 0.0;
        }
        return 0;
    }

private:
    // The sum of squares of these residuals is the number of points times the square of
    // Fitter::Cost, so minimising one minimises the other.
    void Residuals(const std::vector<double>& sum, bool ok, Eigen::VectorXd& fvec) const {
        const std::size_t n = sum.size();
        const std::vector<double>& d = fitter_.deviation();
        double mean = 0.0;
        for (std::size_t k = 0; k < n; ++k)
            mean += d[k] + sum[k];
        mean /= static_cast<double>(n);
        fvec.resize(static_cast<Eigen::Index>(n));
        // A candidate the generator cannot design is as bad as it gets.
        for (std::size_t k = 0; k < n; ++k)
            fvec[static_cast<Eigen::Index>(k)] = ok ? d[k] + sum[k] - mean : 1e3;
    }

    // Held by reference: the fitter must outlive the refinement.
    const Fitter& fitter_;
    std::vector<Band> bands_;
    std::size_t first_;
    std::vector<double> fixed_;
    Bound logHz_{}, db_{}, logQ_{};
};

// Levenberg-Marquardt over bands[first..]; keeps the start when it does not improve.
std::vector<Band> Refine(const Fitter& fitter, const std::vector<Band>& bands, std::size_t first,
                         const std::vector<double>& fixed, int maxEvaluations) {
    Refinement problem(fitter, bands, first, fixed);
    // The solver needs at least as many residuals as unknowns. With 20 grid points, six bands (18
    // unknowns) can be refined together but seven (21) come back unchanged.
    if (problem.inputs() == 0 || problem.values() < problem.inputs())
        return bands;
    Eigen::VectorXd x = problem.Start();
    Eigen::VectorXd f0;
    problem(x, f0);
    Eigen::LevenbergMarquardt<Refinement> lm(problem);
    // Caps the residual evaluations; calls to df are not counted because df returns 0.
    lm.parameters.maxfev = maxEvaluations;
    lm.parameters.xtol = 1e-7;
    lm.parameters.ftol = 1e-9;
    lm.minimize(x);
    Eigen::VectorXd f1;
    problem(x, f1);
    // Written as a negated "less than" so that a NaN cost also falls back to the starting bands.
    if (!(f1.squaredNorm() < f0.squaredNorm()) || !x.allFinite())
        return bands;
    return problem.BandsAt(x);
}

// ---- the page's steps ---------------------------------------------------------
Band Quantise(Band b, const Limits& l) {
    // The limits are rounded inwards, so a lower limit of 30.5 Hz allows 31 Hz and up. The band
    // check guarantees a whole hertz in between: 1/6 octave is more than 2 Hz wide even at 20 Hz.
    b.hz = std::clamp(std::round(b.hz), std::ceil(l.loHz), std::floor(l.hiHz));
    // Rounds to 0.1 dB by working in tenths. The 1e-9 keeps a limit that is itself on a step from
    // losing that step when the multiplication lands slightly off.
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
    // A band the generator refuses once rounded is left out, so there can be fewer bands than were
    // passed in. bands_ and responses_ stay parallel: index i means the same filter in both.
    Quantised(const Fitter& fitter, const std::vector<Band>& bands)
        : fitter_(&fitter), sum_(fitter.points(), 0.0) {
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
    double cost() const { return cost_; }

    // Tries the band changed; keeps the change when it lowers the deviation.
    bool Try(std::size_t i, const Band& candidate) {
        const Band q = Quantise(candidate, fitter_->limits());
        // A step too small to survive rounding, or one pushing against a limit, ends up at the
        // present band and is refused without a design.
        if (q.hz == bands_[i].hz && q.db == bands_[i].db && q.q == bands_[i].q)
            return false;
        if (!fitter_->QuantisedResponse(q, trial_))
            return false;
        // Swaps one band's share in the sum instead of adding up all of them again, which keeps a
        // trial cheap.
        for (std::size_t k = 0; k < sum_.size(); ++k)
            work_[k] = sum_[k] - responses_[i][k] + trial_[k];
        const double c = fitter_->Cost(work_);
        // The margin stops rounding noise from counting as progress, so the loops in GridSearch
        // cannot go round in circles on equal costs. A NaN cost is refused too.
        if (!(c < cost_ - 1e-12))
            return false;
        bands_[i] = q;
        // Nothing is changed before this point, so a refused trial leaves the fit as it was. The
        // swap leaves the old response in trial_, which the next trial overwrites.
        responses_[i].swap(trial_);
        sum_.swap(work_);
        cost_ = c;
        return true;
    }
    // Works on a copy; the other filters are not readjusted, so this is the cost straight after a
    // removal.
    double CostWithout(std::size_t i) const {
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
    // Adds up from nothing, which also clears the rounding drift that Try's running updates leave
    // in the sum. work_ gets its size here because Try writes to it by index.
    void Resum() {
        std::fill(sum_.begin(), sum_.end(), 0.0);
        for (const auto& r : responses_)
            for (std::size_t k = 0; k < sum_.size(); ++k)
                sum_[k] += r[k];
        work_.assign(sum_.size(), 0.0);
        cost_ = fitter_->Cost(sum_);
    }
    // A pointer rather than a reference, so that one fit can be assigned over another as FitAutoEq
    // does.
    const Fitter* fitter_;
    std::vector<Band> bands_;
    std::vector<std::vector<double>> responses_;
    std::vector<double> sum_, work_, trial_;
    double cost_ = 0.0;
};

// Coordinate search on the page's steps, coarse to fine, until no step helps.
void GridSearch(Quantised& fit) {
    static constexpr double kHzRatios[] = {1.0905077326652577 /* 1/8 octave */,
                                           1.0145453349375237 /* 1/48 */};
    static constexpr double kDbSteps[] = {1.0, 0.3, 0.1};
    static constexpr double kQRatios[] = {1.189207115002721 /* 2^(1/4) */, 1.0442737824274138 /* 2^(1/16) */};
    // Moving one band changes what is best for the others, so all are visited again until a pass
    // moves nothing; the count bounds the time.
    for (int pass = 0; pass < 40; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < fit.bands().size(); ++i) {
            // Keeps stepping up while that helps, and tries down only if the first step up did
            // not. Each step starts from the band as it stands now, including steps just accepted.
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
            // The ratios alone can get stuck at low frequencies: 1/48 octave above 30 Hz is 30.4
            // Hz, which rounds back to 30.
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
            // Needed for the same reason at low Q: 1.0 times the finer ratio is 1.04, which rounds
            // back to 1.0.
            tryBoth([](Band b, int s) {
                b.q += 0.1 * s;
                return b;
            });
        }
        if (!moved)
            break;
    }
}

// Drops, one at a time, the filter that helps least while it helps less than the minimum.
void DropWeakFilters(Quantised& fit) {
    // This can remove every filter, in which case the result is a flat response.
    while (!fit.bands().empty()) {
        std::size_t weakest = 0;
        double least = kInfinity;
        for (std::size_t i = 0; i < fit.bands().size(); ++i) {
            // The rise in deviation if this filter went. It can be negative, and such a filter is
            // dropped first.
            const double gain = fit.CostWithout(i) - fit.cost();
            if (gain < least) {
                least = gain;
                weakest = i;
            }
        }
        if (least >= kAutoEqMinGainDb)
            return;
        fit.Remove(weakest);
        // The remaining filters take over what the removed one did, so they are searched again
        // before their gains are compared anew.
        GridSearch(fit);
    }
}

// Q of a peak whose bandwidth is `octaves` wide.
double QForOctaves(double octaves) {
    // One octave gives r = 2 and a Q of about 1.41. The floor of 1/24 octave holds Q to about 34.6
    // and avoids dividing by zero at a width of 0.
    const double r = std::exp2(std::max(octaves, 1.0 / 24.0));
    return std::sqrt(r) / (r - 1.0);
}

// A run of grid points, both ends included; the area is the sum of the distances from the baseline
// in dB.
struct Segment {
    std::size_t first, last;
    double area;
};

// The level the error swings around. The median, not the mean: a few strong
// peaks pull the mean off the flat parts, which would then look like broad dips.
double Baseline(std::vector<double> error) {
    // Taken by value because nth_element reorders it. With an even count the upper of the two
    // middle values is used: 1, 2, 3, 4 gives 3.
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
    // Runs one past the end so that the last run is closed too; the size test comes first and
    // keeps error[k] from being read there. Around a mean of 0, the errors 1, 2, -1, -3 give runs
    // with areas 3 and 4, returned as 4, 3.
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
    // Stable, so areas of equal size stay in order of rising frequency and the same input gives
    // the same fit.
    std::stable_sort(out.begin(), out.end(),
                     [](const Segment& a, const Segment& b) { return a.area > b.area; });
    return out;
}

// Greedy placement: each new filter starts on one of the largest error areas
// and is refined alone with the others held; the best start wins.
std::vector<Band> PlaceGreedy(const Fitter& fitter, const std::vector<double>& grid,
                              const AutoEqOptions& options) {
    const Limits& l = fitter.limits();
    std::vector<Band> bands;
    std::vector<double> sum(fitter.points(), 0.0);
    double cost = fitter.Cost(sum);
    // At most one shelf of each kind is placed; these remember which are taken.
    bool lowShelf = false, highShelf = false;
    std::vector<double> r;
    while (static_cast<int>(bands.size()) < options.filters) {
        std::vector<double> error(fitter.points());
        for (std::size_t k = 0; k < error.size(); ++k)
            error[k] = fitter.deviation()[k] + sum[k];
        const double mean = Baseline(error);
        const std::vector<Segment> areas = ErrorAreas(error, mean);
        std::optional<Band> best;
        double bestCost = cost;
        // Tries one starting band. `best` is replaced only when the refined band beats both the
        // present cost and the earlier starts; on a tie the earlier one stays.
        auto consider = [&](Band start) {
            start.hz = std::clamp(start.hz, l.loHz, l.hiHz);
            start.db = std::clamp(start.db, l.cutDb, l.boostDb);
            start.q = std::clamp(start.q, l.minQ, l.maxQ);
            std::vector<Band> trial = bands;
            trial.push_back(start);
            // Everything before the new band is held through `sum`, so only the last band returned
            // can differ from the trial.
            const Band refined = Refine(fitter, trial, bands.size(), sum, 60).back();
            if (!fitter.SmoothResponse(refined, r))
                return;
            for (std::size_t k = 0; k < r.size(); ++k)
                r[k] += sum[k];
            const double c = fitter.Cost(r);
            if (c < bestCost) {
                bestCost = c;
                best = refined;
            }
        };
        for (std::size_t s = 0; s < std::min<std::size_t>(areas.size(), 3); ++s) {
            const Segment& seg = areas[s];
            std::size_t peak = seg.first;
            for (std::size_t k = seg.first; k <= seg.last; ++k)
                if (std::fabs(error[k] - mean) > std::fabs(error[peak] - mean))
                    peak = k;
            // Counts 48 grid points to the octave. The peak starts at half the width of its area:
            // 48 points are one octave, which makes a half-octave bandwidth and a Q of about 2.87.
            const double octaves = static_cast<double>(seg.last - seg.first + 1) / 48.0;
            consider({kPeak, grid[peak], -(error[peak] - mean), QForOctaves(octaves / 2.0)});
            double segMean = 0.0;
            for (std::size_t k = seg.first; k <= seg.last; ++k)
                segMean += error[k] - mean;
            segMean /= static_cast<double>(seg.last - seg.first + 1);
            // A shelf acts on everything beyond its corner, so it is tried only on an area that
            // reaches the end of the band. It starts at the area's inner edge with the opposite of
            // its mean error, not of its peak.
            if (options.shelves && !lowShelf && seg.first == 0)
                consider({kLowShelf, grid[seg.last], -segMean, 0.7});
            if (options.shelves && !highShelf && seg.last + 1 == grid.size())
                consider({kHighShelf, grid[seg.first], -segMean, 0.7});
        }
        // Stops before the requested number of filters when no start helps enough to be worth a
        // slot.
        if (!best || cost - bestCost < kAutoEqMinGainDb)
            break;
        lowShelf = lowShelf || best->kind == kLowShelf;
        highShelf = highShelf || best->kind == kHighShelf;
        bands.push_back(*best);
        // The newcomer shifts what the others should do: refine them all together.
        bands = Refine(fitter, bands, 0, std::vector<double>(sum.size(), 0.0), 150);
        // The joint refinement may have moved every band, so the sum is rebuilt rather than
        // extended by the newcomer.
        std::fill(sum.begin(), sum.end(), 0.0);
        for (const Band& b : bands) {
            fitter.SmoothResponse(b, r);
            for (std::size_t k = 0; k < sum.size(); ++k)
                sum[k] += r[k];
        }
        cost = fitter.Cost(sum);
    }
    return bands;
}

// Both ends count as inside; NaN and infinities do not.
bool Within(double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

} // namespace

// Returns the first problem found as text for the user, or an empty string when the fit may run.
// The number of points is checked first because front() and back() below need data.
std::string CheckAutoEq(const Measurement& measurement, const TargetCurve& target, const AutoEqOptions& o) {
    if (measurement.frequencyHz.size() < kMeasurementMinPoints)
        return "no measurement data";
    // NaN makes every ordering comparison false, so it would slip through the tests below without
    // the isfinite calls.
    if (!std::isfinite(o.fromHz) || !std::isfinite(o.toHz) || o.fromHz >= o.toHz)
        return "the band must run upwards (from " + Number(o.fromHz, 1) + " Hz to " + Number(o.toHz, 1) +
               " Hz)";
    if (o.fromHz < kAutoEqMinHz || o.toHz > kAutoEqMaxHz)
        return "the band must lie within 20 Hz to 20000 Hz";
    const double first = measurement.frequencyHz.front(), last = measurement.frequencyHz.back();
    if (o.fromHz < first || o.toHz > last)
        return "the band " + Number(o.fromHz, 1) + " Hz to " + Number(o.toHz, 1) +
               " Hz is outside the measurement (" + Number(first, 1) + " Hz to " + Number(last, 1) + " Hz)";
    // The small allowance admits a band of exactly 1/6 octave whose logarithm comes out slightly
    // low.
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
    if (target.kind == TargetCurve::Kind::File && target.file.frequencyHz.size() < kMeasurementMinPoints)
        return "no target data";
    // The house parameters are checked only when the house curve is in use, so leftover values do
    // not block another target.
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

// `current` must be the filters that were playing during the measurement, since they are
// subtracted from it. The result replaces the whole set of slots rather than adding to it.
AutoEqResult FitAutoEq(const Measurement& measurement, const TargetCurve& target,
                       const FilterParams (&current)[kFiltersPerOutput], Transform transform,
                       const AutoEqOptions& options) {
    AutoEqResult result;
    result.error = CheckAutoEq(measurement, target, options);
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

    // The speaker alone, at the measurement's own points over the band (and one
    // point either side, for the interpolation onto the grid).
    const auto& mf = measurement.frequencyHz;
    // With points at 100 and 110 Hz and a band from 105 Hz, upper_bound finds 110 and the step
    // back gives 100. A band from exactly 100 Hz starts at 100 as well.
    const std::size_t lo = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, std::upper_bound(mf.begin(), mf.end(), options.fromHz) - mf.begin() - 1));
    // An exclusive end: with points at 200 and 210 Hz and a band up to 205 Hz, the 210 Hz point is
    // still included.
    const std::size_t hi = std::min(
        mf.size(),
        static_cast<std::size_t>(std::lower_bound(mf.begin(), mf.end(), options.toHz) - mf.begin()) + 1);
    Measurement speaker;
    speaker.frequencyHz.assign(mf.begin() + static_cast<std::ptrdiff_t>(lo),
                               mf.begin() + static_cast<std::ptrdiff_t>(hi));
    const std::vector<double> playingAtPoints = SectionsResponseAt(playing, speaker.frequencyHz);
    for (std::size_t i = 0; i < speaker.frequencyHz.size(); ++i)
        speaker.levelDb.push_back(
            std::round((measurement.levelDb[lo + i] - playingAtPoints[i]) / kRawStepDb) * kRawStepDb);

    const std::vector<double> grid = BandGrid(options.fromHz, options.toHz);
    const std::vector<double> raw = LevelsAt(speaker, grid);
    const std::vector<double> shape = TargetShape(target, grid);
    std::vector<double> deviation(grid.size());
    // Positive where the speaker is louder than the target shape, so filters must supply the
    // opposite sign.
    for (std::size_t k = 0; k < grid.size(); ++k)
        deviation[k] = raw[k] - shape[k];

    const Limits limits{std::max(kAutoEqMinHz, options.fromHz),
                        std::min(kAutoEqMaxHz, options.toHz),
                        options.maxCutDb,
                        options.maxBoostDb,
                        kAutoEqMinQ,
                        options.maxQ};
    const Fitter fitter(grid, deviation, *gen, limits);
    const std::vector<double> playingOnGrid = SectionsResponseAt(playing, grid);
    // Adding back the playing filters gives the deviation as measured, scored on the same grid as
    // the new fit so that the two figures compare directly.
    result.rmsBeforeDb = fitter.Cost(playingOnGrid);

    // The order matters: rounding comes after the last joint refinement, and weak filters are
    // judged only once the search on the steps has settled.
    auto fitWith = [&](const AutoEqOptions& o) {
        std::vector<Band> bands = PlaceGreedy(fitter, grid, o);
        bands = Refine(fitter, bands, 0, std::vector<double>(grid.size(), 0.0), 400);
        Quantised fitted(fitter, bands);
        GridSearch(fitted);
        DropWeakFilters(fitted);
        return fitted;
    };
    Quantised fit = fitWith(options);
    if (options.shelves) {
        // A shelf that wins a greedy step can block a better set of peaks: try without too.
        AutoEqOptions peaksOnly = options;
        peaksOnly.shelves = false;
        Quantised peaks = fitWith(peaksOnly);
        // On a tie the set without shelves wins.
        if (peaks.cost() <= fit.cost())
            fit = std::move(peaks);
    }

    // Copied first because an unchanged result returns these as they are, and slots left over
    // below keep their settings.
    std::copy(std::begin(current), std::end(current), std::begin(result.filters));
    result.ok = true;
    // Equal or NaN costs count as no improvement as well.
    if (!(fit.cost() < result.rmsBeforeDb)) {
        // Nothing within the limits beats what plays now: leave it.
        result.unchanged = true;
        result.rmsAfterDb = result.rmsBeforeDb;
        result.used = static_cast<int>(playing.size());
        return result;
    }
    // Slots in order: a low shelf first, the peaks upwards, a high shelf last.
    std::vector<Band> chosen = fit.bands();
    // A low shelf at 120 Hz, peaks at 80 and 3000 Hz and a high shelf at 8000 Hz come out in
    // exactly that order: kind decides before frequency.
    auto rank = [](const Band& b) { return b.kind == kLowShelf ? 0 : b.kind == kPeak ? 1 : 2; };
    std::stable_sort(chosen.begin(), chosen.end(), [&](const Band& a, const Band& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.hz < b.hz;
    });
    for (int f = 0; f < kFiltersPerOutput; ++f) {
        FilterParams& out = result.filters[f];
        if (f < static_cast<int>(chosen.size())) {
            const Band& b = chosen[static_cast<std::size_t>(f)];
            // The values are already on the page's steps, so the frequency converts to a whole
            // number without loss.
            out = {b.kind,
                   0,
                   static_cast<std::uint16_t>(b.hz),
                   static_cast<float>(b.db),
                   static_cast<float>(b.q),
                   0,
                   {}};
        } else {
            // Only the bypass flag is set, so a spare slot still shows the settings it had before.
            out.bypass = 1;
        }
    }
    result.used = static_cast<int>(chosen.size());
    result.rmsAfterDb = fit.cost();
    // The fit ignores overall level, so the shift it causes is reported here: if the old filters
    // averaged -1 dB over the band and the new ones -3 dB, the change is -2 dB.
    double change = 0.0;
    for (std::size_t k = 0; k < grid.size(); ++k)
        change += fit.sum()[k] - playingOnGrid[k];
    result.levelChangeDb = change / static_cast<double>(grid.size());
    return result;
}

} // namespace sonalis
