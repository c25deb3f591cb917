// The module's process-wide resource ids and board version, each behind an atomic or a lock.
#include "lld/core/process/ModuleResources.h"

#include <atomic>
#include <mutex>

#include "lld/settings/model/ScannerSettingsBase.h"

namespace {

// Each id is atomic by itself, but the three are not updated together: a reader may see a new
// value of one beside an old value of another.
std::atomic<UINT> g_uSupportedSettingsId{IDR_XML_SUPPORTED_SETTINGS};
std::atomic<UINT> g_uMetadataId{IDR_XML_METADATA_TEMPLATE};
std::atomic<UINT> g_uFirmwareId{IDR_FIRMWARE_IMAGE};

// Guards the 16-byte record, so a reader cannot get bytes from two different writes.
std::mutex g_boardLock;
// All zero until the first SetBoardVersion.
BoardVersionRecord g_boardVersion{};

} // namespace

namespace module_resources {

UINT GetSupportedSettingsId() {
    return g_uSupportedSettingsId.load();
}
void SetSupportedSettingsId(UINT uId) {
    g_uSupportedSettingsId.store(uId);
}
UINT GetMetadataId() {
    return g_uMetadataId.load();
}
void SetMetadataId(UINT uId) {
    g_uMetadataId.store(uId);
}
UINT GetFirmwareId() {
    return g_uFirmwareId.load();
}
void SetFirmwareId(UINT uId) {
    g_uFirmwareId.store(uId);
}

// Returns a copy made while the lock is still held; a reference would let callers read the record
// unguarded.
BoardVersionRecord GetBoardVersion() {
    std::lock_guard<std::mutex> guard(g_boardLock);
    return g_boardVersion;
}

void SetBoardVersion(const BoardVersionRecord& record) {
    std::lock_guard<std::mutex> guard(g_boardLock);
    g_boardVersion = record;
}

} // namespace module_resources
