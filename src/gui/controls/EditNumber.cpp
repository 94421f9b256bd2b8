/*
 * Formats numbers through std::to_chars, which ignores the locale, and drops the sign when every
 * digit is zero: -0.04 with one decimal gives "0.0".
 */
#include "controls/EditNumber.h"

#include <charconv>
#include <string>

namespace EditNumber {

QString Format(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString();
    std::string text(buffer, result.ptr);
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return QString::fromStdString(text);
}

} // namespace EditNumber
