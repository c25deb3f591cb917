// MessageQueue and the table of thread queues: posting, peeking and taking messages, and a queue's end with
// its thread.
#include "platform/user32/message_queue.h"

#include <unordered_map>

#include "platform/kernel32/clock.h"
#include "platform/kernel32/process/thread_detach.h"
#include "platform/kernel32/process/threads.h"
#include "platform/user32/message_windows.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Gives each thread that asks for one a queue of posted messages, which other threads reach by
// thread id. CurrentThreadQueue makes the queue and stores it both in the shared table and in a
// thread-local holder; FindThreadQueue hands it to posters. Post and PostQuit add input under the
// queue's mutex and signal its descriptor, and Peek clears that signal before it searches.
// EndThreadMessageQueue undoes both registrations and then destroys the thread's windows.
bool MatchesFilter(const MSG& message, HWND window, UINT first, UINT last) {
    if (window == ThreadMessagesOnly() && message.hwnd != nullptr) {
        return false;
    }
    if (window != nullptr && window != ThreadMessagesOnly() && message.hwnd != window) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return message.message >= first && message.message <= last;
}

class QueueTable {
public:
    static QueueTable& Instance() {
        static QueueTable* table = new QueueTable; // threads may end after main has returned
        return *table;
    }

    void Insert(const std::shared_ptr<MessageQueue>& queue) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Assignment replaces a queue still listed under the same id.
        m_queues[queue->ThreadId()] = queue;
    }

    std::shared_ptr<MessageQueue> Find(DWORD threadId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_queues.find(threadId);
        // The shared pointer is copied under the lock, so the queue outlives a Remove that follows
        // while the caller holds it.
        return found == m_queues.end() ? nullptr : found->second;
    }

    void Remove(const MessageQueue* queue) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_queues.find(queue->ThreadId());
        // The id alone is not enough: if a newer queue has taken its place in the table, that one
        // must stay.
        if (found != m_queues.end() && found->second.get() == queue) {
            m_queues.erase(found);
        }
    }

private:
    std::mutex m_mutex;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> m_queues;
};

// Ends the queue of a thread that was not made by CreateThread when the thread exits.
struct ThreadQueueHolder {
    std::shared_ptr<MessageQueue> queue;
    // The destructor's body runs before the member is destroyed, so EndThreadMessageQueue can
    // still take the queue from the holder.
    ~ThreadQueueHolder() { EndThreadMessageQueue(); }
};

thread_local ThreadQueueHolder t_holder;

// A thread of CreateThread ends its queue as it ends, after what other modules release.
const bool g_queueDetachInstalled = [] {
    SetThreadQueueDetachCallback(&EndThreadMessageQueue);
    return true;
}();

} // namespace

MessageQueue::MessageQueue(DWORD threadId) : m_threadId(threadId), m_newInput(0, false) {}

bool MessageQueue::Post(const MSG& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.size() >= kMaximumMessages) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    m_messages.push_back(message);
    NoteNewInput();
    return true;
}

void MessageQueue::PostQuit(int exitCode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Quit is a flag, not a queued message: it gets through even when the queue is full, and a
    // second call before it is taken just replaces the exit code.
    m_quitPending = true;
    m_quitCode = exitCode;
    NoteNewInput();
}

bool MessageQueue::Peek(MSG* out, HWND window, UINT first, UINT last, bool remove) {
    std::lock_guard<std::mutex> lock(m_mutex);
    MarkSeen();
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (MatchesFilter(*it, window, first, last)) {
            *out = *it;
            if (remove) {
                m_messages.erase(it);
            }
            return true;
        }
    }
    // WM_QUIT is produced only when no posted message matches, and the filter does not apply to
    // it. Without remove the flag stays, so the next Peek can report it again.
    if (!m_quitPending) {
        return false;
    }
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, GetTickCount(), POINT{0, 0}};
    if (remove) {
        m_quitPending = false;
    }
    return true;
}

bool MessageQueue::HasMessages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_messages.empty() || m_quitPending;
}

void MessageQueue::NoteNewInput() {
    // Called with m_mutex held. Several posts before a Peek add a single count, which MarkSeen
    // takes back with one Take. If Add fails, m_unseen stays false and the next post tries again.
    if (!m_unseen && m_newInput.Add(1)) {
        m_unseen = true;
    }
}

void MessageQueue::MarkSeen() {
    if (m_unseen) {
        m_newInput.Take();
        m_unseen = false;
    }
}

std::shared_ptr<MessageQueue> CurrentThreadQueue() {
    if (t_holder.queue != nullptr) {
        return t_holder.queue;
    }
    auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    // A queue without a descriptor is stored nowhere, so a later call starts afresh.
    if (!queue->Fd().IsValid()) {
        SetLastError(queue->Fd().CreationError());
        return nullptr;
    }
    QueueTable::Instance().Insert(queue);
    t_holder.queue = queue;
    return queue;
}

std::shared_ptr<MessageQueue> FindThreadQueue(DWORD threadId) {
    return QueueTable::Instance().Find(threadId);
}

void EndThreadMessageQueue() {
    // The local pointer keeps the queue alive for the ThreadId call below, after the table has let
    // go. With the holder emptied first, a second call on the same thread, from the detach
    // callback and then the holder's destructor, finds null and returns.
    std::shared_ptr<MessageQueue> queue = std::move(t_holder.queue);
    t_holder.queue = nullptr;
    if (queue == nullptr) {
        return;
    }
    QueueTable::Instance().Remove(queue.get());
    DestroyThreadWindows(queue->ThreadId());
}

} // namespace platform
