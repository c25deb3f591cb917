// The device database's schema, its transactions, and the devices stored, read and removed.
#include "platform/devices/device_store.h"

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/core/sqlite_connection.h"
#include "platform/text/text_helpers.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr char kSchema[] = "CREATE TABLE IF NOT EXISTS devices ("
                           " devinst INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " instance_key BLOB NOT NULL UNIQUE,"
                           " instance_id BLOB NOT NULL,"
                           " setup_class BLOB NOT NULL,"
                           " hardware_ids BLOB NOT NULL,"
                           " driver BLOB NOT NULL,"
                           " status INTEGER NOT NULL,"
                           " problem INTEGER NOT NULL,"
                           " present INTEGER NOT NULL);"
                           "CREATE TABLE IF NOT EXISTS interfaces ("
                           " devinst INTEGER NOT NULL,"
                           " ordinal INTEGER NOT NULL,"
                           " class_guid BLOB NOT NULL,"
                           " path BLOB NOT NULL,"
                           " PRIMARY KEY (devinst, ordinal));";

constexpr char kSelectDevices[] = "SELECT devinst, instance_id, setup_class, hardware_ids, driver, status, "
                                  "problem, present FROM devices";

// One transaction; a body that answers an error rolls it back.
DWORD RunTransaction(SqliteAccess access, const std::function<DWORD(sqlite3*)>& body) {
    static const PrefixDatabase database(
        "devices.db", "the device database",
        [](sqlite3* db, PrefixDatabase::Generation /*generation*/) { SqliteExec(db, kSchema); });
    return database.Run(access,
                        [&](sqlite3* db, PrefixDatabase::Generation /*generation*/) { return body(db); });
}

SqliteStatement& BindText(SqliteStatement& statement, int index, std::u16string_view text) {
    return statement.BindBlob(index, text.data(), text.size() * sizeof(char16_t));
}

// Hardware IDs are kept as one text, each ID followed by a zero.
std::u16string JoinIds(const std::vector<std::u16string>& ids) {
    std::u16string joined;
    for (const std::u16string& id : ids) {
        joined += id;
        joined += u'\0';
    }
    return joined;
}

std::vector<std::u16string> SplitIds(const std::u16string& joined) {
    std::vector<std::u16string> ids;
    std::size_t start = 0;
    while (start < joined.size()) {
        const std::size_t end = joined.find(u'\0', start);
        const std::size_t stop = end == std::u16string::npos ? joined.size() : end;
        ids.push_back(joined.substr(start, stop - start));
        start = stop + 1;
    }
    return ids;
}

GUID GuidFromBlob(const std::vector<std::uint8_t>& bytes) {
    GUID guid{};
    if (bytes.size() == sizeof(GUID)) {
        std::memcpy(&guid, bytes.data(), sizeof(GUID));
    }
    return guid;
}

StoredDevice ReadDeviceRow(const SqliteStatement& row) {
    StoredDevice device;
    device.devInst = static_cast<DEVINST>(row.Int(0));
    device.record.instanceId = row.WideBlob(1);
    device.record.setupClass = GuidFromBlob(row.Blob(2));
    device.record.hardwareIds = SplitIds(row.WideBlob(3));
    device.record.driver = row.WideBlob(4);
    device.record.status = static_cast<ULONG>(row.Int(5));
    device.record.problem = static_cast<ULONG>(row.Int(6));
    device.present = row.Int(7) != 0;
    return device;
}

void ReadInterfaces(sqlite3* db, StoredDevice& device) {
    SqliteStatement select(db, "SELECT class_guid, path FROM interfaces WHERE devinst = ? ORDER BY ordinal");
    select.Bind(1, device.devInst);
    while (select.Step()) {
        device.record.interfaces.push_back(DeviceInterface{GuidFromBlob(select.Blob(0)), select.WideBlob(1)});
    }
}

std::optional<StoredDevice> FindByInstance(sqlite3* db, std::u16string_view instanceId) {
    SqliteStatement select(db, (std::string(kSelectDevices) + " WHERE instance_key = ?").c_str());
    BindText(select, 1, FoldCase(instanceId));
    if (!select.Step()) {
        return std::nullopt;
    }
    StoredDevice device = ReadDeviceRow(select);
    ReadInterfaces(db, device);
    return device;
}

