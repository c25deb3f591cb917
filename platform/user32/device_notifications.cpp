// Device changes across the prefix go through the platform server, which pushes each published
// change to every connection that subscribed. A process subscribes over a connection of its own,
// read by a thread that queues what arrives; a second thread calls the subscribers, one change at a
// time and in the order of publication, so a slow subscriber never holds up the reading. The queue
// is bounded: when the subscribers fall that far behind, the oldest changes are dropped.
#include "platform/user32/device_notifications.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/prefix.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/core/server_client/server_socket.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr std::size_t kQueueLimit = 1024;
constexpr int kReadPollMs = 1000;

using Callback = std::function<void(const DeviceChange&)>;

struct Subscriber {
    std::shared_ptr<Callback> callback;
    std::uint64_t firstChange; // changes numbered below arrived before it subscribed
};

struct QueuedChange {
    std::uint64_t number;
    DeviceChange change;
};

class DeviceChangeChannel {
public:
    static DeviceChangeChannel& ForProcess() {
        // Per process, as the shared server connection: a child made by fork starts its own.
        static std::atomic<DeviceChangeChannel*> current{nullptr};
        const pid_t self = ::getpid();
        DeviceChangeChannel* channel = current.load();
        if (channel != nullptr && channel->m_owner == self) {
            return *channel;
        }
        // Never freed: its threads run until the end. A parent's channel is kept, never used.
        auto* fresh = new DeviceChangeChannel(self, channel);
        if (current.compare_exchange_strong(channel, fresh)) {
            return *fresh;
        }
        delete fresh;
        return *channel;
    }

    DeviceSubscription Subscribe(Callback callback) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A process pointed at another prefix (a test's fresh one) hears that prefix's server.
        if ((!m_reading || m_readingGeneration != PrefixGeneration()) && !StartReading()) {
            return 0;
        }
        const DeviceSubscription subscription = m_nextSubscription++;
        m_subscribers.emplace(subscription,
                              Subscriber{std::make_shared<Callback>(std::move(callback)), m_nextChange});
        return subscription;
    }

    void Unsubscribe(DeviceSubscription subscription) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_subscribers.erase(subscription);
        // A call of this subscription already under way ends before this returns, unless this is
        // that call: then nothing the callback uses is still in use once the caller lets it go.
        if (std::this_thread::get_id() != m_deliveryThread) {
            m_callEnded.wait(lock, [&] { return m_calling != subscription; });
        }
    }

