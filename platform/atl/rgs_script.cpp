// Filling a script's %NAME% variables and parsing its tokens into the tree of keys and values.
#include "platform/atl/rgs_script.h"

#include "platform/advapi32/registry/registry.h"
#include "platform/atl/rgs_tokens.h"
#include "platform/ole32/com_errors.h"
#include "platform/text/text_helpers.h"

namespace platform {
namespace {

// Turns script text into root blocks by splitting it into tokens and reading them with a recursive
// descent parser. The parser looks at the next token, moves forward over it when it fits and never
// steps back, so a false from any method ends the whole parse. Variables are filled in token by
// token while names and data are read, after the text has been split, so a replacement's text
// cannot add braces or keywords to the script. The caller receives either the complete tree or an
// empty list.
constexpr int kDeepestNesting = 32;

// Fills %NAME% from the variables; %% is one percent sign. False for an undefined variable or a
// percent sign that opens no variable.
bool FillVariables(std::u16string_view text, const RgsVariables& variables, std::u16string& filled) {
    filled.clear();
    std::size_t position = 0;
    // Each round copies the text before a percent sign, then handles the pair it opens. With X set
    // to 7, "a%%b%X%" gives "a", then "%", then "b", then "7": "a%b7".
    while (position < text.size()) {
        const std::size_t percent = text.find(u'%', position);
        if (percent == std::u16string_view::npos) {
            filled += text.substr(position);
            break;
        }
        filled += text.substr(position, percent - position);
        const std::size_t closing = text.find(u'%', percent + 1);
        // A lone percent sign, as in "50%", is refused; the script has to write "50%%".
        if (closing == std::u16string_view::npos) {
            return false;
        }
        if (closing == percent + 1) {
            filled += u'%';
        } else {
            std::u16string value;
            if (!variables.Find(text.substr(percent + 1, closing - percent - 1), value)) {
                return false;
            }
            // The value is appended without being scanned again, so percent signs inside it are
            // kept as they are.
            filled += value;
        }
        position = closing + 1;
    }
    return true;
}

class Parser {
public:
    Parser(const std::vector<RgsToken>& tokens, const RgsVariables& variables)
        : m_tokens(tokens), m_variables(variables) {}

    bool Script(std::vector<RgsRootBlock>& blocks) {
        while (!AtEnd()) {
            RgsRootBlock block;
            // The order of the tests is the grammar: a root name, an opening brace, then items up
            // to the matching closing brace. The outermost body counts as depth 1.
            if (!Root(block.root) || !Take(RgsToken::Kind::OpenBrace) || !Body(block.items, 1)) {
                return false;
            }
            blocks.push_back(std::move(block));
        }
        return true;
    }

private:
    bool AtEnd() const { return m_next >= m_tokens.size(); }
    const RgsToken* Peek() const { return AtEnd() ? nullptr : &m_tokens[m_next]; }

    bool Take(RgsToken::Kind kind) {
        if (AtEnd() || m_tokens[m_next].kind != kind) {
            return false;
        }
        ++m_next;
        return true;
    }

    // An unquoted word equal to the keyword, in any letter case.
    bool TakeKeyword(std::u16string_view keyword) {
        const RgsToken* token = Peek();
        // A quoted token is not taken as a keyword, whatever its text.
        if (token == nullptr || token->kind != RgsToken::Kind::Word || !EqualsNoCase(token->text, keyword)) {
            return false;
        }
        ++m_next;
        return true;
    }

    bool Root(RgsRoot& root) {
        const RgsToken* token = Peek();
        if (token == nullptr || token->kind != RgsToken::Kind::Word) {
            return false;
        }
        const std::u16string& name = token->text;
        if (EqualsNoCase(name, u"HKCR") || EqualsNoCase(name, u"HKEY_CLASSES_ROOT")) {
            root = RgsRoot::ClassesRoot;
        } else if (EqualsNoCase(name, u"HKLM") || EqualsNoCase(name, u"HKEY_LOCAL_MACHINE")) {
            root = RgsRoot::LocalMachine;
        } else if (EqualsNoCase(name, u"HKCU") || EqualsNoCase(name, u"HKEY_CURRENT_USER")) {
            root = RgsRoot::CurrentUser;
        } else {
            return false;
        }
        ++m_next;
        return true;
    }

