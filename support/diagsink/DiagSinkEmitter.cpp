// Finding the emitter folder, loading an emitter library from it, refused ones reported, and the libraries
// kept for the next sink.
#include "support/diagsink/DiagSinkEmitter.h"

#include <cstddef>
#include <mutex>

#include "platform/text/format.h"
#include "platform/text/text_helpers.h"
#include "platform/win32.h"
#include "support/utilities/Folders.h"

namespace {

constexpr char16_t kEmitterSubFolder[] = u"Diagnostics\\";

void ReportRefusedEmitter(const std::u16string& strPath, const char16_t* pszReason) {
    const std::u16string line = platform::FormatWide(u"Diagnostics sink: emitter \"%s\" not loaded: %s\n",
                                                     strPath.c_str(), pszReason);
    OutputDebugStringW(line.c_str());
}

// The emitter libraries that destroyed sinks left loaded, one reference each. The next sink that
// loads one of them takes that reference over, so that stopping and starting the sink never adds
// one. Fixed storage: a sink deleted at unload may still come here after other statics went.
constexpr std::size_t kMaxKeptEmitters = 16;
constinit std::mutex g_keptLock;
constinit HMODULE g_keptEmitters[kMaxKeptEmitters] = {};

// True when the module was kept; its entry is then free again.
bool TakeKept(HMODULE hModule) {
    for (HMODULE& kept : g_keptEmitters) {
        if (kept == hModule) {
            kept = nullptr;
            return true;
        }
    }
    return false;
}

} // namespace

bool GetDiagEmitterFolder(std::u16string& strFolder) {
    std::u16string folder;
    if (!GetCommonFilesFolder(folder)) {
        return false;
    }
    strFolder = folder + kEmitterSubFolder;
    return true;
}

bool IsPermittedDiagEmitterPath(const std::u16string& strPath) {
    std::u16string folder;
    if (!GetDiagEmitterFolder(folder) || !platform::StartsWithNoCase(strPath, folder)) {
        return false;
    }
    // A file name directly inside the folder: no further folder, no way out of it.
    const std::u16string name = strPath.substr(folder.size());
    if (name.empty() || name == u"." || name == u"..") {
        return false;
    }
    return name.find_first_of(u"\\/:") == std::u16string::npos;
}

bool CDiagSinkEmitter::IsLoaded() const {
    std::shared_lock lock(m_lock);
    return m_pfnEmit != nullptr;
}

bool CDiagSinkEmitter::Load(const std::u16string& strPath) {
    if (!IsPermittedDiagEmitterPath(strPath)) {
        ReportRefusedEmitter(strPath, u"not a library of the diagnostics folder");
        return false;
    }
    HMODULE hModule = LoadLibraryW(strPath.c_str());
    if (hModule == nullptr) {
        ReportRefusedEmitter(strPath, u"the library does not load");
        return false;
    }
    auto pfnEmit = reinterpret_cast<OrvDiagEmitProc>(GetProcAddress(hModule, kOrvDiagEmitExport));
    if (pfnEmit == nullptr) {
        FreeLibrary(hModule);
        return false;
    }
    {
        std::lock_guard<std::mutex> kept(g_keptLock);
        if (TakeKept(hModule)) {
            // This emitter holds the reference it just took; the kept one goes.
            FreeLibrary(hModule);
        }
    }
    std::unique_lock lock(m_lock);
    m_hModule = hModule;
    m_pfnEmit = pfnEmit;
    return true;
}

CDiagSinkEmitter::~CDiagSinkEmitter() {
    if (m_hModule == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> kept(g_keptLock);
    if (TakeKept(m_hModule)) {
        FreeLibrary(m_hModule);
    }
    for (HMODULE& entry : g_keptEmitters) {
        if (entry == nullptr) {
            entry = m_hModule;
            return;
        }
    }
    // No free entry: the reference stays unrecorded, and the library loaded.
}

void CDiagSinkEmitter::Unload() {
    HMODULE hModule = nullptr;
    {
        std::unique_lock lock(m_lock);
        m_pfnEmit = nullptr;
        hModule = m_hModule;
        m_hModule = nullptr;
    }
    // No line can reach the library any more: the entry was dropped under the exclusive lock.
    if (hModule != nullptr) {
        FreeLibrary(hModule);
    }
}

void CDiagSinkEmitter::Emit(const std::u16string& strCompany, LONG lClass, DWORD dwProcessId,
                            DWORD dwThreadId, const WCHAR* pszTimeStamp, const std::u16string& strSource,
                            const WCHAR* pszText) const {
    std::shared_lock lock(m_lock);
    if (m_pfnEmit == nullptr) {
        return;
    }
    std::u16string strCompanyCopy = strCompany;
    std::u16string strStampCopy = pszTimeStamp != nullptr ? pszTimeStamp : u"";
    std::u16string strSourceCopy = strSource;
    std::u16string strTextCopy = pszText != nullptr ? pszText : u"";
    m_pfnEmit(strCompanyCopy.data(), lClass, dwProcessId, dwThreadId, strStampCopy.data(),
              strSourceCopy.data(), strTextCopy.data());
}
