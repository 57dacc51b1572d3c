#pragma once
// A walk over UTF-8 text, the core's one representation of text. Text from outside may be malformed: a
// byte that starts no well-formed sequence is a step of its own, told apart from every character.
#include <cstddef>
#include <string_view>

namespace velmora {

struct Utf8Step {
    // The character; for a malformed byte kMalformedBase plus the byte, so that such bytes compare as
    // themselves and never equal a character.
    char32_t value = 0;
    size_t length = 0;  // bytes taken
};

inline constexpr char32_t kMalformedBase = 0x110000;

// The step at pos (pos < text.size()). Overlong forms, surrogates and code points beyond U+10FFFF are
// malformed, as the standard has it.
Utf8Step DecodeUtf8(std::string_view text, size_t pos);

// Where the character that ends at pos begins (pos > 0); a malformed byte is a character of its own.
size_t PreviousCharacter(std::string_view text, size_t pos);
// The characters of the text, a malformed byte counting as one.
size_t CountCharacters(std::string_view text);

// The character's simple case folding (itself when it has none): letters of every script with letter case
// fold to one form.
char32_t FoldCase(char32_t value);

}  // namespace velmora
