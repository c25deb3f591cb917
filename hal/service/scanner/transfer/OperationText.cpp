// The Operation text of a Read, kept as text while its Results allow it.
#include "hal/service/scanner/transfer/OperationText.h"

#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

constexpr std::u16string_view kOpen = u"<Operation>";
constexpr std::u16string_view kClose = u"</Operation>";
// The text of a call that kept no Result.
constexpr std::u16string_view kEmpty = u"<Operation/>";

// A colon is not accepted, so a Result with prefixed names goes into the document.
bool IsNameCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'.';
}

bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// Tabs and line breaks lie below 0x20 and are refused as well.
bool IsPlainText(char16_t c) {
    return c >= 0x20 && c <= 0x7E && c != u'<' && c != u'>' && c != u'&';
}

// The name that starts at text[*at], *at moved past it; empty when none starts there.
std::u16string_view NameAt(std::u16string_view text, std::size_t* at) {
    const std::size_t start = *at;
    if (start >= text.size() || !IsNameStart(text[start])) {
        return {};
    }
    std::size_t end = start + 1;
    while (end < text.size() && IsNameCharacter(text[end])) {
        ++end;
    }
    *at = end;
    return text.substr(start, end - start);
}

} // namespace

// Walks the text once, counting open elements. <A><B>1</B><C/></A> passes; <A></A> does not,
// because its end tag directly follows its start tag. End tag names are not compared, as loading
// has already done that.
bool COperationText::WrittenBackUnchanged(std::u16string_view text) {
    // The loaded text was well formed: only its form is looked at here, tag by tag.
    std::size_t at = 0;
    std::size_t depth = 0;
    bool bJustOpened = false;
    while (at < text.size()) {
        if (text[at] != u'<') {
            // Text before the root, even one blank, is refused.
            if (depth == 0) {
                return false;
            }
            bool bBlanksOnly = true;
            while (at < text.size() && text[at] != u'<') {
                if (!IsPlainText(text[at])) {
                    return false;
                }
                bBlanksOnly = bBlanksOnly && text[at] == u' ';
                ++at;
            }
            if (bBlanksOnly) {
                return false;
            }
            bJustOpened = false;
            continue;
        }
        ++at;
        const bool bEnd = at < text.size() && text[at] == u'/';
        if (bEnd) {
            ++at;
        }
        // The bounds test also covers the reads of text[at] below; a declaration or comment fails
        // here, having no name after '<'.
        if (NameAt(text, &at).empty() || at >= text.size()) {
            return false;
        }
        if (bEnd) {
            if (text[at] != u'>' || depth == 0 || bJustOpened) {
                return false;
            }
            --depth;
            ++at;
        } else if (text[at] == u'/') {
            if (at + 1 >= text.size() || text[at + 1] != u'>') {
                return false;
            }
            at += 2;
        } else if (text[at] == u'>') {
            ++depth;
            ++at;
        } else {
            // Anything else after the name, such as the blank before an attribute, ends here.
            return false;
        }
        // at stands just past '>', so at - 2 is the character before it: a '/' there means the
        // element closed itself.
        bJustOpened = !bEnd && text[at - 2] != u'/';
        // The root has closed, so this must be the end of the text; a second element or a trailing
        // line break is refused.
        if (depth == 0) {
            return at == text.size();
        }
    }
    return false;
}

// Once the document is in use, plain Results go there too, since keeping them as text would lose
// their order.
bool COperationText::Append(std::u16string_view text, MSXML6StoreSTL& result) {
    if (!m_bInDocument && WrittenBackUnchanged(text)) {
        m_results.append(text);
        return true;
    }
    // The copy is made from the Result's root, where the store stays for the descriptor's reads:
    // copying moves only the Operation's store, to the copy.
    return MoveIntoDocument() && m_store.GoRoot() && m_store.AppendCopy(&result);
}

bool COperationText::MoveIntoDocument() {
    if (m_bInDocument) {
        return true;
    }
    m_bInDocument = true;
    // Nothing to carry over: the store already has its root.
    if (m_results.empty()) {
        return true;
    }
    std::u16string document;
    document.reserve(kOpen.size() + m_results.size() + kClose.size());
    // Loaded before the new Result is copied in, so the earlier ones stay ahead of it.
    document.append(kOpen).append(m_results).append(kClose);
    m_results.clear();
    return m_store.LoadXML(document.c_str());
}

// Leaves the kept Results untouched, so the text can be asked for again.
bool COperationText::Text(std::u16string& text) {
    if (m_bInDocument) {
        return m_store.GetDocumentXML(text);
    }
    if (m_results.empty()) {
        text.assign(kEmpty);
        return true;
    }
    text.clear();
    text.reserve(kOpen.size() + m_results.size() + kClose.size());
    text.append(kOpen).append(m_results).append(kClose);
    return true;
}
