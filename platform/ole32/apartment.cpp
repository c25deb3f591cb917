// The calling thread's apartment, CoInitializeEx, CoInitialize and CoUninitialize, and the apartment's end
// with its thread.
#include "platform/ole32/apartment.h"
#include "platform/core/entry_guard.h"

#include <atomic>

#include "platform/kernel32/process/thread_detach.h"

namespace {

// Threads of the process that are in the explicit multithreaded apartment.
std::atomic<int> g_multiThreadedThreads{0};

class ThreadApartment {
public:
    // A thread that ends without its last CoUninitialize leaves the apartment now.
    ~ThreadApartment() { LeaveAll(); }

    HRESULT Enter(platform::ApartmentKind kind) {
        if (m_initialisations > 0) {
            if (kind != m_kind) {
                return RPC_E_CHANGED_MODE;
            }
            ++m_initialisations;
            return S_FALSE;
        }
        m_kind = kind;
        m_initialisations = 1;
        if (kind == platform::ApartmentKind::MultiThreaded) {
            g_multiThreadedThreads.fetch_add(1);
        }
        return S_OK;
    }

    void Leave() {
        if (m_initialisations == 0) {
            return;
        }
        if (--m_initialisations == 0 && m_kind == platform::ApartmentKind::MultiThreaded) {
            g_multiThreadedThreads.fetch_sub(1);
        }
    }

    void LeaveAll() {
        if (m_initialisations > 0 && m_kind == platform::ApartmentKind::MultiThreaded) {
            g_multiThreadedThreads.fetch_sub(1);
        }
        m_initialisations = 0;
    }

    platform::ApartmentKind Kind() const {
        if (m_initialisations > 0) {
            return m_kind;
        }
        return g_multiThreadedThreads.load() > 0 ? platform::ApartmentKind::ImplicitMultiThreaded
                                                 : platform::ApartmentKind::None;
    }

private:
    platform::ApartmentKind m_kind = platform::ApartmentKind::None;
    unsigned m_initialisations = 0;
};

ThreadApartment& CurrentThreadApartment() {
    thread_local ThreadApartment apartment;
    return apartment;
}

// A thread of CreateThread leaves its apartment as it ends, before its handle is signalled.
struct ApartmentDetachRegistration {
    ApartmentDetachRegistration() { platform::RegisterThreadDetachCallback(&platform::EndThreadApartment); }
    ~ApartmentDetachRegistration() {
        platform::UnregisterThreadDetachCallback(&platform::EndThreadApartment);
    }
};
const ApartmentDetachRegistration g_detachRegistration;

constexpr DWORD kKnownFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

} // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (pvReserved != nullptr || (dwCoInit & ~kKnownFlags) != 0) {
            return E_INVALIDARG;
        }
        const auto kind = (dwCoInit & COINIT_APARTMENTTHREADED) != 0 ? platform::ApartmentKind::SingleThreaded
                                                                     : platform::ApartmentKind::MultiThreaded;
        return CurrentThreadApartment().Enter(kind);
    });
}

HRESULT CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    platform::GuardLastError([&] { CurrentThreadApartment().Leave(); });
}

namespace platform {

ApartmentKind CurrentApartment() {
    return CurrentThreadApartment().Kind();
}

void EndThreadApartment() {
    CurrentThreadApartment().LeaveAll();
}

} // namespace platform
