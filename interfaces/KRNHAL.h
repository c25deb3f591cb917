// The HAL's own type library (KRNHALLib, KRNHAL.tlb) as every deliverable uses it: the dual
// interface IKRNHAL, its event interface, the standard control codes and the HAL's status values.
//
// Callers rely on the positions of the methods after IDispatch; the proxy and stub that carry the
// interface between processes are in interfaces/KRNHALRemote.h.
#pragma once

#include <cstdint>

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/dispatch.h"
#include "platform/oleaut32/variant.h"

inline constexpr GUID LIBID_KRNHALLib = {
    0x627B486B, 0x41C1, 0x49C6, {0xBB, 0x38, 0x1F, 0x64, 0x13, 0x44, 0x8C, 0x7E}};
inline constexpr IID IID_IKRNHAL = {
    0x957CB001, 0x97D1, 0x4A09, {0xBE, 0x71, 0x7F, 0x43, 0xE5, 0x82, 0x44, 0xCA}};
// _IKRNHALEvents: a dispatch interface without events; clients may advise and unadvise.
inline constexpr IID DIID__IKRNHALEvents = {
    0xFBEAF9D1, 0x46B5, 0x4077, {0xB0, 0xFD, 0x9B, 0x37, 0x24, 0x15, 0x59, 0xFA}};

// Dispatch identifiers of the dual interface's methods.
constexpr DISPID DISPID_KRNHAL_LockScanner = 1;
constexpr DISPID DISPID_KRNHAL_UnlockScanner = 2;
constexpr DISPID DISPID_KRNHAL_Control = 3;
constexpr DISPID DISPID_KRNHAL_Read = 4;

struct IKRNHAL : public IDispatch {
    // 7: exclusive use for the client process lPID (not 0); the driver waits up to dwTimeout ms
    // for the device. *lpStatus is set to 0.
    virtual HRESULT STDMETHODCALLTYPE LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) = 0;
    // 8: ends exclusive use; *lpStatus is set to 0.
    virtual HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) = 0;
    // 9: one control code. strXMLOut receives a new text or stays null; pvBufIn and pvBufOut are
    // [in, out]: pvBufOut comes typed and goes back with its value (or a new byte array).
    virtual HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                              VARIANT* pvBufOut) = 0;
    // 10: reads into the named raster buffer up to the session level (1 to 6); strMMMetaData
    // names the metadata buffer or is "None".
    virtual HRESULT STDMETHODCALLTYPE Read(BSTR strMMRasterName, BSTR strMMMetaData,
                                           LONG lSessionBoundary) = 0;
};

template <> struct platform::InterfaceTraits<IKRNHAL> {
    static constexpr const IID& Id() { return IID_IKRNHAL; }
};

// Status values of the HAL. 170 and 12 are positive: they are success codes as far as FAILED()
// goes, and a client that must tell them apart compares for them.
constexpr HRESULT KRNHAL_E_BUSY = 170;
constexpr HRESULT KRNHAL_E_LLD_FAILED = 12;
constexpr HRESULT KRNHAL_E_NOT_LOCKED = static_cast<HRESULT>(0xE0010001);
constexpr HRESULT KRNHAL_E_BAD_SESSION_LEVEL = static_cast<HRESULT>(0xE0010007);

// The "None" that Read takes in place of a metadata buffer's name.
inline constexpr char16_t kKRNHALNoMetaData[] = u"None";

// A standard control code (bit 31 clear): bits 0 to 7 the code, 8 to 23 a value, 24 to 30 flags.
// A negative code is non-standard.
enum KRNHAL_CC : std::uint8_t {
    KRNHAL_CC_GET_SCANNERS = 0,
    KRNHAL_CC_STATUS = 3,
    KRNHAL_CC_INFO = 4,
    KRNHAL_CC_POLL_SENSOR = 5,
    KRNHAL_CC_GET_SUPPORTED = 6,
    KRNHAL_CC_GET_CURRENT = 7,
    KRNHAL_CC_SET_CURRENT = 8,
    KRNHAL_CC_RESET_SETTINGS = 9,
    KRNHAL_CC_RESET_HARDWARE = 10,
    KRNHAL_CC_CANCEL_OPERATION = 11,
    KRNHAL_CC_GET_FIRMWARE_VERSION = 12,
    KRNHAL_CC_WRITE_FIRMWARE = 13,
    KRNHAL_CC_OPEN = 14,
    KRNHAL_CC_CLOSE = 15,
    KRNHAL_CC_ALLOCATE_RBLOCKS = 16,
    KRNHAL_CC_RELEASE_RBLOCKS = 17,
    KRNHAL_CC_CONTROL = 18,
    KRNHAL_CC_RESET_SCANNER_COUNTER = 19,
    KRNHAL_CC_ALLOCATEVBUFF = 20,
    KRNHAL_CC_RELEASEVBUFF = 21,
    KRNHAL_CC_WRITE_DEFAULT_FIRMWARE = 22,
    KRNHAL_CC_START_CALIBRATION = 23,
    KRNHAL_CC_GET_CALIBRATION_STATUS = 24,
    KRNHAL_CC_START_CLEANING = 25,
    KRNHAL_CC_GET_CLEANING_STATUS = 26,
    KRNHAL_CC_LCD_SPLASH = 27,
    KRNHAL_CC_SET_LCD_COLORS = 28,
    KRNHAL_CC_WRITE_TO_LCD = 29,
    KRNHAL_CC_PASS_THROUGH = 30,
    KRNHAL_CC_POLL_BUTTON = 31,
    KRNHAL_CC_POLL_BUTTONS = 32,
    KRNHAL_CC_DISABLE_BUTTON_THREAD = 33,
    KRNHAL_CC_ENABLE_BUTTON_THREAD = 34,
    KRNHAL_CC_SET_PROCESS_ID = 35,
};

// The three fields of a standard control code.
struct KRNHALControlCode {
    std::uint8_t code;
    std::uint16_t value;
    std::uint8_t flags;
};

constexpr bool IsStandardControlCode(LONG lCC) {
    return lCC >= 0;
}

constexpr KRNHALControlCode SplitControlCode(LONG lCC) {
    const auto bits = static_cast<std::uint32_t>(lCC);
    return {static_cast<std::uint8_t>(bits & 0xFFu), static_cast<std::uint16_t>((bits >> 8) & 0xFFFFu),
            static_cast<std::uint8_t>((bits >> 24) & 0x7Fu)};
}