private:
    DeviceChangeChannel(pid_t owner, DeviceChangeChannel* parent) : m_owner(owner), m_parent(parent) {}

    // With m_mutex held: a subscribing connection and the threads that serve it. A reader of an
    // earlier connection ends at its next turn.
    bool StartReading() {
        const std::uint64_t generation = PrefixGeneration();
        DWORD error = ERROR_SUCCESS;
        std::shared_ptr<ServerConnection> connection = ServerConnection::Connect(PrefixFolder(), &error);
        if (connection == nullptr) {
            SetLastError(error);
            return false;
        }
        protocol::Done done;
        if (const DWORD refused = connection->Call(protocol::SubscribeDeviceChangesRequest{}, &done);
            refused != ERROR_SUCCESS) {
            SetLastError(refused);
            return false;
        }
        const std::uint64_t readerNumber = m_reader + 1;
        try {
            std::thread([this, connection, readerNumber] { ReadLoop(connection, readerNumber); }).detach();
            if (!m_deliveryStarted) {
                std::thread([this] { DeliverLoop(); }).detach();
                m_deliveryStarted = true;
            }
        } catch (const std::system_error&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        m_reader = readerNumber;
        m_reading = true;
        m_readingGeneration = generation;
        return true;
    }

    bool IsCurrentReader(std::uint64_t readerNumber) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return readerNumber == m_reader;
    }

    void ReadLoop(std::shared_ptr<ServerConnection> connection, std::uint64_t readerNumber) {
        std::vector<std::uint8_t> bytes;
        std::vector<UniqueFd> fds;
        while (IsCurrentReader(readerNumber)) {
            pollfd entry{connection->Descriptor(), POLLIN, 0};
            if (::poll(&entry, 1, kReadPollMs) <= 0) {
                continue;
            }
            const PacketResult received = ReceivePacket(entry.fd, &bytes, &fds);
            if (received == PacketResult::WouldBlock) {
                continue;
            }
            if (received != PacketResult::Ok) {
                break;
            }
            Enqueue(bytes, readerNumber);
        }
        // The server has gone: the next subscription connects again.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (readerNumber == m_reader) {
            m_reading = false;
        }
    }

    void Enqueue(const std::vector<std::uint8_t>& bytes, std::uint64_t readerNumber) {
        wire::Reader reader(bytes);
        protocol::PushKind kind{};
        protocol::DeviceChangeMessage message;
        reader(kind, message);
        if (!reader.Complete() || kind != protocol::PushKind::DeviceChange) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (readerNumber != m_reader) {
            return; // a change of the prefix this process has left
        }
        if (m_queue.size() == kQueueLimit) {
            m_queue.pop_front();
        }
        m_queue.push_back(
            QueuedChange{m_nextChange++, DeviceChange{message.arrived, std::move(message.interfacePath),
                                                      std::move(message.classGuid)}});
        m_queued.notify_one();
    }

    // Each callback runs without the lock, so that it may subscribe and unsubscribe; the one
    // running is marked, so that its Unsubscribe from another thread waits for it to end.
    void DeliverLoop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_deliveryThread = std::this_thread::get_id();
        for (;;) {
            m_queued.wait(lock, [this] { return !m_queue.empty(); });
            const QueuedChange next = std::move(m_queue.front());
            m_queue.pop_front();
            std::vector<DeviceSubscription> due;
            for (const auto& [subscription, subscriber] : m_subscribers) {
                if (subscriber.firstChange <= next.number) {
                    due.push_back(subscription);
                }
            }
            for (const DeviceSubscription subscription : due) {
                const auto found = m_subscribers.find(subscription);
                if (found == m_subscribers.end()) {
                    continue; // unsubscribed by an earlier callback of this change
                }
                const std::shared_ptr<Callback> callback = found->second.callback;
                m_calling = subscription;
                lock.unlock();
                (*callback)(next.change);
                lock.lock();
                m_calling = 0;
                m_callEnded.notify_all();
            }
        }
    }

    const pid_t m_owner;
    DeviceChangeChannel* const m_parent;
    std::mutex m_mutex; // everything below
    std::condition_variable m_queued;
    std::condition_variable m_callEnded;
    std::map<DeviceSubscription, Subscriber> m_subscribers;
    std::deque<QueuedChange> m_queue;
    DeviceSubscription m_nextSubscription = 1;
    std::uint64_t m_nextChange = 0;
    bool m_reading = false;
    std::uint64_t m_reader = 0;            // the number of the reader that serves now
    std::uint64_t m_readingGeneration = 0; // the prefix it hears
    bool m_deliveryStarted = false;
    std::thread::id m_deliveryThread;
    DeviceSubscription m_calling = 0; // the subscription whose callback runs now; 0: none
};

} // namespace

void PublishDeviceChange(const DeviceChange& change) {
    std::shared_ptr<ServerConnection> connection = ServerConnection::ForProcess();
    if (connection == nullptr) {
        return;
    }
    protocol::PublishDeviceChangeRequest request;
    request.change = protocol::DeviceChangeMessage{change.arrived, change.interfacePath, change.classGuid};
    protocol::Done done;
    if (const DWORD error = connection->Call(request, &done); error != ERROR_SUCCESS) {
        SetLastError(error);
    }
}

DeviceSubscription SubscribeDeviceChanges(std::function<void(const DeviceChange&)> callback) {
    return DeviceChangeChannel::ForProcess().Subscribe(std::move(callback));
}

void UnsubscribeDeviceChanges(DeviceSubscription subscription) {
    DeviceChangeChannel::ForProcess().Unsubscribe(subscription);
}

} // namespace platform
