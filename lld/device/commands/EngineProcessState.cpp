// The process's copy of the SupportInfo and the device's power-off support, each read and set under its lock.
#include "lld/device/commands/EngineProcessState.h"

#include <atomic>
#include <mutex>

namespace engine_process_state {
namespace {

std::mutex g_SupportInfoLock;
SupportInfo g_SupportInfo{};
std::atomic<PowerOffSupport> g_PowerOffSupport{PowerOffSupport::NotProbed};

} // namespace

SupportInfo GetSupportInfo() {
    std::lock_guard<std::mutex> lock(g_SupportInfoLock);
    return g_SupportInfo;
}

void SetSupportInfo(const SupportInfo& supportInfo) {
    std::lock_guard<std::mutex> lock(g_SupportInfoLock);
    g_SupportInfo = supportInfo;
}

PowerOffSupport GetPowerOffSupport() {
    return g_PowerOffSupport.load();
}

void SetPowerOffSupport(PowerOffSupport support) {
    g_PowerOffSupport.store(support);
}

void Reset() {
    SetSupportInfo(SupportInfo{});
    SetPowerOffSupport(PowerOffSupport::NotProbed);
}

} // namespace engine_process_state
