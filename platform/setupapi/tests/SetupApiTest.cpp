// The device database through the setup API and the configuration manager: enumeration order,
// presence, the interface detail protocol, properties, the device's registry keys and the
// announcements of arrival and removal.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/devices/devices.h"
#include "platform/setupapi/config_manager.h"
#include "platform/setupapi/setup_api.h"
#include "platform/user32/device_notifications.h"
#include "testing/platform/DeviceChangeLog.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/platform/ScannerDevices.h"

namespace {

using scanner_devices::kImagingClass;
using scanner_devices::Scanner;
using scanner_devices::ScannerPath;

// Drives the setup API and the configuration manager the way an application would, against devices
// that each test plugs into a prefix of its own. A test plugs in records built by Scanner, takes a
// DeviceSet, and checks what the enumerating, detail, property and key calls say of it. The order
// of steps matters: a set shows the devices as they were when it was taken, so plugging comes
// before the set, except where a test checks just that. GetLastError is read right after the call
// it belongs to, before another call can replace it.
constexpr GUID kOtherClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// A set destroyed at the end of the scope.
class DeviceSet {
public:
    DeviceSet(const GUID* classGuid, DWORD flags)
        : m_set(SetupDiGetClassDevsW(classGuid, nullptr, nullptr, flags)) {}
    ~DeviceSet() {
        // A refused set has no handle to give back, so only a valid one is destroyed.
        if (m_set != INVALID_HANDLE_VALUE) {
            SetupDiDestroyDeviceInfoList(m_set);
        }
    }
    // A copy would hold the same handle, and both destructors would destroy it.
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;
    HDEVINFO get() const { return m_set; }

    // The device at index; cbSize 0 when there is none.
    SP_DEVINFO_DATA Device(DWORD index) const {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(device);
        // A zero cbSize is the mark for "no device", as a filled record has 32 there. The last
        // error of the failed call is left as it is, for tests that read it.
        if (!SetupDiEnumDeviceInfo(m_set, index, &device)) {
            device.cbSize = 0;
        }
        return device;
    }

    std::size_t DeviceCount() const {
        std::size_t count = 0;
        // Counts by enumerating until the first index without a device, so it also checks that the
        // indexes run on without a gap.
        while (Device(static_cast<DWORD>(count)).cbSize != 0) {
            ++count;
        }
        return count;
    }

private:
    HDEVINFO m_set;
};

// Every test starts with an empty device database.
class SetupApiTest : public ::testing::Test {
private:
    // A member of the fixture, so it is made before each test's body runs and goes away after it.
    platform_tests::FreshPrefix m_prefix;
};

TEST(SetupApiRecordTest, HaveTheirSixtyFourBitSizes) {
    // The first two are 4 + 16 + 4 + 8 = 32 bytes. The detail record has 4 + 2 = 6 bytes of
    // content, padded to 8 for the alignment of its DWORD.
    EXPECT_EQ(sizeof(SP_DEVINFO_DATA), 32u);
    EXPECT_EQ(sizeof(SP_DEVICE_INTERFACE_DATA), 32u);
    EXPECT_EQ(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), 8u);
}

