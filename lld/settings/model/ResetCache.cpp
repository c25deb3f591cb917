// CResetCache: the process's cache, entries found by their inputs, kept most recent first, bounded.
#include "lld/settings/model/ResetCache.h"

#include <algorithm>
#include <utility>

CResetCache& CResetCache::Process() {
    // Destroyed with the module that holds it: the driver's module may be unloaded and loaded
    // again in one process, and what an unloaded module pointed to would be lost.
    static CResetCache cache;
    return cache;
}

bool CResetCache::Find(const ResetInputs& inputs, CSettingsDocumentStore& document, CComBSTR& bstrCurrent,
                       std::u16string& strOutputs) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found =
        std::find_if(m_Entries.begin(), m_Entries.end(),
                     [&inputs](const std::unique_ptr<Entry>& entry) { return entry->inputs == inputs; });
    if (found == m_Entries.end()) {
        return false;
    }
    if (!document.LoadCopyOf((*found)->document)) {
        return false;
    }
    bstrCurrent = (*found)->bstrCurrent;
    strOutputs = (*found)->strOutputs;
    std::rotate(found, found + 1, m_Entries.end());
    return true;
}

void CResetCache::Keep(const ResetInputs& inputs, const CSettingsDocumentStore& document,
                       const CComBSTR& bstrCurrent, const std::u16string& strOutputs) {
    auto entry = std::make_unique<Entry>();
    entry->inputs = inputs;
    if (!entry->document.LoadCopyOf(document)) {
        return;
    }
    entry->bstrCurrent = bstrCurrent;
    entry->strOutputs = strOutputs;
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::erase_if(m_Entries,
                  [&inputs](const std::unique_ptr<Entry>& kept) { return kept->inputs == inputs; });
    if (m_Entries.size() >= kMaxEntries) {
        m_Entries.erase(m_Entries.begin());
    }
    m_Entries.push_back(std::move(entry));
}

void CResetCache::Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
}

std::size_t CResetCache::Size() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}
