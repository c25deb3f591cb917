// CConfigFileWatcher: the file's stamp and bytes compared on each look, and its thread started and stopped.
#include "ConfigFileWatcher.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DiagConfigFile.h"
#include "platform/core/prefix.h"
#include "platform/win32.h"

namespace {

// The file's time stamp is as coarse as the kernel's clock tick, so two writes of the same length
// within one tick look alike by time and size: its bytes tell them apart.
constexpr std::size_t kMostBytesCompared = 1 << 20;

} // namespace

struct CConfigFileWatcher::Stamp {
    long long mtimeNs = 0;
    unsigned long long inode = 0;
    std::string bytes;
    bool present = false;
    bool operator==(const Stamp&) const = default;
};

namespace {

using FileStamp = CConfigFileWatcher::Stamp;

FileStamp StampOf(const std::string& hostPath) {
    struct stat info {};
    if (hostPath.empty() || ::stat(hostPath.c_str(), &info) != 0) {
        return {};
    }
    FileStamp stamp{static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                    static_cast<unsigned long long>(info.st_ino),
                    {},
                    true};
    std::ifstream file(hostPath, std::ios::binary);
    std::vector<char> buffer(kMostBytesCompared);
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    stamp.bytes.assign(buffer.data(), static_cast<std::size_t>(file.gcount()));
    return stamp;
}

// Long enough for any call back the stand-in makes; the watcher is then left.
constexpr DWORD kStopTimeoutMs = 30000;

} // namespace

CConfigFileWatcher::Watch::Watch(std::function<void()> callback) : onChange(std::move(callback)) {}

CConfigFileWatcher::Watch::~Watch() {
    if (hStop != nullptr) {
        CloseHandle(hStop);
    }
}

bool CConfigFileWatcher::Start() {
    auto watch = std::make_shared<Watch>(m_onChange);
    watch->hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watch->hStop == nullptr) {
        return false;
    }
    watch->pBaseline = std::make_unique<Stamp>(StampOf(platform::ToHostPath(diagconfig::kConfigFile)));
    auto* threadShare = new std::shared_ptr<Watch>(watch);
    m_hThread = CreateThread(nullptr, 0, &CConfigFileWatcher::ThreadProc, threadShare, 0, nullptr);
    if (m_hThread == nullptr) {
        delete threadShare;
        return false;
    }
    m_pWatch = std::move(watch);
    return true;
}

void CConfigFileWatcher::Stop() {
    if (m_hThread != nullptr) {
        SetEvent(m_pWatch->hStop);
        WaitForSingleObject(m_hThread, kStopTimeoutMs);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_pWatch.reset();
}

DWORD WINAPI CConfigFileWatcher::ThreadProc(LPVOID lpParameter) {
    const std::unique_ptr<std::shared_ptr<Watch>> share(static_cast<std::shared_ptr<Watch>*>(lpParameter));
    Run(**share);
    return 0;
}

void CConfigFileWatcher::Run(const Watch& watch) {
    // The thread's message queue is made now: made at the thread's end, it would need the host
    // loader's lock, which a module being unloaded holds while it releases this object.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // Events arrive on a thread of the multithreaded apartment.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    const std::string hostPath = platform::ToHostPath(diagconfig::kConfigFile);
    FileStamp last = *watch.pBaseline;
    while (WaitForSingleObject(watch.hStop, diagconfig::kWatchIntervalMs) == WAIT_TIMEOUT) {
        const FileStamp now = StampOf(hostPath);
        if (now == last) {
            continue;
        }
        last = now;
        watch.onChange();
    }
    if (com) {
        CoUninitialize();
    }
}
