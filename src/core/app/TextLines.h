#pragma once
// The lines of a text as the text importers read them (filters, measurements,
// impulse responses): "\n", "\r\n" and a lone "\r" each end a line; each comes
// with the blanks around it trimmed, and its 1-based number for messages.
#include <string_view>

namespace sonalis {

inline bool IsTextBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

inline std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsTextBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsTextBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

class CTextLines {
public:
    explicit CTextLines(std::string_view text) : text_(text) {}
    // The next line, trimmed; false past the end.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size())
            return false;
        // A plain scan: find_first_of looks each byte up in its set, most of the time of a large file.
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        line = TrimBlanks(text_.substr(pos_, end - pos_));
        pos_ = end < text_.size() && text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n'
                   ? end + 2
                   : end + 1;
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

} // namespace sonalis
