// The whole driver as the HAL service drives it: the module by name, Control and Read only, the
// scanner in the simulator's process, a second client in a process of its own.
#include <gtest/gtest.h>

#include "ModuleSession.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "testing/stack/DriverKeySeed.h"

namespace scanlld_module_tests {
namespace {

// The last six tokens are the command block of a SCSI TEST UNIT READY, which is six zero bytes.
constexpr char16_t kTestUnitReady[] = u"0x00000000 0x00000006 0x00000000 0x00 0x00 0x00 0x00 0x00 0x00 ";

std::string Narrow(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

using ScanLLDModuleTest = ModuleTest;

// The marker check needs only a non-zero result: GetEnvironmentVariableW returns 0 for a variable
// that does not exist, and a positive length even when the value is too long for the 16
// characters.
TEST_F(ScanLLDModuleTest, LoadingPutsTheCommonFilesFolderInFrontOfPathOnce) {
    WCHAR marker[16] = {};
    EXPECT_GT(GetEnvironmentVariableW(u"Morvaleen2010", marker, 16), 0u);
    WCHAR path[8192] = {};
    GetEnvironmentVariableW(u"Path", path, 8192);
    const std::u16string folder = test_scanlld::CommonFilesFolder();
    // rfind with position 0 can match only at index 0, so this is a starts-with test: a folder
    // found further along Path gives npos and fails.
    EXPECT_EQ(std::u16string(path).rfind(folder, 0), 0u) << Narrow(path);
}

// One client's life in order: list, open, settings, a Read before the lock, lock, pass-through,
// unplug, unlock, close, then calls on dead handles. The steps build on each other: the early Read
// gets its error only while nothing is locked, and the last calls need the handle already closed.
TEST_F(ScanLLDModuleTest, AClientSessionThroughControlAndRead) {
    const std::u16string path = Serve({"--serial", "SIM-SERIAL-7", "--revision", "2.00", "--installer",
                                       KRN_INSTALLER, "--driver-key", "0003"});
    ASSERT_FALSE(path.empty());

    // The installer stand-in wrote the driver key for the device.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0003").c_str(), 0, KEY_READ, &key),
        ERROR_SUCCESS);
    WCHAR symbolic[512] = {};
    // The registry call counts bytes, not characters: 512 two-byte characters make 1024. The
    // buffer starts zeroed, so a shorter value stored without a terminator still ends properly
    // when it is turned into a string below.
    DWORD bytes = sizeof(symbolic);
    EXPECT_EQ(
        RegQueryValueExW(key, u"SymbolicName", nullptr, nullptr, reinterpret_cast<BYTE*>(symbolic), &bytes),
        ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(symbolic), path);
    RegCloseKey(key);

    const Outcome list = Call(nullptr, LLD_CC_GET_DEVICE_LIST, nullptr, true);
    EXPECT_EQ(list.iReturn, 1);
    EXPECT_EQ(list.strOut, u"<DeviceList ScannerModel=\"QL8872\">\r\n\t<DeviceID ID=\"0\"><![CDATA[" + path +
                               u"]]></DeviceID>\r\n</DeviceList>");

    void* handle = Open(path);
    ASSERT_NE(handle, nullptr);
    const std::u16string info = Text(handle, LLD_CC_GET_SCANNER_INFO_STRING);
    EXPECT_EQ(ElementText(info, u"SerialNumber"), u"SIM-SERIAL-7");
    EXPECT_EQ(ElementText(info, u"FirmwareVersion"), u"2.00");
    EXPECT_EQ(ElementText(info, u"DriverVersion"), u"1, 0, 0, 1");
    EXPECT_EQ(ElementText(info, u"ProductName"), u"Tavro Quillmar 8872");

    const std::u16string supported = Text(handle, LLD_CC_GET_SCANNER_SUPPORTED_STRING);
    EXPECT_EQ(supported.rfind(u"<Scanner", 0), 0u);
    EXPECT_EQ(ElementText(supported, u"SerialNumber"), u"SIM-SERIAL-7");
    const std::u16string current = Text(handle, LLD_CC_GET_SCANNER_CURRENT_STRING);
    ASSERT_FALSE(current.empty());
    // Both edited texts start from the same snapshot, so they differ only in SleepTimeout: 20 is
    // taken as it is with code 0, while 90 is accepted but changed.
    const std::u16string sleep20 = WithSettingValue(current, u"SleepTimeout", u"20");
    EXPECT_EQ(Call(handle, LLD_CC_SET_SCANNER_CURRENT_STRING, &sleep20).lCode, 0);
    EXPECT_EQ(SettingValue(Text(handle, LLD_CC_GET_SCANNER_CURRENT_STRING), u"SleepTimeout"), u"20");
    const std::u16string sleep90 = WithSettingValue(current, u"SleepTimeout", u"90");
    const Outcome adjusted = Call(handle, LLD_CC_SET_SCANNER_CURRENT_STRING, &sleep90);
    EXPECT_EQ(adjusted.lCode, 0x800C);
    // An adjusted setting returns 0 from Control just as a refusal does, so a caller has to read
    // the code to tell 0x800C from a real error.
    EXPECT_EQ(adjusted.iReturn, 0);
    EXPECT_EQ(ElementText(adjusted.strResult, u"Description"),
              u"The LLD accepted the settings but at least one value was adjusted to an allowed value.");
    // The Unclosed element has no end tag, so the text is not well-formed XML and gets 0x8004
    // rather than an adjustment.
    const std::u16string broken = u"<Scanner><Unclosed></Scanner>";
    EXPECT_EQ(Call(handle, LLD_CC_SET_SCANNER_CURRENT_STRING, &broken).lCode, 0x8004);

    // Read before a lock: the Result comes back in place of the metadata.
    BYTE buffer[64] = {};
    SIZE_T stSize = sizeof(buffer);
    BSTR meta = nullptr;
    DWORD dwBoundary = 0;
    EXPECT_EQ(module->Read(handle, buffer, &stSize, &meta, &dwBoundary), 0);
    ASSERT_NE(meta, nullptr);
    // The Result text writes codes in decimal: 32775 is 0x8007.
    EXPECT_EQ(std::u16string(meta), u"<Result><ErrorCode>32775</ErrorCode><Description>Wrong command sequence"
                                    u"</Description></Result>");
    SysFreeString(meta);

    ASSERT_EQ(Lock(handle), 0);
    const std::u16string command = kTestUnitReady;
    const Outcome tur = Call(handle, LLD_CC_PASS_THROUGH, &command, true);
    EXPECT_EQ(tur.lCode, 0);
    EXPECT_EQ(tur.strOut, u"0x00000000");
    // Status is 2 while this handle holds the lock, and falls to 0 once the device is unplugged
    // below.
    EXPECT_EQ(Status(handle), 2u);

    // Unplugged: the device does not answer and the power event is gone.
    Unplug();
    EXPECT_EQ(Status(handle), 0u);
    // Unlock and close must still succeed with the device gone, so that a client can let go of its
    // handle after an unplug.
    EXPECT_EQ(Call(handle, LLD_CC_UNLOCK_SCANNER).lCode, 0);
    EXPECT_EQ(Close(handle), 0);
    // The closed handle, and one never given out.
    EXPECT_EQ(Close(handle), 0x8003);
    const Outcome madeUp =
        Call(reinterpret_cast<void*>(0x5A5A5A5A), LLD_CC_GET_SCANNER_INFO_STRING, nullptr, true);
    EXPECT_EQ(madeUp.lCode, 0x8003);
    EXPECT_EQ(ElementText(madeUp.strResult, u"Description"),
              u"An invalid device handle has been passed to the LLD.");
    // The earlier string is already freed, so the pointer is cleared before it is passed again;
    // the handle in this Read is the closed one, and 32771 is 0x8003 in decimal.
    meta = nullptr;
    EXPECT_EQ(module->Read(handle, buffer, &stSize, &meta, &dwBoundary), 0);
    EXPECT_NE(std::u16string(meta).find(u"<ErrorCode>32771</ErrorCode>"), std::u16string::npos);
    SysFreeString(meta);
    Open(path, 0x8000);
}

// Having no scanner is not an error: the call returns 1 and the list element is there with no
// DeviceID in it. The reset call then shows a refused function: it returns 0 with 32778, which is
// 0x800A.
TEST_F(ScanLLDModuleTest, NoScannerAttachedIsAnEmptyList) {
    const Outcome list = Call(nullptr, LLD_CC_GET_DEVICE_LIST, nullptr, true);
    EXPECT_EQ(list.iReturn, 1);
    EXPECT_EQ(list.strOut, u"<DeviceList ScannerModel=\"QL8872\">\r\n</DeviceList>");
    EXPECT_EQ(ElementText(list.strResult, u"Description"), u"Unknown Error Code");
    const Outcome reset = Call(nullptr, LLD_CC_RESET_HARDWARE);
    EXPECT_EQ(reset.strResult,
              u"<Result><ErrorCode>32778</ErrorCode><Description>The requested function is not "
              u"implemented in the LLD.</Description></Result>");
    EXPECT_EQ(reset.iReturn, 0);
}

TEST_F(ScanLLDModuleTest, TheDataSourceVersionComesFromTheDriverKey) {
    const std::u16string path = Serve();
    ASSERT_FALSE(path.empty());
    // The file name is appended directly, so the folder text has to end with its own separator.
    const std::u16string laid = test_scanlld::CommonFilesFolder() + u"scanlld.dll";
    // The decoy key comes first and names another device and a different DLL. A lookup that took
    // the first key instead of the one matching the opened path would not arrive at the laid
    // module's version.
    testing_support::SeedDriverKey(u"0000", u"\\\\?\\usb#another#path", u"QL8872", u"C:\\nowhere.dll");
    testing_support::SeedDriverKey(u"0001", path, u"QL8872", laid);
    void* handle = Open(path);
    EXPECT_EQ(ElementText(Text(handle, LLD_CC_GET_SCANNER_INFO_STRING), u"TWAINDSVersion"), u"1, 0, 0, 1");
    EXPECT_EQ(Close(handle), 0);
}

TEST_F(ScanLLDModuleTest, ASecondProcessHoldingTheLockKeepsThisOneOut) {
    const std::u16string path = Serve();
    ASSERT_FALSE(path.empty());
    void* handle = Open(path);
    ASSERT_NE(handle, nullptr);
    {
        test_simulator::Simulator peer(KRN_SCANLLD_PEER, {platform::Utf16ToUtf8(path)});
        // The peer prints this line only after its lock attempt, so waiting for it makes sure the
        // lock is held before this process tries.
        const std::optional<std::string> line = peer.ReadyLine();
        ASSERT_TRUE(line.has_value());
        ASSERT_EQ(*line, "locked 0");
        // This call passes no timeout value, unlike the peer's own lock call, and ends with
        // 0x8005; the Lock helper on the next lines gets 0x8008.
        const Outcome refused = Call(handle, LLD_CC_LOCK_SCANNER, nullptr, false, nullptr, 0);
        EXPECT_EQ(refused.lCode, 0x8005);
        EXPECT_EQ(Lock(handle), 0x8008);
        // Opened but not locked here: the information comes from this process's copies.
        const std::u16string info = Text(handle, LLD_CC_GET_SCANNER_INFO_STRING);
        EXPECT_FALSE(ElementText(info, u"SerialNumber").empty());
        // End of input ends the peer's read loop; it then unlocks, closes and exits with 0.
        // Waiting for that exit is what lets the Lock after this block succeed without a race.
        peer.CloseInput();
        EXPECT_EQ(peer.Wait(), 0);
    }
    EXPECT_EQ(Lock(handle), 0);
    EXPECT_EQ(Close(handle), 0);
}

} // namespace
} // namespace scanlld_module_tests
