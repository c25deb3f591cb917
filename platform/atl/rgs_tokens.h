// The tokens of a registration script: words, quoted texts, braces and the equals sign.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RgsToken {
    enum class Kind { Word, Quoted, OpenBrace, CloseBrace, Equals };
    Kind kind = Kind::Word;
    std::u16string text;

    bool IsName() const { return kind == Kind::Word || kind == Kind::Quoted; }
};

// False for an unterminated quoted text. A brace is a token of its own when a blank, the end of
// the script, another brace or a quote follows it; otherwise it begins a word, as in an unquoted
// {GUID}. A word ends at a blank, a quote or an equals sign.
bool SplitRgsTokens(std::u16string_view script, std::vector<RgsToken>& tokens);

} // namespace platform
