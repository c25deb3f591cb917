// What ApplyNvData takes out of (or marks in) the supported settings for the attached device and
// the hardware image-processing switches. Each rule starts from the document root and leaves the
// store anywhere.
#pragma once

#include "lld/device/records/QueryRecords.h"
#include "lld/settings/model/EngineSettings.h"

// The imprinter items the device has no imprinter for lose their container; the one it has is
// marked current. False when a container could not be removed.
bool ApplyImprinterRules(SettingsStore& store, const SupportInfo& info);

// Counter-start values and the fourth patch code, which an imprinter device offers only with the
// font capability.
void RemoveCounterStartItems(SettingsStore& store, const SupportInfo& info);

// The Background attribute of every image source: the fill of the device's background colour.
// abyFill: front white, front black, back white, back black.
void SetBackgroundFills(SettingsStore& store, const SupportInfo& info, const BYTE abyFill[4]);

// With the sRGB capability, the length limits the document leaves open (0) take the device's
// maximum length.
void ApplyMaximumLength(SettingsStore& store, const SupportInfo& info, WORD wMaxLength);

// The settings of every image-processing function whose switch is off.
void ApplyHardwareSwitches(CKRNScannerSettingsBase& engine, SettingsStore& store,
                           const BYTE abySwitches[HWSwitchCount]);
