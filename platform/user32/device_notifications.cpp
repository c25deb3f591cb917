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

#include "platform/winapi/errors.h"
#include "platform/core/prefix.h"
#include "platform/core/server_connection.h"
#include "platform/core/server_socket.h"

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
        if (!m_reading && !StartReading()) {
            return 0;
        }
        const DeviceSubscription subscription = m_nextSubscription++;
        m_subscribers.emplace(subscription,
                              Subscriber{std::make_shared<Callback>(std::move(callback)), m_nextChange});
        return subscription;
    }

    void Unsubscribe(DeviceSubscription subscription) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_subscribers.erase(subscription);
        }
        // A call already under way ends before this returns, unless this is that call.
        if (std::this_thread::get_id() != m_deliveryThread.load()) {
            std::lock_guard<std::mutex> delivering(m_delivering);
        }
    }

private:
    DeviceChangeChannel(pid_t owner, DeviceChangeChannel* parent) : m_owner(owner), m_parent(parent) {}

    // With m_mutex held: a subscribing connection and the threads that serve it.
    bool StartReading() {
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
        try {
            std::thread([this, connection] { ReadLoop(connection); }).detach();
            if (!m_deliveryStarted) {
                std::thread([this] { DeliverLoop(); }).detach();
                m_deliveryStarted = true;
            }
        } catch (const std::system_error&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        m_reading = true;
        return true;
    }

    void ReadLoop(std::shared_ptr<ServerConnection> connection) {
        std::vector<std::uint8_t> bytes;
        std::vector<UniqueFd> fds;
        for (;;) {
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
            Enqueue(bytes);
        }
        // The server has gone: the next subscription connects again.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = false;
    }

    void Enqueue(const std::vector<std::uint8_t>& bytes) {
        wire::Reader reader(bytes);
        protocol::PushKind kind{};
        protocol::DeviceChangeMessage message;
        reader(kind, message);
        if (!reader.Complete() || kind != protocol::PushKind::DeviceChange) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.size() == kQueueLimit) {
            m_queue.pop_front();
        }
        m_queue.push_back(
            QueuedChange{m_nextChange++, DeviceChange{message.arrived, std::move(message.interfacePath),
                                                      std::move(message.classGuid)}});
        m_queued.notify_one();
    }

    void DeliverLoop() {
        m_deliveryThread.store(std::this_thread::get_id());
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_queued.wait(lock, [this] { return !m_queue.empty(); });
            const QueuedChange next = std::move(m_queue.front());
            m_queue.pop_front();
            std::vector<std::pair<DeviceSubscription, std::shared_ptr<Callback>>> due;
            for (const auto& [subscription, subscriber] : m_subscribers) {
                if (subscriber.firstChange <= next.number) {
                    due.emplace_back(subscription, subscriber.callback);
                }
            }
            std::lock_guard<std::mutex> delivering(m_delivering);
            lock.unlock();
            for (const auto& [subscription, callback] : due) {
                if (StillSubscribed(subscription)) {
                    (*callback)(next.change);
                }
            }
        }
    }

    bool StillSubscribed(DeviceSubscription subscription) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_subscribers.count(subscription) != 0;
    }

    const pid_t m_owner;
    DeviceChangeChannel* const m_parent;
    std::mutex m_mutex; // everything below but m_delivering
    std::condition_variable m_queued;
    std::map<DeviceSubscription, Subscriber> m_subscribers;
    std::deque<QueuedChange> m_queue;
    DeviceSubscription m_nextSubscription = 1;
    std::uint64_t m_nextChange = 0;
    bool m_reading = false;
    bool m_deliveryStarted = false;
    std::mutex m_delivering; // held while subscribers are called
    std::atomic<std::thread::id> m_deliveryThread{};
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
