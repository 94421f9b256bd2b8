#include "app/ShownArgument.h"

namespace sonalis {

std::string ShownArgument(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that does not continue a UTF-8 sequence.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == kShownArgumentCharacters)
            return std::string(text.substr(0, i)).append("...");
        ++characters;
    }
    return std::string(text);
}

} // namespace sonalis
