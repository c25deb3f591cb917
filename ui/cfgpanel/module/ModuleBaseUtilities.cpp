// Small services of the base: a file's version, the location of the Scan Minder utility and the
// alignment of two spin boxes set under each other.
#include <QSpinBox>

#include "platform/kernel32/file/files.h"
#include "support/utilities/Folders.h"
#include "support/utilities/SystemInfo.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

std::u16string CNHScannerQTModuleBase::GetFileVersion(const std::u16string& strFilePath) {
    return GetFileVersionString(strFilePath);
}

QString CNHScannerQTModuleBase::GetTavroScanMinderExecutable() {
    std::u16string strFolder;
    if (!GetProgramFilesX86Folder(u"ScanMinder", strFolder)) {
        return QString();
    }
    return QString::fromStdU16String(strFolder + u"ScanMinder.exe");
}

// The path is a Windows path of the prefix, so the platform's file calls answer for it.
bool CNHScannerQTModuleBase::IsTavroScanMinderInstalled() {
    const QString strPath = GetTavroScanMinderExecutable();
    if (strPath.isEmpty()) {
        return false;
    }
    const DWORD dwAttributes = GetFileAttributesW(strPath.toStdU16String().c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void CNHScannerQTModuleBase::PadSpinBoxPrefix(QSpinBox* pFirst, QSpinBox* pSecond) {
    if (pFirst == nullptr || pSecond == nullptr) {
        return;
    }
    const int iFirstDigits = QString::number(pFirst->maximum()).size();
    const int iSecondDigits = QString::number(pSecond->maximum()).size();
    if (iFirstDigits <= iSecondDigits) {
        return;
    }
    const QString strPrefix(2 * (iFirstDigits - iSecondDigits), QLatin1Char(' '));
    if (strPrefix.size() < 20) {
        pSecond->setPrefix(strPrefix);
    }
}
