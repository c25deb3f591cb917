// CKRNBaseLLD: the base part of every scanner object of the driver core.
#pragma once

#include "platform/win32.h"

class CKRNBaseLLD {
public:
    // Loads the module's XML resource uResourceId (see LoadXmlResource).
    static bool GetXMLfromResources(HINSTANCE hInstance, CComBSTR& bstrXML, UINT uResourceId);
};
