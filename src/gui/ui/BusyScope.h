#pragma once
// Raises a page's busy flag for one scope and puts back what it was on every way
// out, so an update nested in another stays busy until the outer one ends.
#include <cstdint>

class CBusyScope {
public:
    // `engage` false keeps the flag as it is (a row that does not skip while busy).
    explicit CBusyScope(std::uint8_t& flag, bool engage = true) : flag_(flag), was_(flag) {
        if (engage)
            flag_ = 1;
    }
    ~CBusyScope() { flag_ = was_; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    std::uint8_t& flag_;
    const std::uint8_t was_;
};
