/*
 * Derives words from the tag texts: a phase tag loses its brackets and is lowercased, and a mode
 * tag drops its parentheses and joins its groups with underscores.
 */
#include "writers/flag_words.h"

#include "framing/tags.h"

namespace xelo {

std::string phaseWord(std::uint8_t phase) {
    const std::string_view tag = phaseTagText(phase); // "[DEEP_PROFILE]"
    std::string word;
    // An empty tag gives an empty word instead of a substr of negative length.
    for (char c : tag.substr(tag.empty() ? 0 : 1, tag.empty() ? 0 : tag.size() - 2))
        word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return word;
}

std::string modeWord(std::uint8_t mode) {
    std::string word;
    for (char c : modeTagText(mode)) { // "(AM)(SD)"
        if (c == '(') {
            if (!word.empty()) word += '_';
        } else if (c != ')') {
            word += c;
        }
    }
    return word;
}

} // namespace xelo
