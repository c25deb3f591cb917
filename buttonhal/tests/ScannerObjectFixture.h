// The hardware-interface object made directly (not through the module), with a scripted scan
// wrapper in place of the TWAIN one where a test needs to steer what the data source reports, and
// access to the binding's results.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "buttonhal/QL8872Scanner.h"

namespace buttonhal_tests {

// A wrapper whose statuses a test sets; each Read hands out the next scripted block.
class ScriptedWrap : public CTWAINwrap {
public:
    struct Block {
        uint32_t bytes;
        uint32_t status;
        bool endOfPage;
    };

    uint32_t Open(_PLSCANINFO*, const std::u16string& path) override {
        openedPath = path;
        return openStatus;
    }
    uint32_t Config(_PLSCANINFO*) override { return configStatus; }
    uint32_t Start(_PLSCANINFO*) override { return startStatus; }
    uint32_t Read(_PLSCANINFO*, uint8_t*, uint32_t, uint32_t* pStatus, bool* pbEndOfPage) override {
        ++reads;
        if (blocks.empty()) {
            *pStatus = PLHARDWARE_STATUS_FAIL;
            return 0;
        }
        const Block block = blocks.front();
        blocks.pop_front();
        *pStatus = block.status;
        *pbEndOfPage = block.endOfPage;
        return block.bytes;
    }
    uint32_t Finish(_PLSCANINFO*) override { return finishStatus; }

    std::u16string openedPath;
    uint32_t openStatus = 0;
    uint32_t configStatus = 0;
    uint32_t startStatus = 0;
    uint32_t finishStatus = 0;
    std::deque<Block> blocks;
    int reads = 0;
};

class ScannerObject : public CQL8872_Scanner {
public:
    // Hands the object a scripted wrapper (owned by the object from then on).
    ScriptedWrap& UseScriptedWrap() {
        auto* wrap = new ScriptedWrap;
        delete m_pWrap;
        m_pWrap = wrap;
        return *wrap;
    }
    const std::u16string& DevicePath() const { return m_strDevicePath; }
    const std::u16string& DataSourcePath() const { return m_strDataSourcePath; }
    const std::u16string& InprocClsid() const { return m_strInprocClsid; }
    const std::u16string& ServiceClsid() const { return m_strServiceClsid; }
    std::u16string FriendlyName() {
        BSTR name = nullptr;
        EXPECT_EQ(get_FriendlyName(&name), S_OK);
        std::u16string text = name == nullptr ? std::u16string() : std::u16string(name, SysStringLen(name));
        SysFreeString(name);
        return text;
    }
    // The status word of a ScanCommand (which always answers S_OK).
    uint32_t Command(_PLSCANCOMMAND cmd, _PLSCANINFO* pInfo) {
        _PLSTATUS status = PLHARDWARE_STATUS_SYSTEMSTART;
        EXPECT_EQ(ScanCommand(cmd, pInfo, &status), S_OK);
        return static_cast<uint32_t>(status);
    }
    uint32_t LastError() {
        LONG error = -1;
        BSTR message = nullptr;
        EXPECT_EQ(GetLastError(&error, &message), S_OK);
        EXPECT_EQ(message, nullptr);
        return static_cast<uint32_t>(error);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

} // namespace buttonhal_tests
