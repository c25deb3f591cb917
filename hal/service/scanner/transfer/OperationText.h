// The Operation text of one Read: every Result the driver gave during the call, in order, under
// the root Operation, as the client finds it in the metadata buffer.
//
// The text is the Operation document's element text. A Result in the form the XML store writes
// back unchanged (elements without attributes, plain text; the driver's own Results are written
// that way) is kept as its text, so that a call does not copy each Result into the document and
// write the whole document out again at its end. The first Result in any other form puts the
// call's Results into the operation store's document, and from then on they are copied there as
// before: the text is the same either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class MSXML6StoreSTL;

class COperationText {
public:
    // operationStore: the scanner object's Operation document, new with its root for this call.
    explicit COperationText(MSXML6StoreSTL& operationStore) : m_store(operationStore) {}
    COperationText(const COperationText&) = delete;
    COperationText& operator=(const COperationText&) = delete;

    // Appends the Result whose text is text and which result holds, loaded, its root current;
    // false when it cannot be kept.
    bool Append(std::u16string_view text, MSXML6StoreSTL& result);
    // The call's Operation text; false when the document cannot be written.
    bool Text(std::u16string& text);

    // Whether text is one element that the XML store, having loaded it, writes back unchanged
    // within another element: names of ASCII letters, digits, '_', '-' and '.'; no attributes,
    // comments, declarations or references; text of printable ASCII other than '<', '>' and
    // '&', never of blanks alone; no element written with a start and an end tag around nothing.
    static bool WrittenBackUnchanged(std::u16string_view text);

private:
    // The Results kept as text so far go into the document.
    bool MoveIntoDocument();

    MSXML6StoreSTL& m_store;
    // The Results kept as text, one after the other.
    std::u16string m_results;
    bool m_bInDocument = false;
};
