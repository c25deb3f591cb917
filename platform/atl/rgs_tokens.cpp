// Splitting a registration script into its tokens.
#include "platform/atl/rgs_tokens.h"

namespace platform {
namespace {

// Turns script text into a flat list of tokens in one pass from left to right. SplitRgsTokens
// picks the kind of token from the character at the current position, and each branch moves the
// position past what it consumed; ReadQuoted advances the same position by reference. Percent
// signs pass through as ordinary text, and no grammar is checked here beyond the closing of
// quotes.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

bool IsBrace(char16_t c) {
    return c == u'{' || c == u'}';
}

// Reads 'text' from position (at the opening quote); false when the quote does not close.
bool ReadQuoted(std::u16string_view script, std::size_t& position, std::u16string& text) {
    ++position;
    while (position < script.size()) {
        const char16_t c = script[position++];
        if (c != u'\'') {
            text += c;
            continue;
        }
        // Two quotes in a row stand for one: 'it''s' gives it's. The size test comes first because
        // the closing quote may be the script's last character.
        if (position < script.size() && script[position] == u'\'') {
            text += u'\'';
            ++position;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace

bool SplitRgsTokens(std::u16string_view script, std::vector<RgsToken>& tokens) {
    tokens.clear();
    std::size_t position = 0;
    while (position < script.size()) {
        const char16_t c = script[position];
        if (IsBlank(c)) {
            ++position;
            continue;
        }
        RgsToken token;
        if (c == u'\'') {
            token.kind = RgsToken::Kind::Quoted;
            if (!ReadQuoted(script, position, token.text)) {
                return false;
            }
        } else if (c == u'=') {
            token.kind = RgsToken::Kind::Equals;
            ++position;
        } else if (IsBrace(c) && (position + 1 == script.size() || IsBlank(script[position + 1]) ||
                                  IsBrace(script[position + 1]) || script[position + 1] == u'\'')) {
            token.kind = c == u'{' ? RgsToken::Kind::OpenBrace : RgsToken::Kind::CloseBrace;
            ++position;
        } else {
            token.kind = RgsToken::Kind::Word;
            // The first character is no blank, quote or equals sign here, so at least one
            // character is taken and the outer loop advances. Braces do not end a word: Key{ stays
            // one token.
            while (position < script.size() && !IsBlank(script[position]) && script[position] != u'\'' &&
                   script[position] != u'=') {
                token.text += script[position++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

} // namespace platform
