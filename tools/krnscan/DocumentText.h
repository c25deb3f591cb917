// A settings document's bytes as text, in the encodings the driver's own documents come in:
// UTF-16 (its built-in documents, with a byte-order mark, and the text its Control hands out) and
// UTF-8 (how such a text is saved), told apart by the byte-order mark or else by the first
// character, which in a document is '<' or white space.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace krnscan {

// The text without its byte-order mark; nothing, with the reason ("is not UTF-8 text: ..."), for
// bytes that are not valid in their encoding or a declaration that names another encoding.
std::optional<std::u16string> DecodeDocument(std::string_view bytes, std::string* reason);

} // namespace krnscan