    // Items up to and including the closing brace.
    bool Body(std::vector<RgsItem>& items, int depth) {
        // Each nested brace adds one, so 32 levels are accepted and the 33rd fails the script.
        // This limits the recursion here and also in the functions that later walk the tree.
        if (depth > kDeepestNesting) {
            return false;
        }
        // Testing for the closing brace first makes an empty body valid; running out of tokens
        // before it is an error.
        while (!Take(RgsToken::Kind::CloseBrace)) {
            if (AtEnd()) {
                return false;
            }
            RgsItem item;
            if (!Item(item, depth)) {
                return false;
            }
            items.push_back(std::move(item));
        }
        return true;
    }

    bool Item(RgsItem& item, int depth) {
        if (TakeKeyword(u"val")) {
            item.isValue = true;
            // Unlike a key's, a value's name may be empty or contain backslashes, hence the false.
            return Name(item.name, false) && Take(RgsToken::Kind::Equals) && Value(item);
        }
        if (TakeKeyword(u"Delete")) {
            // Deleting keys at registration is not offered.
            return false;
        }
        // Only one rule is taken per key; a second rule word after it is no longer treated as a
        // keyword.
        if (TakeKeyword(u"ForceRemove")) {
            item.rule = RgsKeyRule::ForceRemove;
        } else if (TakeKeyword(u"NoRemove")) {
            item.rule = RgsKeyRule::NoRemove;
        }
        if (!Name(item.name, true)) {
            return false;
        }
        // Both the default value and the braces are optional, but the value must come first. A key
        // with neither is still an item, and registration creates it empty.
        if (Take(RgsToken::Kind::Equals) && !Value(item)) {
            return false;
        }
        if (Take(RgsToken::Kind::OpenBrace)) {
            return Body(item.children, depth + 1);
        }
        return true;
    }

    bool Name(std::u16string& name, bool isKey) {
        const RgsToken* token = Peek();
        if (token == nullptr || !token->IsName()) {
            return false;
        }
        ++m_next;
        // The checks below see the filled name, so a key whose variable brings in a backslash or
        // an empty text is refused as well.
        if (!FillVariables(token->text, m_variables, name)) {
            return false;
        }
        // A key is one level: a path would leave its parents behind at unregistration.
        return !isKey || (!name.empty() && name.find(u'\\') == std::u16string::npos);
    }

    // Reads a type word and then its data: "s" for a string, "d" for a 32-bit number. The data is
    // filled before it is converted, so a number may come from a variable. Any other type fails
    // the script.
    bool Value(RgsItem& item) {
        const RgsToken* type = Peek();
        if (type == nullptr || type->kind != RgsToken::Kind::Word) {
            return false;
        }
        ++m_next;
        const RgsToken* data = Peek();
        if (data == nullptr || !data->IsName()) {
            return false;
        }
        ++m_next;
        std::u16string text;
        if (!FillVariables(data->text, m_variables, text)) {
            return false;
        }
        // For a key, this flag is what makes registration write the default value.
        item.hasValue = true;
        if (EqualsNoCase(type->text, u"s")) {
            item.value.type = REG_SZ;
            item.value.text = std::move(text);
            return true;
        }
        if (EqualsNoCase(type->text, u"d")) {
            item.value.type = REG_DWORD;
            const std::optional<DWORD> number = ParseNumber32(text);
            // Text that does not parse as a number fails the script instead of storing a zero.
            if (number) {
                item.value.number = *number;
            }
            return number.has_value();
        }
        return false;
    }

    // Tokens and variables are held by reference, so both must outlive the parser.
    const std::vector<RgsToken>& m_tokens;
    const RgsVariables& m_variables;
    std::size_t m_next = 0;
};

} // namespace

HRESULT ParseRgsScript(std::u16string_view script, const RgsVariables& variables,
                       std::vector<RgsRootBlock>& blocks) {
    blocks.clear();
    std::vector<RgsToken> tokens;
    if (!SplitRgsTokens(script, tokens)) {
        return DISP_E_EXCEPTION;
    }
    Parser parser(tokens, variables);
    if (!parser.Script(blocks)) {
        // Blocks completed before the error are dropped, so that a caller cannot apply half a
        // script.
        blocks.clear();
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

} // namespace platform
