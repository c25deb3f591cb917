// The class objects this process has registered with CoRegisterClassObject, by cookie.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/ole32/unknown.h"

namespace platform {

class RegisteredClasses {
public:
    static RegisteredClasses& Instance();

    // Keeps a reference to the class object; the cookie is never 0.
    DWORD Add(REFCLSID rclsid, IUnknown* classObject);
    // Sets the platform server's cookie of the registration, once it is published.
    void SetPublished(DWORD cookie, std::uint32_t serverCookie);
    // Takes the registration out; false when there is none. The reference is the caller's to
    // release, outside any lock.
    bool Remove(DWORD cookie, IUnknown** classObject, std::uint32_t* serverCookie);
    // The oldest registered class object of the class, with a reference for the caller, or null.
    IUnknown* Find(REFCLSID rclsid);

private:
    struct Entry {
        CLSID clsid;
        IUnknown* classObject;
        std::uint32_t serverCookie;
    };

    std::mutex m_mutex;
    std::map<DWORD, Entry> m_entries;
    DWORD m_next = 1;
};

} // namespace platform
