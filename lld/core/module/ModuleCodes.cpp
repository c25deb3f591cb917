// The device list, the namespace list and the schemas, answered without a scanner object.
#include "lld/core/module/ModuleCodes.h"

#include <string_view>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/BaseLLD.h"
#include "lld/device/access/ProductTable.h"
#include "lld/device/access/ScannerEnum.h"
#include "platform/text/format.h"
#include "support/utilities/ProcessSetup.h"

namespace {

// ComposeNamespaceList and GetSchema both build names from this base, so each listed namespace is
// one that GetSchema recognizes.
constexpr char16_t kSchemaBase[] = u"http://www.morvaleen.com/xmlschemas/1.0/";

struct SchemaResource {
    const char16_t* pszName;
    UINT uResourceId;
};

// In the order of the namespace list.
constexpr SchemaResource kSchemas[] = {
    {u"Scanner", 126},
    {u"KRNTypes", 121},
    {u"Transform", 123},
    {u"Document", 125},
};

// The caller owns the new string and frees it with SysFreeString. pstrOut must not be null here.
LLDError Answer(const std::u16string& strText, BSTR* pstrOut) {
    *pstrOut = SysAllocStringLen(strText.data(), static_cast<UINT>(strText.size()));
    return *pstrOut != nullptr ? LLD_SUCCESS : LLD_OUT_OF_MEMORY;
}

} // namespace

// IDs count from 0 in list order, and no paths give just the empty outer element. CDATA lets a
// path contain characters such as & without escaping.
std::u16string ComposeDeviceList(const std::vector<std::u16string>& paths) {
    std::u16string strText = u"<DeviceList ScannerModel=\"QL8872\">\r\n";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        strText += platform::FormatWide(u"\t<DeviceID ID=\"%d\"><![CDATA[%s]]></DeviceID>\r\n",
                                        static_cast<int>(i), paths[i].c_str());
    }
    return strText + u"</DeviceList>";
}

std::u16string ComposeNamespaceList() {
    std::u16string strText = u"<NamespaceList>";
    for (std::size_t i = 0; i < std::size(kSchemas); ++i) {
        strText += u"         <Namespace>";
        strText += kSchemaBase;
        strText += kSchemas[i].pszName;
        strText += u"</Namespace>";
    }
    // Seven blanks before the end tag where nine stand between the elements.
    return strText + u"       </NamespaceList>";
}

// The paths are copied whatever FindScanners returned, so the list reflects the enumerator even
// when the result is false.
bool EnumerateScanners(std::vector<std::u16string>& paths) {
    paths.clear();
    CScannerEnum scanners;
    scanners.SetVendorId(engine_commands::kCompatibleVendorId);
    scanners.SetProductId(engine_commands::kModelProductId);
    const bool bFound = scanners.FindScanners();
    paths = scanners.GetFoundPaths();
    return bFound;
}

LLDError GetDeviceList(BSTR* pstrOut) {
    std::vector<std::u16string> paths;
    // The result is not needed: no attached scanner is a success with an empty list.
    EnumerateScanners(paths);
    return Answer(ComposeDeviceList(paths), pstrOut);
}

LLDError GetNamespaceList(BSTR* pstrOut) {
    return Answer(ComposeNamespaceList(), pstrOut);
}

// A null strIn has length 0, matches no schema and ends in LLD_INVALID_PARAMETER.
LLDError GetSchema(BSTR strIn, BSTR* pstrOut) {
    const std::u16string_view strNamespace(strIn, SysStringLen(strIn));
    for (const SchemaResource& schema : kSchemas) {
        // The whole name must match, case included: the base followed by "Document" selects
        // resource 125, while "Document" alone is refused.
        if (strNamespace != std::u16string(kSchemaBase) + schema.pszName) {
            continue;
        }
        CComBSTR bstrSchema;
        // pstrOut is looked at only after a match, so an unknown namespace gives
        // LLD_INVALID_PARAMETER even when pstrOut is null.
        if (pstrOut == nullptr ||
            !CKRNBaseLLD::GetXMLfromResources(GetModuleInstance(), bstrSchema, schema.uResourceId)) {
            return LLD_DRIVER_FAILURE;
        }
        *pstrOut = bstrSchema.Detach();
        // Detach has passed the string to the caller, so the destructor of bstrSchema no longer
        // frees it.
        return LLD_SUCCESS;
    }
    return LLD_INVALID_PARAMETER;
}
