// CopyTextToHolder.
#include "support/xmlstore/XmlStoreTextHolder.h"

_bstr_t& CopyTextToHolder(_bstr_t& out, const WCHAR* pszText) {
    // Compares pointers, not characters: an equal text at another address is still copied.
    if (pszText != nullptr && out.GetBSTR() == pszText) {
        return out;
    }
    out = _bstr_t(pszText);
    return out;
}
