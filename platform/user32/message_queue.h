// The posted-message queue of one thread, and the table that finds a thread's queue by its id.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/core/event_fd.h"
#include "platform/user32/messages.h"
#include "platform/winapi/types.h"

namespace platform {

// The window filter (HWND)-1 of PeekMessageW: messages posted to the thread, not to a window.
inline HWND ThreadMessagesOnly() {
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
}

class MessageQueue {
public:
    static constexpr std::size_t kMaximumMessages = 10000;

    explicit MessageQueue(DWORD threadId);

    const EventFd& Fd() const { return m_newInput; }
    DWORD ThreadId() const { return m_threadId; }

    // Polls readable while input arrived that the owner has not looked at yet.
    int InputDescriptor() const { return m_newInput.Descriptor(); }

    // False with ERROR_NOT_ENOUGH_QUOTA when the queue is full.
    bool Post(const MSG& message);
    void PostQuit(int exitCode);

    // The first message that matches the filter (see PeekMessageW), taken off the queue when
    // remove is set. Marks all queued input as seen, whatever it finds.
    bool Peek(MSG* out, HWND window, UINT first, UINT last, bool remove);

    // Whether any message, seen or not, is waiting.
    bool HasMessages();

private:
    void NoteNewInput();
    void MarkSeen();

    std::mutex m_mutex;
    const DWORD m_threadId;
    EventFd m_newInput;
    bool m_unseen = false;
    std::deque<MSG> m_messages;
    bool m_quitPending = false;
    int m_quitCode = 0;
};

// The calling thread's queue, made on first use; null (with the last error) only when no
// descriptor can be had.
std::shared_ptr<MessageQueue> CurrentThreadQueue();

// The queue of a thread, or null when that thread has none (or has ended).
std::shared_ptr<MessageQueue> FindThreadQueue(DWORD threadId);

// Called when a thread ends: its queue and its windows go away, and its descriptor is closed once
// no poster still holds the queue.
void EndThreadMessageQueue();

} // namespace platform
