/*
 * Fetches XML resources for scanner objects by handing over to LoadXmlResource.
 */
#include "lld/core/BaseLLD.h"

#include "lld/settings/XmlResources.h"

bool CKRNBaseLLD::GetXMLfromResources(HINSTANCE hInstance, CComBSTR& bstrXML, UINT uResourceId) {
    return LoadXmlResource(hInstance, bstrXML, uResourceId);
}
