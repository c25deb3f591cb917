// The laid scanlld.dll loaded by its bare name, and a simulator program serving a scanner into the
// prefix beside it, with the scanner-power event set as the HAL service would keep it. The calls go
// through Control and Read only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/platform/XmlTextPeek.h"
#include "testing/sim/SimulatorProcess.h"
#include "testing/stack/ScanLLDModule.h"

namespace scanlld_module_tests {

struct Outcome {
    int iReturn = -1;
    LONG lCode = -1;
    std::u16string strResult;
    // The text the call put in pstrOut, when it was given one.
    std::u16string strOut;
    bool bHasOut = false;
};

using test_xml_peek::ElementText;
using test_xml_peek::SettingAttribute;
using test_xml_peek::SettingValue;
using test_xml_peek::WithSettingValue;

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a simulator for a new instance with the extra options; its device path.
    std::u16string Serve(const std::vector<std::string>& options = {});
    // The simulator's end: its device unplugged and its power event gone.
    void Unplug();

    Outcome Call(void* pvHandle, DWORD dwCode, const std::u16string* pstrIn = nullptr, bool bWantOut = false,
                 void* pIn = nullptr, SIZE_T stSizeIn = 0, void* pOut = nullptr,
                 SIZE_T* pstSizeOut = nullptr);
    // Opens the path; null (with a failure) when the open does not succeed.
    void* Open(const std::u16string& devicePath, LONG lExpected = 0);
    LONG Lock(void* pvHandle, DWORD dwTimeout = 0);
    LONG Close(void* pvHandle);
    // The text of a code that answers in pstrOut (GetScannerInfoString and the like).
    std::u16string Text(void* pvHandle, DWORD dwCode);
    DWORD Status(void* pvHandle);

    std::unique_ptr<test_scanlld::LoadedModule> module;
    std::unique_ptr<test_simulator::Simulator> simulator;
    std::u16string devicePath;
};

// A session with a served scanner opened and locked; unlocked and closed at the end.
class LockedModuleTest : public ModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The simulator's answer to a control-channel command.
    std::string Ask(const std::string& command);

    void* handle = nullptr;
};

} // namespace scanlld_module_tests
