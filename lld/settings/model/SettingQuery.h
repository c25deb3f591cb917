// Queries for settings. A stream request option is copied from the client whole and unvalidated
// (it only travels with the stream), so whatever it carries must never answer a query for a
// setting: every query that reads settings for the device ends with this filter.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"

// The query with its last step restricted to nodes outside every stream request option.
inline std::u16string OutsideStreamRequestOptions(std::u16string_view query) {
    std::u16string strQuery(query);
    strQuery.append(u"[not(ancestor::").append(settings_paths::kStreamRequestOption).append(u")]");
    return strQuery;
}
