// The program's one way to the scanner: scanlld.dll loaded through the platform loader by its bare
// name, as the HAL service loads it, and driven through its two exports Control and Read. When the
// HAL service exists the program goes through it instead; only this class changes then.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/ScanLLD.h"
#include "platform/win32.h"
#include "tools/krnscan/ChunkMetadata.h"

namespace krnscan {

// What the driver answered: its error code and the description of its Result text.
struct DriverAnswer {
    LONG lCode = 0;
    std::u16string strDescription;
    bool Ok() const { return lCode == 0; }
};

// Reads the code and description of a Result text; a text that is none gives 0x8002.
DriverAnswer ParseResult(const std::u16string& strResult);

// The device interface paths of a DeviceList text, in its order.
std::vector<std::u16string> ParseDeviceList(const std::u16string& strList);

// One chunk as Read hands it out, its metadata parsed where it is handed out.
struct DriverChunk {
    SIZE_T stBytes = 0;
    DWORD dwBoundary = 0;
    // Where the bytes are when the source holds them itself (valid until its next Read), so that
    // they are copied once, into their side; null: in the buffer given to Read.
    const BYTE* pbyData = nullptr;
    // Nothing, with metaError saying why, when the chunk's metadata does not hold up.
    std::optional<ChunkMetadata> meta;
    std::string metaError;
};

class ScannerDriver {
public:
    // Loads scanlld.dll by its bare name from the maker's common-files folder at the front of the
    // process's Path; when it is not there, the module at fallbackHostPath (a host path; empty: none).
    // Null, with a one-line reason, when neither loads or lacks an export.
    static std::unique_ptr<ScannerDriver> Load(const std::string& fallbackHostPath, std::string* error);
    ~ScannerDriver();
    ScannerDriver(const ScannerDriver&) = delete;
    ScannerDriver& operator=(const ScannerDriver&) = delete;

    DriverAnswer ListScanners(std::vector<std::u16string>* paths);
    // Opens the scanner at the path; the handle is kept here until Close.
    DriverAnswer Open(const std::u16string& path);
    DriverAnswer Lock(DWORD dwTimeout);
    DriverAnswer Unlock();
    // Closes the open scanner (nothing when none is open).
    DriverAnswer Close();
    DriverAnswer SupportedSettings(std::u16string* settings);
    DriverAnswer CurrentSettings(std::u16string* settings);
    // Answered 0x800C (accepted with values adjusted), the description names the values the
    // driver adjusted, from its current settings after the call.
    DriverAnswer SetCurrentSettings(const std::u16string& settings);
    // The next chunk into the buffer; on failure the answer of the Result in place of metadata.
    DriverAnswer Read(BYTE* pbyBuffer, SIZE_T stCapacity, DriverChunk* chunk);

private:
    ScannerDriver(HMODULE hModule, PFN_LLD_CONTROL control, PFN_LLD_READ read);
    DriverAnswer Control(DWORD dwCode, const std::u16string* strIn, std::u16string* strOut, void* pIn,
                         SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut);

    HMODULE m_hModule = nullptr;
    PFN_LLD_CONTROL m_pfnControl = nullptr;
    PFN_LLD_READ m_pfnRead = nullptr;
    void* m_pvHandle = nullptr;
};

} // namespace krnscan
