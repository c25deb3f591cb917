// ScannerDriver: the module loaded (the common-files folder first in Path, else the built file), its calls
// made through Control and Read, and the texts they answer read: the Result, the device list, the values the
// driver replaced.
#include "tools/krnscan/ScannerDriver.h"

#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "tools/krnscan/SettingChoices.h"

namespace krnscan {
namespace {

// Every driver request goes through Control, which passes the kept handle, copies any answer text
// out and turns the Result text into a DriverAnswer; Read has its own export but parses failures
// the same way. Load must succeed first, since it supplies both function pointers. Open then
// stores the handle that later calls pass along, and Close clears it. The text helpers search for
// literal tags with a moving position rather than parsing XML.
constexpr char16_t kModuleName[] = u"scanlld.dll";

// Returns the text between the two marks and moves from past the closing one, so repeated calls
// walk the text. With "<a>7</a>" from 0 it gives "7" and leaves from at 8. A missing mark sets
// from to npos, which tells "not found" apart from an empty match.
std::u16string TextBetween(const std::u16string& text, const std::u16string& open,
                           const std::u16string& close, std::size_t* from) {
    const std::size_t start = text.find(open, *from);
    if (start == std::u16string::npos) {
        *from = std::u16string::npos;
        return {};
    }
    const std::size_t end = text.find(close, start + open.size());
    if (end == std::u16string::npos) {
        *from = std::u16string::npos;
        return {};
    }
    *from = end + close.size();
    return text.substr(start + open.size(), end - start - open.size());
}

// A BSTR out-value the scope frees.
class BstrOut {
public:
    BstrOut() = default;
    ~BstrOut() { SysFreeString(m_bstr); }
    BstrOut(const BstrOut&) = delete;
    BstrOut& operator=(const BstrOut&) = delete;
    // Hands the driver the address to write its string to. Use it once per object: a second string
    // written there would overwrite the first without freeing it.
    BSTR* operator&() { return &m_bstr; }
    std::u16string Text() const { return std::u16string(m_bstr, SysStringLen(m_bstr)); }

private:
    BSTR m_bstr = nullptr;
};

// The maker's common-files folder in front of the process's Path, as the HAL service puts it.
void PutCommonFilesFirstInPath() {
    WCHAR folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return;
    }
    constexpr DWORD kPathLimit = 32767;
    std::u16string path(kPathLimit, u'\0');
    const DWORD length = GetEnvironmentVariableW(u"Path", path.data(), kPathLimit);
    // On success the length excludes the terminator, so this trims the buffer to the real text; a
    // Path holding "C:\bin" gives 6. Zero means nothing was read.
    path.resize(length < kPathLimit ? length : 0);
    const std::u16string newPath = std::u16string(folder) + u"\\Morvaleen;" + path;
    SetEnvironmentVariableW(u"Path", newPath.c_str());
}

} // namespace

// The description is searched from where the code ended, so it is found only after the ErrorCode
// element. Without one the code still stands and the description is empty.
DriverAnswer ParseResult(const std::u16string& strResult) {
    std::size_t from = 0;
    const std::u16string code = TextBetween(strResult, u"<ErrorCode>", u"</ErrorCode>", &from);
    DriverAnswer answer{0x8002, u"the driver gave no answer"};
    if (from == std::u16string::npos || code.empty()) {
        return answer;
    }
    try {
        // The code is read as decimal: "32780" becomes 0x800C. Text that is no number, or one too
        // large for long, throws and leaves the 0x8002 answer.
        answer.lCode = static_cast<LONG>(std::stol(platform::Utf16ToUtf8(code)));
    } catch (const std::exception&) {
        return answer;
    }
    answer.strDescription = TextBetween(strResult, u"<Description>", u"</Description>", &from);
    return answer;
}

std::vector<std::u16string> ParseDeviceList(const std::u16string& strList) {
    std::vector<std::u16string> paths;
    std::size_t from = 0;
    for (;;) {
        std::u16string path = TextBetween(strList, u"<![CDATA[", u"]]>", &from);
        // The position ends the loop, not an empty path, so an empty CDATA section is kept as an
        // entry.
        if (from == std::u16string::npos) {
            return paths;
        }
        paths.push_back(std::move(path));
    }
}

