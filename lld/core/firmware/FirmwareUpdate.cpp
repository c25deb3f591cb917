// The firmware update: an image from the caller's buffer (WriteFirmware) or the one the module
// carries (WriteDefaultFirmware), both sent by DownloadFirmware in 8192-byte chunks.
#include <algorithm>
#include <cstdint>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/firmware/FirmwareImage.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/core/scanner/EngineLLD.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace {

constexpr SIZE_T kFirmwareChunkSize = 8192;
// A Size of this or less cannot be an image.
constexpr int kSmallestImageSize = 32;

unsigned PointerBits(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pValue));
}

} // namespace

LLDError CKRNEngineLLD::FailedCommandError() {
    return CommandFailure(m_EngineScanner);
}

LLDError CKRNEngineLLD::DownloadFirmware(const BYTE* pbyImage, SIZE_T stSize) {
    LLDError lResult = CheckFirmwareImage(pbyImage, stSize);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    SetDeviceTimeout(m_dwDownloadTimeout);
    InquiryData inquiry{};
    SupportInfo support{};
    m_EngineScanner.TestUnitReady();

    // The device is told nothing of the image until it has answered every preparation command.
    const bool bPrepared = m_EngineScanner.Inquiry(&inquiry) && m_EngineScanner.ReadSupportInfo(&support) &&
                           m_EngineScanner.TestUnitReady() && m_EngineScanner.TestUnitReady() &&
                           m_EngineScanner.SetWindow(nullptr);
    if (!bPrepared) {
        lResult = FailedCommandError();
        KRN_LOG_ERROR(*this, u"DownloadFirmware failed because the scanner refused the preparation with %d",
                      lResult);
    }
    for (SIZE_T stOffset = 0; lResult == LLD_SUCCESS && stOffset < stSize; stOffset += kFirmwareChunkSize) {
        const SIZE_T stLength = std::min(kFirmwareChunkSize, stSize - stOffset);
        if (!m_EngineScanner.SendFirmware(pbyImage + stOffset, static_cast<WORD>(stLength),
                                          static_cast<DWORD>(stOffset))) {
            lResult = FailedCommandError();
            KRN_LOG_ERROR(*this, u"DownloadFirmware failed because SendFirmware(0x%X) failed with %d",
                          static_cast<unsigned>(stOffset), lResult);
        }
    }
    if (lResult == LLD_SUCCESS) {
        // The device answers the end with a reset of its own; what it says is of no further use.
        m_EngineScanner.SendFirmware(nullptr, 0, 0);
    }
    SetDeviceTimeout(m_dwDeviceTimeout);
    return lResult;
}

LLDError CKRNEngineLLD::WriteFirmware(void* pIn, SIZE_T stSizeIn, BSTR strIn) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"WriteFirmware", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pIn = 0x%X, stSizeIn = %d, strFirmware = %s", PointerBits(pIn),
                      static_cast<int>(stSizeIn), strIn);
    auto fail = [&](const WCHAR* pszLine) {
        LogError(pszLine);
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    };
    if (m_ulStatus != ScannerState::Locked) {
        KRN_LOG_ERROR(*this, u"WriteFirmware failed because m_ulStatus is %d", static_cast<int>(m_ulStatus));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    MSXML6StoreBSTR store;
    if (!store.LoadXML(strIn)) {
        return fail(u"WriteFirmware failed because ParseXML failed");
    }
    if (!store.SelectNode(u"/Firmware/Master")) {
        return fail(u"WriteFirmware failed because SetContext(/Firmware/Master)");
    }
    const int iSize = store.GetAttributeInt(u"Size", -1);
    if (iSize <= kSmallestImageSize) {
        return fail(u"WriteFirmware failed because GetAttribute(Master/Size)");
    }
    const int iOffset = store.GetAttributeInt(u"Offset", -1);
    if (iOffset < 0) {
        return fail(u"WriteFirmware failed because GetAttribute(Master/Offset)");
    }
    // The image must lie inside the bytes the caller gave; both values are below 2^31, so their
    // sum cannot wrap in 64 bits.
    const std::uint64_t ullEnd = static_cast<std::uint64_t>(iOffset) + static_cast<std::uint64_t>(iSize);
    if (pIn == nullptr || ullEnd > static_cast<std::uint64_t>(stSizeIn)) {
        return fail(u"WriteFirmware failed because the image does not lie inside pIn");
    }
    const BYTE* pbyImage = static_cast<const BYTE*>(pIn) + iOffset;
    if (!ValidateFirmwareImage(pbyImage, static_cast<SIZE_T>(iSize))) {
        lResult = LLD_INVALID_XML_VALUE;
        return lResult;
    }
    lResult = DownloadFirmware(pbyImage, static_cast<SIZE_T>(iSize));
    return lResult;
}

LLDError CKRNEngineLLD::WriteDefaultFirmware() {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"WriteDefaultFirmware", TraceDetail::WithData, ReturnsInt(&lResult));
    if (m_Settings.m_byCanUpdateFirmware == 0) {
        lResult = LLD_NOT_IMPLEMENTED;
        return lResult;
    }
    if (m_Settings.GetDefaultFirmwareVersion() == m_strFirmwareVersion) {
        return lResult;
    }
    const std::optional<FirmwareImage> image = FindFirmwareImage(module_resources::GetFirmwareId());
    if (!image) {
        return lResult;
    }
    // As the information codes do: an open scanner is locked for the download, so that it never
    // runs between the commands of another holder's job.
    bool bOwnLock = false;
    if (m_ulStatus == ScannerState::Open) {
        DWORD dwNoWait = 0;
        lResult = LockScanner(&dwNoWait, sizeof(dwNoWait));
        if (lResult != LLD_SUCCESS) {
            return lResult;
        }
        bOwnLock = true;
    }
    lResult = DownloadFirmware(image->pbyData, image->stSize);
    if (bOwnLock) {
        UnlockScanner();
    }
    return lResult;
}

LLDError CKRNEngineLLD::CheckFirmwareImage(const BYTE*, SIZE_T) {
    return LLD_NOT_IMPLEMENTED;
}
bool CKRNEngineLLD::ValidateFirmwareImage(const BYTE*, SIZE_T) {
    return true;
}
bool CKRNEngineLLD::CanUpdateFirmware() {
    return false;
}
std::u16string CKRNEngineLLD::GetDefaultFirmwareVersion() {
    return {};
}
UINT CKRNEngineLLD::GetFirmwareResourceID() {
    return module_resources::GetFirmwareId();
}
