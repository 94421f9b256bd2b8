#pragma once
// The numbers of one data set: the n x values followed by the n y values.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CChartData {
public:
    // `values` holds extent1 x extent2 numbers.
    CChartData(int extent1, int extent2, std::vector<double> values)
        : values_(std::move(values)), extent1_(extent1), extent2_(extent2), revision_(NextRevision()) {}

    const std::vector<double>& Values() const { return values_; }
    // New numbers in place (the buffer is reused when it is large enough).
    void Assign(int extent1, int extent2, const double* values) {
        values_.assign(values, values + static_cast<std::ptrdiff_t>(extent1) * extent2);
        extent1_ = extent1;
        extent2_ = extent2;
        revision_ = NextRevision();
    }
    // Taken anew by every set of numbers, and never shared by two: a drawing that placed
    // these points can tell whether they still hold.
    std::uint64_t Revision() const { return revision_; }
    int Extent2() const { return extent2_; }
    int Total() const { return static_cast<int>(values_.size()); }

    // Only sets of (x, y) pairs are drawn.
    bool IsDrawable() const { return !values_.empty() && extent1_ == 2; }
    int PointCount() const { return extent2_; }
    double X(int k) const { return values_[static_cast<std::size_t>(k)]; }
    double Y(int k) const { return values_[static_cast<std::size_t>(extent2_ + k)]; }

private:
    std::vector<double> values_;
    int extent1_ = 0;
    int extent2_ = 0;
    std::uint64_t revision_ = 0;

    static std::uint64_t NextRevision() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }
};