std::unique_ptr<ScannerDriver> ScannerDriver::Load(const std::string& fallbackHostPath, std::string* error) {
    // Must come before the load, because the bare module name is looked up through Path.
    PutCommonFilesFirstInPath();
    HMODULE hModule = LoadLibraryW(kModuleName);
    if (hModule == nullptr && !fallbackHostPath.empty()) {
        hModule = LoadLibraryW(platform::ToWindowsPath(fallbackHostPath).c_str());
    }
    if (hModule == nullptr) {
        *error = "the driver scanlld.dll cannot be loaded (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    const auto control = reinterpret_cast<PFN_LLD_CONTROL>(GetProcAddress(hModule, kLLDControlExport));
    const auto read = reinterpret_cast<PFN_LLD_READ>(GetProcAddress(hModule, kLLDReadExport));
    if (control == nullptr || read == nullptr) {
        FreeLibrary(hModule);
        *error = "the driver scanlld.dll lacks its Control or Read export";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here. From here on the object owns
    // the module reference.
    return std::unique_ptr<ScannerDriver>(new ScannerDriver(hModule, control, read));
}

ScannerDriver::ScannerDriver(HMODULE hModule, PFN_LLD_CONTROL control, PFN_LLD_READ read)
    : m_hModule(hModule), m_pfnControl(control), m_pfnRead(read) {}

ScannerDriver::~ScannerDriver() {
    // Close calls into the module, so it has to run before the module is released.
    Close();
    FreeLibrary(m_hModule);
}

DriverAnswer ScannerDriver::Control(DWORD dwCode, const std::u16string* strIn, std::u16string* strOut,
                                    void* pIn, SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut) {
    BSTR in = strIn != nullptr ? SysAllocStringLen(strIn->data(), static_cast<UINT>(strIn->size())) : nullptr;
    BstrOut out;
    BstrOut result;
    // The outcome is taken from the Result text alone; an empty one becomes 0x8002. The handle is
    // null until Open has stored one.
    m_pfnControl(m_pvHandle, dwCode, in, strOut != nullptr ? &out : nullptr, pIn, stSizeIn, pOut, pstSizeOut,
                 &result);
    SysFreeString(in);
    if (strOut != nullptr) {
        *strOut = out.Text();
    }
    return ParseResult(result.Text());
}

DriverAnswer ScannerDriver::ListScanners(std::vector<std::u16string>* paths) {
    std::u16string list;
    const DriverAnswer answer = Control(LLD_CC_GET_DEVICE_LIST, nullptr, &list, nullptr, 0, nullptr, nullptr);
    *paths = ParseDeviceList(list);
    return answer;
}

DriverAnswer ScannerDriver::Open(const std::u16string& path) {
    // Closing first keeps the old handle from being lost, and means the open request itself goes
    // out with a null handle.
    Close();
    void* pvHandle = nullptr;
    SIZE_T stSize = sizeof(pvHandle);
    const DriverAnswer answer = Control(LLD_CC_OPEN_SCANNER, &path, nullptr, nullptr, 0, &pvHandle, &stSize);
    if (answer.Ok() && stSize == sizeof(pvHandle)) {
        m_pvHandle = pvHandle;
    }
    return answer;
}

DriverAnswer ScannerDriver::Lock(DWORD dwTimeout) {
    // The driver gets the address of the local parameter, which lives only until this call
    // returns.
    return Control(LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwTimeout, sizeof(dwTimeout), nullptr, nullptr);
}

DriverAnswer ScannerDriver::Unlock() {
    return Control(LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
}

DriverAnswer ScannerDriver::Close() {
    if (m_pvHandle == nullptr) {
        // The default answer has code 0, so closing with nothing open counts as success.
        return {};
    }
    const DriverAnswer answer = Control(LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    // Dropped even when the driver reports a failure, so a later Close, including the
    // destructor's, does not send the handle again.
    m_pvHandle = nullptr;
    return answer;
}

DriverAnswer ScannerDriver::SupportedSettings(std::u16string* settings) {
    return Control(LLD_CC_GET_SCANNER_SUPPORTED_STRING, nullptr, settings, nullptr, 0, nullptr, nullptr);
}

DriverAnswer ScannerDriver::CurrentSettings(std::u16string* settings) {
    return Control(LLD_CC_GET_SCANNER_CURRENT_STRING, nullptr, settings, nullptr, 0, nullptr, nullptr);
}

DriverAnswer ScannerDriver::SetCurrentSettings(const std::u16string& settings) {
    DriverAnswer answer =
        Control(LLD_CC_SET_SCANNER_CURRENT_STRING, &settings, nullptr, nullptr, 0, nullptr, nullptr);
    std::u16string current;
    // The second request is made only for an adjusted answer. If it fails, the driver's own
    // description stays.
    if (answer.lCode != LLD_VALUE_ADJUSTED || !CurrentSettings(&current).Ok()) {
        return answer;
    }
    const std::optional<SettingChoices> sent = SettingChoices::Read(settings);
    const std::optional<SettingChoices> taken = SettingChoices::Read(current);
    const std::string adjusted = sent && taken ? AdjustedSettingsText(AdjustedSettings(*sent, *taken)) : "";
    if (!adjusted.empty()) {
        answer.strDescription = platform::Utf8ToUtf16(adjusted);
    }
    // The code stays LLD_VALUE_ADJUSTED, so Ok() is false although the settings were accepted;
    // callers must test for that code.
    return answer;
}

DriverAnswer ScannerDriver::Read(BYTE* pbyBuffer, SIZE_T stCapacity, DriverChunk* chunk) {
    // Goes in as the buffer's capacity and comes back as the number of bytes delivered.
    SIZE_T stSize = stCapacity;
    BstrOut meta;
    DWORD dwBoundary = 0;
    const int iGood = m_pfnRead(m_pvHandle, pbyBuffer, &stSize, &meta, &dwBoundary);
    if (iGood == 0) {
        return ParseResult(meta.Text());
    }
    // A size beyond the capacity is not passed on: with a capacity of 1000 and a reported 1200,
    // stBytes is 0 and the answer below is 0x8002.
    chunk->stBytes = stSize <= stCapacity ? stSize : 0;
    chunk->dwBoundary = dwBoundary;
    chunk->meta = ParseChunkMetadata(meta.Text(), &chunk->metaError);
    if (stSize > stCapacity) {
        return {0x8002, u"the driver reported more bytes than the buffer holds"};
    }
    // Success here covers the transfer only; unusable metadata shows in chunk->meta and metaError,
    // which the caller must check.
    return {};
}

} // namespace krnscan
