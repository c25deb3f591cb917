// Binding the adapter to an installed unit of the model, and the friendly-name list with its
// profile copies.
#include <gtest/gtest.h>

#include <string>

#include "buttonhal/ProfileFiles.h"
#include "buttonhal/tests/ScannerObjectFixture.h"
#include "platform/devices/devices.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/platform/ScannerDevices.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/DriverKeySeed.h"
#include "testing/stack/ModelScanner.h"

namespace buttonhal_tests {
namespace {

// Checks how the adapter picks a unit out of the simulated device tree and registry, and how it
// lists the units and copies their profiles. A test plugs units in and seeds their driver keys,
// then creates a scanner object and sends it a command or an installation query. Binding fills the
// object's data source, class ids and device path from the chosen unit, while listing joins the
// friendly names with colons. The units must be in place before the query, as the object reads
// them when it is asked.
constexpr char16_t kBaseName[] = u"Tavro Quillmar 8872";
constexpr char16_t kDataSource[] = u"C:\\Windows\\twain_32\\KRN\\KRNTestDS.ds";
constexpr char16_t kInprocClsid[] = u"{24666663-30AD-4919-B51D-1C5B0B2BEE36}";
constexpr char16_t kServiceClsid[] = u"{161364FC-EA69-458C-8C65-1BE1C3468EB9}";

class DeviceBinding : public ::testing::Test {
protected:
    // Plugs unit n in (started or not) and fills its driver key as installation and registration
    // leave it; an empty name leaves FriendlyName out.
    static void Install(int n, const std::u16string& name, bool started = true) {
        platform::DeviceRecord record = scanner_devices::Scanner(n, test_model::kModelUsbIds);
        // The unit stays present with its driver loaded but reports a start failure, which is the
        // state that separates being listed from being bound.
        if (!started) {
            record.status = DN_DRIVER_LOADED | DN_HAS_PROBLEM;
            record.problem = CM_PROB_FAILED_START;
        }
        ASSERT_TRUE(platform::PlugInDevice(record));
        const std::u16string key = DriverKey(n);
        if (!name.empty()) {
            testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"FriendlyName", name);
        }
        testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"TWAIN_DS_PATH", kDataSource);
        testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"INPROC_CLSID", kInprocClsid);
        testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"HAL_CLSID", kServiceClsid);
    }
    static std::u16string DriverKey(int n) {
        // The number becomes one digit, so unit 1 gets the key 0001 and n has to lie between 0 and
        // 9.
        return testing_support::DriverKeyPath(u"000" + std::u16string(1, static_cast<char16_t>(u'0' + n)));
    }

    platform_tests::FreshPrefix prefix;
};

TEST_F(DeviceBinding, NoScannerOfTheModelBindsNothing) {
    ScannerObject scanner;
    // Starting from -1 shows that the query itself wrote the 0.
    LONG status = -1;
    EXPECT_EQ(scanner.IsInstalled(&status), S_OK);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(scanner.DataSourcePath().empty());
    EXPECT_TRUE(scanner.DevicePath().empty());
}

TEST_F(DeviceBinding, TheInstalledScannerIsBoundWithItsDriverKeyAndImagingDevicePath) {
    Install(1, kBaseName);
    ScannerObject scanner;
    LONG status = 0;
    EXPECT_EQ(scanner.IsInstalled(&status), S_OK);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(scanner.DataSourcePath(), kDataSource);
    EXPECT_EQ(scanner.InprocClsid(), kInprocClsid);
    EXPECT_EQ(scanner.ServiceClsid(), kServiceClsid);
    // The bus's "\??\USB#...#{a5dcbf10-...}" becomes the imaging interface path.
    EXPECT_EQ(scanner.DevicePath(), scanner_devices::ScannerPath(1, test_model::kModelUsbIds));
    // Without a status pointer it binds all the same.
    EXPECT_EQ(scanner.IsInstalled(nullptr), S_OK);
    EXPECT_EQ(scanner.DataSourcePath(), kDataSource);
}