TEST_F(SetupApiTest, EnumeratesPresentScannersInPlugInOrder) {
    EXPECT_TRUE(scanner_devices::PresentScannerPaths().empty());
    // Scanner 2 goes in before scanner 1, so an order by name or number would not pass for the
    // order of plugging.
    ASSERT_TRUE(platform::PlugInDevice(Scanner(2)));
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    EXPECT_EQ(scanner_devices::PresentScannerPaths(),
              (std::vector<std::u16string>{ScannerPath(2), ScannerPath(1)}));
    // Pins the form of a device path: the instance ID in lower case with # in place of its
    // backslashes, then the interface class in braces.
    EXPECT_EQ(platform::DeviceInterfacePath(Scanner(1).instanceId, kImagingClass),
              u"\\\\?\\usb#vid_1234&pid_5678#5&1a2b3c4&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");

    // Unplugged: gone from present sets, still known to the others, and back in its place again.
    ASSERT_TRUE(platform::UnplugDevice(u"usb\\vid_1234&pid_5678\\5&1a2b3c4&0&2"));
    EXPECT_EQ(scanner_devices::PresentScannerPaths(), (std::vector<std::u16string>{ScannerPath(1)}));
    {
        // Without DIGCF_PRESENT the unplugged scanner is still listed, at index 0 as before, and
        // only its Flags tell that it is absent.
        DeviceSet all(&kImagingClass, DIGCF_DEVICEINTERFACE);
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof(entry);
        ASSERT_TRUE(SetupDiEnumDeviceInterfaces(all.get(), nullptr, &kImagingClass, 0, &entry));
        EXPECT_EQ(entry.Flags, 0u);
        EXPECT_EQ(scanner_devices::DetailPath(all.get(), entry), ScannerPath(2));
        ASSERT_TRUE(SetupDiEnumDeviceInterfaces(all.get(), nullptr, &kImagingClass, 1, &entry));
        EXPECT_EQ(entry.Flags, SPINT_ACTIVE);
    }
    // Plugged in again, scanner 2 comes first once more: it takes up its old place and is not
    // added at the end.
    ASSERT_TRUE(platform::PlugInDevice(Scanner(2)));
    EXPECT_EQ(scanner_devices::PresentScannerPaths(),
              (std::vector<std::u16string>{ScannerPath(2), ScannerPath(1)}));
}

