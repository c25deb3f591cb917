// RegisteredClasses: the cookies of this process's class objects, their publication, removal and lookup by
// class.
#include "platform/ole32/registered_classes.h"

namespace platform {

// Keeps a process-wide table of class objects by cookie, with one mutex around the entries. Add
// takes a reference that the table owns, Remove passes that same reference on to its caller, and
// Find hands out an extra one. The server's cookie stays 0 until SetPublished fills it in.
RegisteredClasses& RegisteredClasses::Instance() {
    static RegisteredClasses* classes = new RegisteredClasses; // a server may revoke at exit
    return *classes;
}

DWORD RegisteredClasses::Add(REFCLSID rclsid, IUnknown* classObject) {
    classObject->AddRef();
    std::lock_guard lock(m_mutex);
    const DWORD cookie = m_next++;
    m_entries.emplace(cookie, Entry{rclsid, classObject, 0});
    return cookie;
}

void RegisteredClasses::SetPublished(DWORD cookie, std::uint32_t serverCookie) {
    std::lock_guard lock(m_mutex);
    if (const auto found = m_entries.find(cookie); found != m_entries.end()) {
        found->second.serverCookie = serverCookie;
    }
}

bool RegisteredClasses::Remove(DWORD cookie, IUnknown** classObject, std::uint32_t* serverCookie) {
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(cookie);
    if (found == m_entries.end()) {
        return false;
    }
    *classObject = found->second.classObject;
    *serverCookie = found->second.serverCookie;
    m_entries.erase(found);
    return true;
}

IUnknown* RegisteredClasses::Find(REFCLSID rclsid) {
    std::lock_guard lock(m_mutex);
    // Cookies count up and the map walks them in ascending order: of 3 and 7 for one class, 3
    // wins.
    for (const auto& [cookie, entry] : m_entries) {
        if (entry.clsid == rclsid) {
            // Taken under the lock, since a concurrent Remove could otherwise lead to the last
            // reference being released first.
            entry.classObject->AddRef();
            return entry.classObject;
        }
    }
    return nullptr;
}

} // namespace platform
