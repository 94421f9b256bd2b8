#pragma once
// Outside input as a message repeats it ("not a number: ..."): at most 40 characters,
// then "...", so a pasted megabyte never turns into a megabyte-long error line.
#include <cstddef>
#include <string>
#include <string_view>

namespace sonalis {

inline constexpr std::size_t kShownArgumentCharacters = 40;

// `text` cut after 40 characters (UTF-8 sequences are kept whole) with "..." appended;
// shorter text unchanged.
std::string ShownArgument(std::string_view text);

} // namespace sonalis
