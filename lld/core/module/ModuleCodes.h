// The codes the module answers itself, without a scanner object: the list of attached scanners,
// the schema namespaces and the schemas.
#pragma once

#include <string>
#include <vector>

#include "lld/device/sense/LLDError.h"
#include "platform/oleaut32/bstr.h"

// The DeviceList text of the paths, in their order.
std::u16string ComposeDeviceList(const std::vector<std::u16string>& paths);
std::u16string ComposeNamespaceList();

// Empties the list, then fills the paths of the attached scanners; true when one was found.
bool EnumerateScanners(std::vector<std::u16string>& paths);

LLDError GetDeviceList(BSTR* pstrOut);
LLDError GetNamespaceList(BSTR* pstrOut);
LLDError GetSchema(BSTR strIn, BSTR* pstrOut);
