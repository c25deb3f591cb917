// One parked request: whose it is (the scanner object, the caller as its connection named it
// when it arrived), the answer its client waits for, and what it asks, one kind of request each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "hal/service/scanner/connection/IParkedScanner.h"
#include "platform/atl/ccombstr.h"
#include "platform/ole32/remote/call_context.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/win32.h"

// A counted reference to the object a request is for.
class ParkedScannerRef {
public:
    ParkedScannerRef() = default;
    explicit ParkedScannerRef(IParkedScanner* pScanner) : m_pScanner(pScanner) {
        if (m_pScanner != nullptr) {
            m_pScanner->AddRef();
        }
    }
    ~ParkedScannerRef() { Reset(); }
    ParkedScannerRef(ParkedScannerRef&& other) noexcept
        : m_pScanner(std::exchange(other.m_pScanner, nullptr)) {}
    ParkedScannerRef& operator=(ParkedScannerRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_pScanner = std::exchange(other.m_pScanner, nullptr);
        }
        return *this;
    }
    ParkedScannerRef(const ParkedScannerRef&) = delete;
    ParkedScannerRef& operator=(const ParkedScannerRef&) = delete;

    void Reset() {
        if (IParkedScanner* pScanner = std::exchange(m_pScanner, nullptr)) {
            pScanner->Release();
        }
    }
    IParkedScanner* Get() const { return m_pScanner; }
    IParkedScanner* operator->() const { return m_pScanner; }

private:
    IParkedScanner* m_pScanner = nullptr;
};

// A lock for dwOwner that waits until the scanner is free or its time-out has passed.
struct ParkedLock {
    DWORD dwOwner = 0;
    DWORD dwTimeout = 0;
    // The tick count at which its wait ends, set when it is parked.
    ULONGLONG ullDeadline = 0;
};

// An open that waits for the open running further up the main thread to return.
struct ParkedOpen {};

// A Read that waits for the open running further up the main thread to return; the texts are
// copies of the caller's.
struct ParkedRead {
    CComBSTR bstrRaster;
    CComBSTR bstrMeta;
    LONG lSessionBoundary = 0;
};

// Who asked: the caller of the request as its connection reported it. A request is served
// later, outside its caller's call, and acts with its caller's rights then as it would have at
// once; empty for a request from this process.
struct ParkedCaller {
    std::optional<platform::ComCaller> caller;
    std::uint64_t channel = 0;

    // The caller of the request that runs on this thread now.
    static ParkedCaller Current();
};

struct ParkedRequest {
    ParkedScannerRef scanner;
    std::shared_ptr<platform::DeferredAnswer> answer;
    ParkedCaller caller;
    std::variant<ParkedLock, ParkedOpen, ParkedRead> what;
};
