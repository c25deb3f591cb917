// Thread detach: what other modules of the platform keep per thread (COM's apartment) is released
// when a thread made by CreateThread ends. The callbacks run on the ending thread once its start
// routine has returned and before its handle is signalled, so that a waiter who sees the thread
// ended sees its state released too. kernel32 knows nothing of the modules that register.
#pragma once

namespace platform {

using ThreadDetachCallback = void (*)();

// A callback registered twice runs once. Unregistering one that a thread is running at that
// moment lets that run finish.
void RegisterThreadDetachCallback(ThreadDetachCallback callback);
void UnregisterThreadDetachCallback(ThreadDetachCallback callback);

// The thread's message queue and windows (user32's) go after every registered callback, which may
// still post or dispatch: user32 installs their release here when the library loads (null removes
// it).
void SetThreadQueueDetachCallback(ThreadDetachCallback callback);

// Runs the registered callbacks, in the order they were registered, and then the queue's release,
// on the calling thread.
void RunThreadDetachCallbacks();

} // namespace platform
