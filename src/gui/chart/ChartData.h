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
        : m_values(std::move(values)), m_extent1(extent1), m_extent2(extent2), m_revision(NextRevision()) {}

    const std::vector<double>& Values() const { return m_values; }
    // New numbers in place (the buffer is reused when it is large enough).
    void Assign(int extent1, int extent2, const double* values) {
        m_values.assign(values, values + static_cast<std::ptrdiff_t>(extent1) * extent2);
        m_extent1 = extent1;
        m_extent2 = extent2;
        m_revision = NextRevision();
    }
    // Taken anew by every set of numbers, and never shared by two: a drawing that placed
    // these points can tell whether they still hold.
    std::uint64_t Revision() const { return m_revision; }
    int Extent2() const { return m_extent2; }
    int Total() const { return static_cast<int>(m_values.size()); }

    // Only sets of (x, y) pairs are drawn.
    bool IsDrawable() const { return !m_values.empty() && m_extent1 == 2; }
    int PointCount() const { return m_extent2; }
    double X(int k) const { return m_values[static_cast<std::size_t>(k)]; }
    double Y(int k) const { return m_values[static_cast<std::size_t>(m_extent2 + k)]; }

private:
    std::vector<double> m_values;
    int m_extent1 = 0;
    int m_extent2 = 0;
    std::uint64_t m_revision = 0;

    static std::uint64_t NextRevision() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }
};
