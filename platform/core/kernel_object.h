// The base of everything a HANDLE can name: events, semaphores, threads, processes, the named
// objects served by the platform server, file mappings and device files.
#pragma once

namespace platform {

class KernelObject {
public:
    KernelObject() = default;
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // The descriptor that polls readable while the object is signalled, or -1 for an object that
    // cannot be waited on. It must stay open for the object's whole life: a wait may still hold
    // the object after its last handle was closed.
    virtual int WaitDescriptor() const { return -1; }

    // A wait found the descriptor readable and is about to report this object. Take what the wait
    // takes (an auto-reset signal, one semaphore count) and answer true; answer false when it is
    // gone already (another waiter, or the server, decided otherwise) and the wait goes on. An
    // object that answers false must have its descriptor stop polling readable, or the wait spins.
    virtual bool CompleteWait() { return true; }

    // Whether the object is known to be signalled without asking its descriptor: a wait then
    // completes it without a system call (an event set before its wait, the common case of a
    // device request answered at once). False when unknown; the descriptor decides.
    virtual bool IsKnownSignalled() const { return false; }

    // Give back what CompleteWait took: a wait for all objects that could not take every one of
    // them takes none.
    virtual void UndoWait() {}

    // One handle to the object is being closed (the object itself lives while a wait holds it).
    virtual void OnClose() {}
};

} // namespace platform
