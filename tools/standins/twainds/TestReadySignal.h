// The data source's own thread that reports a ready transfer to the manager, as a scanner's data
// source does when its device has a page: one call, made while the application may be anywhere.
#pragma once

#include <functional>
#include <thread>

namespace test_twainds {

class TestReadySignal {
public:
    TestReadySignal() = default;
    TestReadySignal(const TestReadySignal&) = delete;
    TestReadySignal& operator=(const TestReadySignal&) = delete;
    ~TestReadySignal() { Join(); }

    // Runs the call on a new thread, after the previous one has ended.
    void Start(std::function<void()> call) {
        Join();
        m_thread = std::thread(std::move(call));
    }
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::thread m_thread;
};

} // namespace test_twainds