TEST_F(SetupApiTest, PluggingRefusesWhatCannotBeADevice) {
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    // The same instance ID while it is present is refused, unlike the plugging after an unplugging
    // in the test above.
    EXPECT_FALSE(platform::PlugInDevice(Scanner(1)));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(platform::UnplugDevice(Scanner(3).instanceId));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);

    platform::DeviceRecord bad = Scanner(4);
    bad.instanceId.clear();
    EXPECT_FALSE(platform::PlugInDevice(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    bad.instanceId = std::u16string(201, u'A');
    EXPECT_FALSE(platform::PlugInDevice(bad));
    bad = Scanner(4);
    // In a REG_MULTI_SZ an empty string ends the list, so an empty id could not be told from the
    // end.
    bad.hardwareIds.push_back(u"");
    EXPECT_FALSE(platform::PlugInDevice(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Walks through the detail call as callers use it, first for the size and then for the path, and
// then through the records and sizes that it must turn down.
TEST_F(SetupApiTest, DetailTakesTwoCallsAndChecksItsRecord) {
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    DeviceSet set(&kImagingClass, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof(entry);
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kImagingClass, 0, &entry));
    EXPECT_TRUE(entry.InterfaceClassGuid == kImagingClass);
    // The same entry is passed on purpose: a failed enumeration writes nothing to it, so it still
    // names interface 0 for the calls below.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kImagingClass, 1, &entry));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    DWORD required = 0;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &entry, nullptr, 0, &required, &device));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // 4 bytes before the path, then its characters and one terminating zero at 2 bytes each.
    EXPECT_EQ(required, 4 + (ScannerPath(1).size() + 1) * 2);
    EXPECT_EQ(device.DevInst, set.Device(0).DevInst);

    // Filled with 0xCC rather than zeros, so that the path compares equal only if the call writes
    // the terminating zero itself.
    std::vector<BYTE> buffer(required, 0xCC);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = 6; // the 32-bit size
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &entry, detail, required, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    // One byte short has to fail, which shows that the reported size is the exact minimum and not
    // just enough.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &entry, detail, required - 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set.get(), &entry, detail, required, nullptr, nullptr));
    EXPECT_EQ(std::u16string(detail->DevicePath), ScannerPath(1));

    // A size without a buffer is a bad buffer and not a sizing call, which passes 0.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &entry, nullptr, 8, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    SP_DEVICE_INTERFACE_DATA forged = entry;
    // The set has one interface, so 1 is the only number that names something and 99 lies past the
    // end.
    forged.Reserved = 99;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set.get(), &forged, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The record's size with a 4-byte Reserved: 4 + 16 + 4 + 4 = 28.
    entry.cbSize = 28;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kImagingClass, 0, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
}

// Uses three devices: one of the other class, one plain scanner, and one scanner that also has an
// interface of the other class. They separate choosing by setup class from choosing by interface
// class.
TEST_F(SetupApiTest, SetsSelectByClassInterfaceAndPresence) {
    platform::DeviceRecord other;
    other.instanceId = u"USB\\VID_1234&PID_0001\\7&0&1";
    other.setupClass = kOtherClass;
    other.hardwareIds = {u"USB\\VID_1234&PID_0001"};
    other.interfaces = {platform::DeviceInterface{kOtherClass, u""}};
    ASSERT_TRUE(platform::PlugInDevice(other));
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    platform::DeviceRecord both = Scanner(2);
    both.interfaces.push_back(platform::DeviceInterface{kOtherClass, u"\\\\?\\custom#path"});
    ASSERT_TRUE(platform::PlugInDevice(both));

    // Chosen by setup class, which the two scanners share.
    EXPECT_EQ(DeviceSet(&kImagingClass, DIGCF_PRESENT).DeviceCount(), 2u);
    EXPECT_EQ(DeviceSet(nullptr, DIGCF_ALLCLASSES).DeviceCount(), 3u);
    // Chosen by interface class: the other device and scanner 2 have such an interface, and
    // scanner 1 drops out.
    EXPECT_EQ(DeviceSet(&kOtherClass, DIGCF_DEVICEINTERFACE).DeviceCount(), 2u);

    // Interfaces of one device only, and of one class only.
    DeviceSet set(&kOtherClass, DIGCF_DEVICEINTERFACE);
    // Index 1 is scanner 2: the other device was plugged in first, and scanner 1 is not a member.
    SP_DEVINFO_DATA second = set.Device(1);
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof(entry);
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set.get(), &second, &kOtherClass, 0, &entry));
    EXPECT_EQ(scanner_devices::DetailPath(set.get(), entry), u"\\\\?\\custom#path");
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set.get(), &second, &kOtherClass, 1, &entry));
    // The class passed to SetupDiGetClassDevsW chooses devices, not interfaces, so a member brings
    // its imaging interface along into a set of the other class.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set.get(), &second, &kImagingClass, 0, &entry));
    EXPECT_EQ(scanner_devices::DetailPath(set.get(), entry), ScannerPath(2));

    // A set is the database as it was when it was taken.
    DeviceSet before(&kImagingClass, DIGCF_PRESENT);
    ASSERT_TRUE(platform::PlugInDevice(Scanner(3)));
    // Scanner 3 came after this set was taken, so only the new set on the next line counts it.
    EXPECT_EQ(before.DeviceCount(), 2u);
    EXPECT_EQ(DeviceSet(&kImagingClass, DIGCF_PRESENT).DeviceCount(), 3u);
}

