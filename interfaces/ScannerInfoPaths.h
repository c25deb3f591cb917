// The scanner's information document: what the driver reports of the scanner it drives (its
// identity, versions, power time-outs, counters and fitted options), one element below the root
// each, and what the panel reads and resets of it. The driver writes it, the panel reads it and
// names the counters to reset by its paths, so each element's name is spelled once.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/SettingsDocumentPaths.h"

namespace scanner_info_paths {

// The document element.
inline constexpr char16_t kRootName[] = u"KRNScanner";

// The driver copies the identity, the counters and the options into the hardware settings of the
// settings documents too, by the same names; the firmware's three are the hardware settings' own.
using settings_paths::kCanUpdateFirmware;
using settings_paths::kDefaultFirmwareVersion;
using settings_paths::kFirmwareVersion;

// The identity and the versions, as texts.
inline constexpr char16_t kProductName[] = u"ProductName";
inline constexpr char16_t kVendorName[] = u"VendorName";
inline constexpr char16_t kModelId[] = u"ModelID";
inline constexpr char16_t kVendorId[] = u"VendorID";
inline constexpr char16_t kScannerModel[] = u"ScannerModel";
inline constexpr char16_t kSerialNumber[] = u"SerialNumber";
inline constexpr char16_t kDriverVersion[] = u"DriverVersion";
inline constexpr char16_t kDataSourceVersion[] = u"TWAINDSVersion";
// kFirmwareVersion above; and kDefaultFirmwareVersion, the firmware the driver brings, present
// only when the scanner's may be updated (kCanUpdateFirmware).

// The power time-outs in minutes; the scanner may not report the power-off one.
inline constexpr char16_t kPowerSaveTimeout[] = u"PowerSaveTimeout";
inline constexpr char16_t kPowerOffTimeout[] = u"PowerOffTimeout";

// The counters and their warning thresholds; the panel resets the counts and the driver the
// thresholds too, by these names.
inline constexpr char16_t kClearRollerScanCount[] = u"ClearRollerScanCount"; // since cleaning
inline constexpr char16_t kRollerScanCount[] = u"RollerScanCount";           // since replacement
inline constexpr char16_t kRollerScanWarning[] = u"RollerScanWarning";
inline constexpr char16_t kClearRollerScanWarning[] = u"ClearRollerScanWarning";
inline constexpr char16_t kAdfCount[] = u"ADFCount"; // every page
// A count the panel's hidden button would reset, which the document does not hold and the driver
// refuses.
inline constexpr char16_t kAdfSimplexCount[] = u"ADFSimplexCount";

// The fitted options and the memory, as numbers (1 or 0 for an option).
inline constexpr char16_t kFrontBackground[] = u"FrontBackground";
inline constexpr char16_t kBackBackground[] = u"BackBackground";
inline constexpr char16_t kScannerMemory[] = u"ScannerMemory"; // in megabytes
inline constexpr char16_t kFrontPreImprinter[] = u"FrontPreImprinter";
inline constexpr char16_t kBackPostImprinter[] = u"BackPostImprinter";

// An element of the document by its absolute path: "/KRNScanner/element".
inline std::u16string ElementPath(std::u16string_view element) {
    return u"/" + std::u16string(kRootName) + u"/" + std::u16string(element);
}

} // namespace scanner_info_paths
