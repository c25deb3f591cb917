// LoadXmlResource: a module's XML resource as text, after its byte-order mark, up to its first null.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "lld/settings/model/XmlResources.h"

namespace {

constexpr WCHAR kByteOrderMark = 0xFEFF;
const WCHAR kXmlResourceType[] = u"XML";

} // namespace

bool LoadXmlResource(HINSTANCE hInstance, CComBSTR& bstrXML, UINT uResourceId) {
    if (uResourceId == 0 || uResourceId > 0xFFFF) {
        return false;
    }
    try {
        const HRSRC resource =
            FindResourceW(hInstance, MAKEINTRESOURCE(static_cast<WORD>(uResourceId)), kXmlResourceType);
        if (resource == nullptr) {
            return false;
        }
        const HGLOBAL loaded = LoadResource(hInstance, resource);
        const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
        const DWORD size = SizeofResource(hInstance, resource);
        if (bytes == nullptr || size < sizeof(WCHAR)) {
            return false;
        }
        WCHAR mark = 0;
        std::memcpy(&mark, bytes, sizeof mark);
        if (mark != kByteOrderMark) {
            return false;
        }
        // A zero-filled block one unit longer than the text after the mark, so that a resource
        // without U+0000 still ends in one.
        std::vector<WCHAR> block(size / sizeof(WCHAR) + 1, 0);
        std::memcpy(block.data(), bytes + sizeof(WCHAR), size - sizeof(WCHAR));
        CComBSTR text(block.data());
        if (!text) {
            return false;
        }
        bstrXML = std::move(text);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const CAtlException&) {
        return false;
    }
}
