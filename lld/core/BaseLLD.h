// CKRNBaseLLD: the base part of every scanner object of the driver core. The class grows with the
// driver core (members, device semaphore, scanner life cycle); for now it holds the loader of the
// module's XML resources, which the settings store and the exported interface use as well.
#pragma once

#include "platform/win32.h"

class CKRNBaseLLD {
public:
    // Loads the resource of type "XML" with the numeric id uResourceId from the module hInstance
    // (null: the main program). The resource is UTF-16LE text that must begin with a byte-order
    // mark; the text after it, up to the first U+0000 or the end of the resource, replaces
    // bstrXML. False when the resource is missing, cannot be loaded, lacks the mark or memory runs
    // out; bstrXML is then left unchanged.
    static bool GetXMLfromResources(HINSTANCE hInstance, CComBSTR& bstrXML, UINT uResourceId);
};
