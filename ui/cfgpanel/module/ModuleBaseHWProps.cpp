// HWProps.ini in the model's folder: the driver options and hardware switches the panel edits, and
// what the pages that edit it share about their check boxes.
#include <QCheckBox>

#include "platform/kernel32/profile.h"
#include "support/utilities/TextRoutines.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

// Reads and writes go through the Windows profile calls, which take the file's full path each
// time, so no handle or cached copy is kept between calls. The path is joined without a separator,
// so m_strHWPropsFolder must end in one. Integers are written as decimal text through the string
// writer.
std::u16string CNHScannerQTModuleBase::HWPropsFile() const {
    return m_strHWPropsFolder + u"HWProps.ini";
}

std::u16string CNHScannerQTModuleBase::GetHWPropString(const std::u16string& strKey,
                                                       const std::u16string& strDefault,
                                                       const std::u16string& strSection) {
    WCHAR buffer[1024] = {};
    const DWORD dwLength = GetPrivateProfileStringW(strSection.c_str(), strKey.c_str(), strDefault.c_str(),
                                                    buffer, 1024, HWPropsFile().c_str());
    // The profile call supplies the default for a missing key; the zero test extends that to a key
    // present with an empty value, so "Key=" with default "1" also gives "1".
    return dwLength == 0 ? strDefault : std::u16string(buffer, dwLength);
}

int CNHScannerQTModuleBase::GetHWPropInt(const std::u16string& strKey, int iDefault,
                                         const std::u16string& strSection) {
    // The call returns an unsigned value; the cast brings a default of -1 back from 4294967295.
    return static_cast<int>(
        GetPrivateProfileIntW(strSection.c_str(), strKey.c_str(), iDefault, HWPropsFile().c_str()));
}

bool CNHScannerQTModuleBase::SetHWPropString(const std::u16string& strKey, const std::u16string& strValue,
                                             const std::u16string& strSection) {
    return WritePrivateProfileStringW(strSection.c_str(), strKey.c_str(), strValue.c_str(),
                                      HWPropsFile().c_str()) != FALSE;
}

bool CNHScannerQTModuleBase::SetHWPropInt(const std::u16string& strKey, int iValue) {
    std::u16string strValue;
    FormatString(strValue, u"%d", iValue);
    return SetHWPropString(strKey, strValue, u"TWAIN");
}

// The signals stay blocked only while the caller keeps the returned vector; ignoring the result
// unblocks them at once.
std::vector<QSignalBlocker>
CNHScannerQTModuleBase::BlockSwitchSignals(const std::vector<HWPropSwitch>& switches) {
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(switches.size());
    for (const HWPropSwitch& entry : switches) {
        blockers.emplace_back(entry.pBox);
    }
    return blockers;
}
