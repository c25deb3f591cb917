// What the driver-options page's fill and Apply share: the stored names of the two fixed preset
// entries and the entries' texts.
#pragma once

#include <QCoreApplication>
#include <QString>

inline constexpr char16_t kDefaultProfile[] = u"_";
inline constexpr char16_t kLastUsedProfile[] = u"@Last@used@";

inline QString DefaultProfileText() {
    return QCoreApplication::translate("CNHScannerQTModuleBase", "Default settings");
}

inline QString LastUsedProfileText() {
    return QCoreApplication::translate("CNHScannerQTModuleBase", "Last used settings");
}
