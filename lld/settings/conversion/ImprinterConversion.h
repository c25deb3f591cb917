// The imprinter conversion: a settings document's imprinter item ("TopBefore", "BottomAfter")
// becomes the record the device's imprinter command carries, with its text expanded from a
// template of name, counter, date and time fields.
#pragma once

#include <string>

#include "lld/device/records/ImprinterRecords.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "platform/winapi/types.h"

// The members are declared in CScannerSettings_Eng (EngineSettings.h):
//   bool ConvertXmlToImprinterSettings(SettingsStore* pStore, const WCHAR* pszItemID,
//                                      BYTE* pbyEnabled, ImprinterRecord* pRecord);
//   bool ExpandImprinterText(int iCounter1, int iCounter2, int iCounter3, int iStep,
//                            const char* pszTemplate, BYTE* pbyText, BYTE* pbyLength);
// The first converts the selected item of that identifier in pStore (the working document): true
// with *pbyEnabled 0 and the record untouched when there is none; false when its text template does
// not fit the record. The second fills the IMPRINTER_TEXT_LENGTH bytes at pbyText.

// The name of the user logged on at the console, else of this process's user, else "USER".
std::u16string GetConsoleUserName();
