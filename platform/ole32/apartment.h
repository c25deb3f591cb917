// Apartments: which threads of the process have initialised COM, and how. A thread joins the
// multithreaded apartment (COINIT_MULTITHREADED) or a single-threaded apartment of its own
// (COINIT_APARTMENTTHREADED, and CoInitialize); a thread that never initialised COM belongs to the
// process's implicit multithreaded apartment while any thread of the process is in the explicit
// one. In-process objects are called directly from whatever thread holds them: no call is
// marshalled between apartments of one process.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"

// S_OK for the thread's first initialisation, S_FALSE for a repeat in the same mode (each needs
// its CoUninitialize), RPC_E_CHANGED_MODE (nothing counted) for the other mode. pvReserved must
// be null and dwCoInit hold only COINIT_ flags (E_INVALIDARG otherwise).
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// A single-threaded apartment.
HRESULT CoInitialize(LPVOID pvReserved);
// Undoes one successful initialisation of the calling thread; the last leaves the apartment.
// Loaded servers stay loaded until CoFreeUnusedLibraries finds them unused.
void CoUninitialize();

namespace platform {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded, ImplicitMultiThreaded };

// The calling thread's apartment: None when it has not initialised COM and no thread of the
// process is in the multithreaded apartment, so COM calls on it answer CO_E_NOTINITIALIZED.
ApartmentKind CurrentApartment();

// Whether the calling thread may use COM now.
inline bool ComUsableOnThisThread() {
    return CurrentApartment() != ApartmentKind::None;
}

// A thread that ends still initialised leaves its apartment: here when its start routine has
// returned (a thread-detach callback, so it runs before the thread's handle is signalled), else
// when its thread-local state is destroyed, just after.
void EndThreadApartment();

} // namespace platform