void WriteInterfaces(sqlite3* db, DEVINST devInst, const std::vector<DeviceInterface>& interfaces) {
    SqliteStatement clear(db, "DELETE FROM interfaces WHERE devinst = ?");
    clear.Bind(1, devInst).Run();
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        SqliteStatement insert(
            db, "INSERT INTO interfaces (devinst, ordinal, class_guid, path) VALUES (?, ?, ?, ?)");
        insert.Bind(1, devInst).Bind(2, static_cast<std::int64_t>(i));
        insert.BindBlob(3, &interfaces[i].classGuid, sizeof(GUID));
        BindText(insert, 4, interfaces[i].path).Run();
    }
}

DEVINST WriteDevice(sqlite3* db, const DeviceRecord& record, std::optional<DEVINST> existing) {
    const char* sql = existing
                          ? "UPDATE devices SET instance_id = ?, setup_class = ?, hardware_ids = ?, "
                            "driver = ?, status = ?, problem = ?, present = 1 WHERE devinst = ?"
                          : "INSERT INTO devices (instance_id, setup_class, hardware_ids, driver, status, "
                            "problem, present, instance_key) VALUES (?, ?, ?, ?, ?, ?, 1, ?)";
    SqliteStatement write(db, sql);
    BindText(write, 1, record.instanceId);
    write.BindBlob(2, &record.setupClass, sizeof(GUID));
    BindText(write, 3, JoinIds(record.hardwareIds));
    BindText(write, 4, record.driver);
    write.Bind(5, record.status).Bind(6, record.problem);
    if (existing) {
        write.Bind(7, *existing);
    } else {
        BindText(write, 7, FoldCase(record.instanceId));
    }
    write.Run();
    return existing ? *existing : static_cast<DEVINST>(sqlite3_last_insert_rowid(db));
}

} // namespace

DWORD LoadDevices(std::vector<StoredDevice>& devices) {
    return RunTransaction(SqliteAccess::Read, [&](sqlite3* db) {
        devices.clear();
        SqliteStatement select(db, (std::string(kSelectDevices) + " ORDER BY devinst").c_str());
        while (select.Step()) {
            devices.push_back(ReadDeviceRow(select));
        }
        for (StoredDevice& device : devices) {
            ReadInterfaces(db, device);
        }
        return ERROR_SUCCESS;
    });
}

DWORD LoadDevice(DEVINST devInst, std::optional<StoredDevice>& device) {
    return RunTransaction(SqliteAccess::Read, [&](sqlite3* db) {
        device.reset();
        SqliteStatement select(db, (std::string(kSelectDevices) + " WHERE devinst = ?").c_str());
        select.Bind(1, devInst);
        if (select.Step()) {
            device = ReadDeviceRow(select);
            ReadInterfaces(db, *device);
        }
        return ERROR_SUCCESS;
    });
}

DWORD StorePluggedDevice(const DeviceRecord& record, StoredDevice& stored) {
    return RunTransaction(SqliteAccess::Write, [&](sqlite3* db) -> DWORD {
        const std::optional<StoredDevice> known = FindByInstance(db, record.instanceId);
        if (known && known->present) {
            return ERROR_ALREADY_EXISTS;
        }
        const std::optional<DEVINST> existing = known ? std::optional<DEVINST>(known->devInst) : std::nullopt;
        stored.devInst = WriteDevice(db, record, existing);
        WriteInterfaces(db, stored.devInst, record.interfaces);
        stored.present = true;
        stored.record = record;
        return ERROR_SUCCESS;
    });
}

DWORD StoreUnpluggedDevice(std::u16string_view instanceId, StoredDevice& stored) {
    return RunTransaction(SqliteAccess::Write, [&](sqlite3* db) -> DWORD {
        std::optional<StoredDevice> known = FindByInstance(db, instanceId);
        if (!known || !known->present) {
            return ERROR_NOT_FOUND;
        }
        SqliteStatement update(db, "UPDATE devices SET present = 0 WHERE devinst = ?");
        update.Bind(1, known->devInst).Run();
        stored = std::move(*known);
        stored.present = false;
        return ERROR_SUCCESS;
    });
}

} // namespace platform
