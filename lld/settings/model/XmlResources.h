// The loader of the module's XML resources: the supported-settings documents, the metadata
// template. The settings store reads them, and so does the driver core on top of it.
#pragma once

#include "platform/win32.h"

// Loads the resource of type "XML" with the numeric id uResourceId from the module hInstance
// (null: the main program). The resource is UTF-16LE text that must begin with a byte-order
// mark; the text after it, up to the first U+0000 or the end of the resource, replaces bstrXML.
// False when the resource is missing, cannot be loaded, lacks the mark or memory runs out;
// bstrXML is then left unchanged.
bool LoadXmlResource(HINSTANCE hInstance, CComBSTR& bstrXML, UINT uResourceId);