TEST_F(SetupApiTest, RefusesBadSetsAndRecords) {
    struct SetCase {
        const GUID* classGuid;
        const char16_t* enumerator;
        DWORD flags;
        DWORD error;
    };
    // Each row breaks one rule: no class without DIGCF_ALLCLASSES, an enumerator, and 0x100, which
    // is none of the DIGCF flags.
    const SetCase cases[] = {
        {nullptr, nullptr, DIGCF_PRESENT, ERROR_INVALID_PARAMETER},
        {&kImagingClass, u"USB", DIGCF_PRESENT, ERROR_INVALID_PARAMETER},
        {&kImagingClass, nullptr, 0x100, ERROR_INVALID_FLAGS},
    };
    for (const SetCase& c : cases) {
        EXPECT_EQ(SetupDiGetClassDevsW(c.classGuid, c.enumerator, nullptr, c.flags), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }

    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    DeviceSet first(&kImagingClass, DIGCF_PRESENT);
    SP_DEVINFO_DATA device = first.Device(0);
    ASSERT_NE(device.cbSize, 0u);
    // Past the last device; the error read next is the one that the enumeration inside Device
    // left.
    EXPECT_EQ(first.Device(1).cbSize, 0u);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SP_DEVINFO_DATA wrongSize{};
    wrongSize.cbSize = 28;
    EXPECT_FALSE(SetupDiEnumDeviceInfo(first.get(), 0, &wrongSize));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);

    // A record belongs to the set that filled it.
    DeviceSet empty(&kOtherClass, DIGCF_PRESENT);
    DWORD size = 0;
    // The record carries 1 in Reserved, but this set has no devices, so the number is out of its
    // range.
    EXPECT_FALSE(
        SetupDiGetDeviceRegistryPropertyW(empty.get(), &device, SPDRP_DRIVER, nullptr, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HDEVINFO destroyed = SetupDiGetClassDevsW(&kImagingClass, nullptr, nullptr, DIGCF_PRESENT);
    ASSERT_TRUE(SetupDiDestroyDeviceInfoList(destroyed));
    // The record itself is good, so the failure can only come from the handle, which is looked up
    // before the record is read.
    EXPECT_FALSE(SetupDiEnumDeviceInfo(destroyed, 0, &device));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(destroyed));
}

// Asks for both supported properties, then for numbers inside and outside the valid range, and
// last for the driver of a device that has none.
TEST_F(SetupApiTest, PropertiesGiveHardwareIdsAndDriver) {
    platform::DeviceRecord bare = Scanner(2);
    bare.driver.clear();
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    ASSERT_TRUE(platform::PlugInDevice(bare));
    DeviceSet set(&kImagingClass, DIGCF_PRESENT);
    SP_DEVINFO_DATA device = set.Device(0);

    DWORD type = 0;
    DWORD size = 0;
    EXPECT_FALSE(
        SetupDiGetDeviceRegistryPropertyW(set.get(), &device, SPDRP_HARDWAREID, &type, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The length is given because the text contains zeros, at the first of which it would
    // otherwise be cut: 30 characters and a zero, 21 characters and two zeros make 54, or 108
    // bytes.
    const std::u16string ids(u"USB\\VID_1234&PID_5678&REV_0100\0USB\\VID_1234&PID_5678\0\0", 54);
    EXPECT_EQ(size, ids.size() * 2);
    std::vector<BYTE> buffer(size);
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set.get(), &device, SPDRP_HARDWAREID, &type, buffer.data(),
                                                  size, nullptr));
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(std::memcmp(buffer.data(), ids.data(), size), 0);

    WCHAR driver[64] = {};
    // A buffer larger than the text is fine; only one that is too small is refused.
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set.get(), &device, SPDRP_DRIVER, &type,
                                                  reinterpret_cast<BYTE*>(driver), sizeof(driver), &size));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(driver), u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0001");

    // Property 0 is within the range but not supported, so it counts as data the device lacks;
    // SPDRP_MAXIMUM_PROPERTY is itself already outside the range.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set.get(), &device, 0, &type, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set.get(), &device, SPDRP_MAXIMUM_PROPERTY, &type, nullptr,
                                                   0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_REG_PROPERTY);

    // A device without a driver has neither the property nor a driver key.
    SP_DEVINFO_DATA noDriver = set.Device(1);
    EXPECT_FALSE(
        SetupDiGetDeviceRegistryPropertyW(set.get(), &noDriver, SPDRP_DRIVER, &type, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(SetupDiOpenDevRegKey(set.get(), &noDriver, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ),
              reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_KEY_DOES_NOT_EXIST);
}

std::u16string ReadString(HKEY key, const char16_t* name) {
    WCHAR text[260] = {};
    // One character is held back from the size, so the zeroed array still ends the text when a
    // stored value has no terminating zero of its own.
    DWORD size = sizeof(text) - sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) {
        // A text that no test expects, so a missing value shows up as a failed comparison.
        return u"<missing>";
    }
    return text;
}

