// XPath 1.0 string literals for texts that go into the settings engine's queries.
#pragma once

#include <string>
#include <string_view>

// Appends the text as a literal: in double quotes unless it holds one, else in single quotes;
// false (nothing appended) when it holds both, which XPath 1.0 cannot quote.
bool AppendXPathLiteral(std::u16string_view text, std::u16string& strOut);
