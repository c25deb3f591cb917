// The prefix's own files opened from bytes: the first byte chooses the registry database, the
// device database or the administrator pin file, the rest is the file. The registry is walked
// from both trees' roots (keys, values of every type) and written to; the device database is
// listed, each device looked up, and a device plugged in and out; the pin file is asked for the
// kinds of a few accounts and processes. Each input runs in one of two prefixes in turn, so that
// the process's connection to a database opens the new file afresh.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "platform/advapi32/administrator_kind.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/core/prefix.h"
#include "platform/core/sqlite_connection.h"
#include "platform/devices/device_store.h"

namespace {

// The process's connections to the databases and their prepared statements are kept from one
// input to the next, as in any process of the platform, and each new file opens them afresh:
// libFuzzer's leak check would scan the whole heap after nearly every input.
const fuzz::KeepsStateAcrossInputs kKeepsState;

// Keys visited in one walk: a file may hold any number, nested as deep as it likes.
constexpr int kMaxKeysWalked = 256;
constexpr int kMaxDepth = 8;
constexpr DWORD kMaxValuesPerKey = 64;

void WalkKey(HKEY key, int depth, int* budget) {
    for (DWORD index = 0; index < kMaxValuesPerKey; ++index) {
        WCHAR name[256];
        DWORD nameLength = 256;
        DWORD type = 0;
        BYTE bytes[512];
        DWORD size = sizeof bytes;
        const LSTATUS status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, bytes, &size);
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
            break;
        }
    }
    for (DWORD index = 0; depth<kMaxDepth&& * budget> 0; ++index) {
        WCHAR name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        --*budget;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            WalkKey(child, depth + 1, budget);
            RegCloseKey(child);
        }
    }
}

void UseRegistry() {
    int budget = kMaxKeysWalked;
    WalkKey(HKEY_LOCAL_MACHINE, 0, &budget);
    WalkKey(HKEY_CURRENT_USER, 0, &budget);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Fuzz\\Store", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        const DWORD value = 7;
        RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Fuzz");
}

void UseDevices() {
    std::vector<platform::StoredDevice> devices;
    platform::LoadDevices(devices);
    for (const platform::StoredDevice& device : devices) {
        std::optional<platform::StoredDevice> found;
        platform::LoadDevice(device.devInst, found);
    }
    platform::DeviceRecord record;
    record.instanceId = u"USB\\VID_F2C4&PID_01B3\\FUZZ";
    record.hardwareIds = {u"USB\\VID_F2C4&PID_01B3&REV_0100", u"USB\\VID_F2C4&PID_01B3"};
    platform::StoredDevice stored;
    platform::StorePluggedDevice(record, stored);
    platform::StoreUnpluggedDevice(record.instanceId, stored);
}

void UsePins() {
    using platform::AdministratorKind;
    for (uid_t uid : {0u, 1000u, 4294967294u}) {
        for (pid_t pid : {0, 1, 4242}) {
            platform::AdministratorKindOf(uid, pid, AdministratorKind::Standard);
        }
    }
}

// The process's own prefix, which holds the two.
const std::string& BasePrefix() {
    static const std::string base = platform::PrefixFolder();
    return base;
}

// The next of the two prefixes, made when missing, with the chosen file replaced by the bytes.
bool PlaceFile(const std::string& name, std::span<const std::uint8_t> bytes) {
    static int turn = 0;
    const std::string folder = BasePrefix() + "/stores" + std::to_string(turn);
    turn = 1 - turn;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), 0755);
    platform::SetPrefixFolder(folder);
    const std::string path = platform::PrefixFile(name);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(path + suffix, error);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    ::chmod(path.c_str(), 0644);
    return static_cast<bool>(file);
}

} // namespace

// Every input opens a database connection afresh, whose page cache and statements are large
// blocks made and dropped at once: filling each new block and cycling freed ones through a large
// quarantine cost more than the stores' own work. Both only help to find use of memory that is
// uninitialised or long freed; the address checks stay. Freed memory stays with the process instead of going
// back to the system, whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t store = input.Byte() % 3;
    const auto bytes = input.Rest();
    if (store == 0 && PlaceFile("registry.db", bytes)) {
        UseRegistry();
    } else if (store == 1 && PlaceFile("devices.db", bytes)) {
        UseDevices();
    } else if (store == 2 && PlaceFile("administrator-kinds", bytes)) {
        UsePins();
    }
    // Whatever a file held, the problem names a file of one of the prefixes, or there is none.
    const std::string problem = platform::PrefixDatabaseProblem();
    if (!problem.empty() && problem.find(" " + BasePrefix() + "/stores") == std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
