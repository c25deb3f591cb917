// Keeps Qt's event loop running while the panel's thread waits with a message-pumping wait (the
// support library's WaitWithMessageLoop): the platform's waits know only their own queue, so the
// panel hands them a hook that processes Qt's pending events between the wait's slices. The hook
// lives while any module does, so it never outlasts the library.
#pragma once

class CQtMessagePump {
public:
    // Installs the hook on the calling thread with the first holder.
    static void Acquire();
    // Removes it with the last.
    static void Release();
};