TEST_F(SetupApiTest, OpensTheDriverKeyAndTheHardwareKey) {
    // The key that scanner 1's driver text names by its last part, 0001. Something has to exist
    // there, or opening the driver key would give ERROR_KEY_DOES_NOT_EXIST.
    const std::u16string driverKey = std::u16string(scanner_devices::kClassKey) + u"\\0001";
    testing_support::SeedString(HKEY_LOCAL_MACHINE, driverKey, u"FriendlyName", u"Tavro Quillmar 8872");
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    DeviceSet set(&kImagingClass, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    SP_DEVINFO_DATA device = set.Device(0);

    HKEY key = SetupDiOpenDevRegKey(set.get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(ReadString(key, u"FriendlyName"), u"Tavro Quillmar 8872");
    RegCloseKey(key);

    // The bus's own name of the device, as the button adapter rewrites it into the device path.
    key = SetupDiOpenDevRegKey(set.get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(ReadString(key, u"SymbolicName"),
              u"\\??\\USB#VID_1234&PID_5678#5&1A2B3C4&0&1#{A5DCBF10-6530-11D2-901F-00C04FB951ED}");
    RegCloseKey(key);

    // Scope 4 is neither of the two known scopes.
    EXPECT_EQ(SetupDiOpenDevRegKey(set.get(), &device, 4, 0, DIREG_DRV, KEY_READ),
              reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // 3 is DIREG_DEV and DIREG_DRV together. The kinds are compared as whole values and not as
    // bits, so asking for both is refused.
    EXPECT_EQ(SetupDiOpenDevRegKey(set.get(), &device, DICS_FLAG_GLOBAL, 0, 3, KEY_READ),
              reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

// Takes both DEVINST values from a set, then checks that the status comes from the database at the
// time of the call and not from that set.
TEST_F(SetupApiTest, NodeStatusFollowsTheDeviceNow) {
    platform::DeviceRecord stopped = Scanner(2);
    stopped.status = DN_DRIVER_LOADED | DN_HAS_PROBLEM;
    stopped.problem = CM_PROB_FAILED_START;
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    ASSERT_TRUE(platform::PlugInDevice(stopped));
    DeviceSet set(&kImagingClass, DIGCF_PRESENT);
    const DEVINST started = set.Device(0).DevInst;
    const DEVINST failed = set.Device(1).DevInst;

    ULONG status = 0;
    // Starts at 99, so the zero expected below must have been written by the call.
    ULONG problem = 99;
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, started, 0), CR_SUCCESS);
    EXPECT_NE(status & DN_STARTED, 0u);
    EXPECT_EQ(problem, 0u);
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, failed, 0), CR_SUCCESS);
    EXPECT_EQ(status & DN_STARTED, 0u);
    EXPECT_EQ(problem, CM_PROB_FAILED_START);

    ASSERT_TRUE(platform::UnplugDevice(Scanner(1).instanceId));
    // The set above was taken while scanner 1 was plugged in and would still show it as present;
    // the node is gone all the same.
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, started, 0), CR_NO_SUCH_DEVNODE);
    // Nothing was plugged in under this number, and it gets the same answer as an absent device,
    // while 0 on the next line is refused as no node number at all.
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, failed + 100, 0), CR_NO_SUCH_DEVNODE);
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, 0, 0), CR_INVALID_DEVNODE);
    EXPECT_EQ(CM_Get_DevNode_Status(nullptr, &problem, failed, 0), CR_INVALID_POINTER);
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, failed, 1), CR_INVALID_FLAG);
}

TEST_F(SetupApiTest, AnnouncesArrivalAndRemovalOfEachInterface) {
    // Made before the plugging, so that it is there for both announcements.
    platform_tests::DeviceChangeLog log;
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    ASSERT_TRUE(platform::UnplugDevice(Scanner(1).instanceId));
    const std::vector<platform::DeviceChange> changes = log.WaitFor(2);
    // An ASSERT, because the lines below index both changes and must not run with fewer.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].arrived);
    EXPECT_FALSE(changes[1].arrived);
    for (const platform::DeviceChange& change : changes) {
        EXPECT_EQ(change.interfacePath, ScannerPath(1));
        // The class arrives as text in braces and upper case, while the same class inside the
        // interface path is in lower case.
        EXPECT_EQ(change.classGuid, u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");
    }
}

} // namespace