TEST_F(DeviceBinding, DevicePathIsRewrittenFromTheBusNameOrLeftEmpty) {
    // The rewrite replaces the interface class at the end of the path and leaves the rest as it
    // is.
    EXPECT_EQ(CPL4KRNHAL::RewriteDevicePath(
                  u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"),
              u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    // Case-sensitive: only the lower-cased class is replaced.
    EXPECT_EQ(CPL4KRNHAL::RewriteDevicePath(u"#{A5DCBF10-6530-11D2-901F-00C04FB951ED}"),
              u"#{A5DCBF10-6530-11D2-901F-00C04FB951ED}");

    Install(1, kBaseName);
    // The bus name is read from the unit's hardware key, not from its driver key, so this test
    // seeds a second place in the registry.
    const std::u16string hardwareKey = u"SYSTEM\\CurrentControlSet\\Enum\\" +
                                       scanner_devices::Scanner(1, test_model::kModelUsbIds).instanceId +
                                       u"\\Device Parameters";
    const struct {
        const char16_t* symbolicName;
        const char16_t* devicePath;
    } cases[] = {
        {u"\\??\\USB#VID_F2C4&PID_01B3#5&1&0&1#{A5DCBF10-6530-11D2-901F-00C04FB951ED}",
         u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"},
        {u"\\??\\HID#VID_F2C4&PID_01B3#1", u""},
    };
    for (const auto& c : cases) {
        testing_support::SeedString(HKEY_LOCAL_MACHINE, hardwareKey, u"SymbolicName", c.symbolicName);
        // A new object for each case keeps a path bound earlier from answering for this one.
        ScannerObject scanner;
        LONG status = 0;
        EXPECT_EQ(scanner.IsInstalled(&status), S_OK);
        // The unit counts as installed even when its bus name gives no usable path.
        EXPECT_EQ(status, 1);
        EXPECT_EQ(scanner.DevicePath(), c.devicePath);
    }
}

TEST_F(DeviceBinding, AUnitThatIsNotStartedIsListedButNotBound) {
    Install(1, kBaseName, false);
    ScannerObject scanner;
    LONG status = -1;
    EXPECT_EQ(scanner.IsInstalled(&status), S_OK);
    EXPECT_EQ(status, 0);
    // Listing reads the friendly name without asking whether the unit runs, so the stopped unit
    // still appears.
    EXPECT_EQ(scanner.Command(PLSCAN_PUT_LIST_IN_FRIENDLY_NAME, nullptr), 0u);
    EXPECT_EQ(scanner.FriendlyName(), kBaseName);
}

TEST_F(DeviceBinding, TheNumberedUnitIsSelectedByItsFriendlyNameInAnyCase) {
    Install(1, kBaseName);
    Install(2, u"TAVRO quillmar 8872 #2");
    // A data source path of its own tells the second unit's binding apart from the first one's.
    testing_support::SeedString(HKEY_LOCAL_MACHINE, DriverKey(2), u"TWAIN_DS_PATH", u"C:\\second.ds");
    ScannerObject scanner;
    _PLSCANINFO info{};
    info.Value = 2;
    EXPECT_EQ(scanner.Command(PLSCAN_SET_FRIENDLY_NUMBER, &info), 0u);
    // The name is composed from the model's base name and the number, here 2, so it keeps the
    // model's spelling and not the one in the registry.
    EXPECT_EQ(scanner.FriendlyName(), u"Tavro Quillmar 8872 #2");
    EXPECT_EQ(scanner.DataSourcePath(), u"C:\\second.ds");
    EXPECT_EQ(scanner.DevicePath(), scanner_devices::ScannerPath(2, test_model::kModelUsbIds));
    // Number 0 stands for the plain base name without a suffix, and selecting it binds the first
    // unit again.
    info.Value = 0;
    EXPECT_EQ(scanner.Command(PLSCAN_SET_FRIENDLY_NUMBER, &info), 0u);
    EXPECT_EQ(scanner.FriendlyName(), kBaseName);
    EXPECT_EQ(scanner.DataSourcePath(), kDataSource);
    // Without a record nothing changes.
    EXPECT_EQ(scanner.Command(PLSCAN_SET_FRIENDLY_NUMBER, nullptr), 0u);
    EXPECT_EQ(scanner.FriendlyName(), kBaseName);
}

// Adds the base unit's profile on disk, which is the source of the copies that listing makes for
// numbered units.
class FriendlyNameList : public DeviceBinding {
protected:
    void SetUp() override {
        test_files::MakeFolder(ProfileFolder());
        test_files::Write(buttonhal::ProfilePath(kBaseName), "profile of the first unit");
    }
    static std::u16string ProfileFolder() {
        const std::u16string path = buttonhal::ProfilePath(kBaseName);
        // Cuts the path at its last backslash to leave the folder.
        return path.substr(0, path.rfind(u'\\'));
    }
    std::u16string List() {
        // A fresh object on each call makes the list anew, so a repeated call shows what listing
        // does when the copy already exists.
        ScannerObject scanner;
        EXPECT_EQ(scanner.Command(PLSCAN_PUT_LIST_IN_FRIENDLY_NAME, nullptr), 0u);
        return scanner.FriendlyName();
    }
};

TEST_F(FriendlyNameList, EveryUnitIsListedAndANumberedUnitGetsACopyOfTheProfile) {
    Install(1, kBaseName);
    Install(2, u"Tavro Quillmar 8872 #2");
    EXPECT_EQ(List(), u"Tavro Quillmar 8872:Tavro Quillmar 8872 #2");
    const std::u16string second = buttonhal::ProfilePath(u"Tavro Quillmar 8872 #2");
    EXPECT_EQ(test_files::Read(second), "profile of the first unit");
    // An existing profile is never overwritten.
    test_files::Write(second, "the second unit's own");
    EXPECT_EQ(List(), u"Tavro Quillmar 8872:Tavro Quillmar 8872 #2");
    EXPECT_EQ(test_files::Read(second), "the second unit's own");
}

TEST_F(FriendlyNameList, AnUninstalledUnitGetsNoProfile) {
    Install(1, kBaseName);
    Install(3, u"Tavro Quillmar 8872 #3");
    // The mark in the driver key stops the profile copy but does not take the unit out of the
    // list.
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, DriverKey(3), u"Uninstalled", 1);
    EXPECT_EQ(List(), u"Tavro Quillmar 8872:Tavro Quillmar 8872 #3");
    EXPECT_FALSE(test_files::Exists(buttonhal::ProfilePath(u"Tavro Quillmar 8872 #3")));
}

TEST_F(FriendlyNameList, ANameThatLeavesTheProfileFolderGetsNoCopy) {
    Install(1, kBaseName);
    Install(2, u"..\\..\\Escaped #2");
    Install(3, u"C:\\Windows\\Dropped #3");
    // Such names are listed unchanged; what is withheld is the file copy, because there the name
    // would become part of a path.
    EXPECT_EQ(List(), u"Tavro Quillmar 8872:..\\..\\Escaped #2:C:\\Windows\\Dropped #3");
    const std::u16string folder = ProfileFolder();
    // Goes up two folders, to where "..\..\" would lead: a profile folder a\b\c gives a.
    const std::u16string outside = folder.substr(0, folder.rfind(u'\\', folder.rfind(u'\\') - 1));
    EXPECT_FALSE(test_files::Exists(outside + u"\\Escaped #2.pl"));
    EXPECT_FALSE(test_files::Exists(u"C:\\Windows\\Dropped #3.pl"));
    // An empty path is the answer for a refused name, so a caller has to check for it before using
    // the path.
    EXPECT_TRUE(buttonhal::ProfilePath(u"..\\..\\Escaped #2").empty());
    EXPECT_FALSE(buttonhal::IsProfileName(u"a/b #2"));
    // Two dots in a row are refused anywhere in a name, not just as a path step of their own.
    EXPECT_FALSE(buttonhal::IsProfileName(u"a..b #2"));
    EXPECT_TRUE(buttonhal::IsProfileName(u"Tavro Quillmar 8872 #2"));
}

TEST_F(FriendlyNameList, AUnitWithoutAFriendlyNameIsLeftOutAfterItsTries) {
    // The clock is sped up before the listing starts, as the adapter waits between its tries for
    // the missing name.
    platform_tests::FastClock fast(200);
    Install(1, u"");
    Install(2, u"Tavro Quillmar 8872 #2");
    const DWORD before = GetTickCount();
    EXPECT_EQ(List(), u"Tavro Quillmar 8872 #2");
    // Six tries of 500 ms make at least 3000 ms of ticks. The unsigned difference stays right even
    // if the tick count wraps in between.
    EXPECT_GE(GetTickCount() - before, 6u * 500u);
}

} // namespace
} // namespace buttonhal_tests
