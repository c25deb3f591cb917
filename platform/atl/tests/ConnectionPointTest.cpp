// A connection point delivers its events to the advised dispatch sinks, and no longer after
// Unadvise; the sink helper routes dispatch identifier 1 to its handler.
#include <gtest/gtest.h>

#include <span>

#include "platform/atl/connection_point.h"
#include "platform/atl/disp_event.h"
#include "testing/com/ComServerFixture.h"

namespace {

using com_tests::ComServerTest;

// A sink in the manner of a log object that listens for configuration changes.
class ChangeSink : public platform::IDispEventSimpleImpl<1, ChangeSink, &DIID__ITestCounterEvents> {
public:
    // Counts the call before it may unadvise, so a sink that leaves from its handler still records
    // the event that made it leave. The unadvise happens while the event is being delivered, so
    // the connection point has to cope with its list of sinks changing under it.
    HRESULT STDMETHODCALLTYPE OnChanged() {
        ++calls;
        if (unadviseFrom != nullptr) {
            DispEventUnadvise(unadviseFrom);
        }
        // Invoke hands this value back as a VT_I4 result, which the routing test checks.
        return 0;
    }
    static std::span<const platform::DispEventEntry<ChangeSink>> SinkMap() {
        // Static, because the returned span only refers to the array and would dangle if it were a
        // local one.
        static const platform::DispEventEntry<ChangeSink> entries[] = {
            {1, &DIID__ITestCounterEvents, DISPID_TestCounterChanged, &ChangeSink::OnChanged}};
        return entries;
    }

    int calls = 0;
    // A borrowed pointer without a reference of its own; the object must outlive the sink's use of
    // it. Null means the sink stays advised.
    IUnknown* unadviseFrom = nullptr;
};

// Gives each test a fresh counter made through CoCreateInstance. The base fixture is set up first
// and torn down last, so the counter lives entirely within the environment the base provides.
class ConnectionPointTest : public ComServerTest {
protected:
    void SetUp() override {
        ComServerTest::SetUp();
        ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                                   reinterpret_cast<void**>(&m_counter)),
                  S_OK);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and then there may be no counter
        // to release.
        if (m_counter != nullptr) {
            m_counter->Release();
        }
        ComServerTest::TearDown();
    }

    LONG Increment() {
        LONG value = 0;
        EXPECT_EQ(m_counter->Increment(&value), S_OK);
        return value;
    }

    ITestCounter* m_counter = nullptr;
};

TEST_F(ConnectionPointTest, AdvisedSinkReceivesEventsUntilUnadvised) {
    ChangeSink sink;
    EXPECT_EQ(sink.m_dwEventCookie, platform::kDispEventNotAdvised);
    ASSERT_EQ(sink.DispEventAdvise(m_counter), S_OK);
    // A successful advise must give a cookie that differs both from the not-advised mark and from
    // 0, the value a refused Advise writes.
    EXPECT_NE(sink.m_dwEventCookie, platform::kDispEventNotAdvised);
    EXPECT_NE(sink.m_dwEventCookie, 0u);

    Increment();
    Increment();
    EXPECT_EQ(sink.calls, 2);

    ASSERT_EQ(sink.DispEventUnadvise(m_counter), S_OK);
    EXPECT_EQ(sink.m_dwEventCookie, platform::kDispEventNotAdvised);
    Increment();
    EXPECT_EQ(sink.calls, 2);
}

TEST_F(ConnectionPointTest, EverySinkHearsEachEventAndASinkMayLeaveFromItsHandler) {
    ChangeSink leaving;
    ChangeSink staying;
    leaving.unadviseFrom = m_counter;
    ASSERT_EQ(leaving.DispEventAdvise(m_counter), S_OK);
    ASSERT_EQ(staying.DispEventAdvise(m_counter), S_OK);
    EXPECT_NE(leaving.m_dwEventCookie, staying.m_dwEventCookie);

    Increment();
    Increment();
    // The first event reaches both sinks and the second only staying, hence 1 and 2. A delivery
    // that lost its place when leaving dropped out could miss staying on the first event, and the
    // count of 2 would show it.
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(staying.calls, 2);
    EXPECT_EQ(staying.DispEventUnadvise(m_counter), S_OK);
}

TEST_F(ConnectionPointTest, RefusesWhatCannotConnect) {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(m_counter->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    // ITestCounter is an interface the object implements, not one it calls out on, so it has no
    // connection point.
    EXPECT_EQ(container->FindConnectionPoint(IID_ITestCounter, &point), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point, nullptr);
    ASSERT_EQ(container->FindConnectionPoint(DIID__ITestCounterEvents, &point), S_OK);

    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, DIID__ITestCounterEvents);
    IConnectionPointContainer* back = nullptr;
    EXPECT_EQ(point->GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, container);
    // GetConnectionPointContainer added a reference for its caller, separate from the one
    // container holds.
    back->Release();

    // An object that is no sink of the interface: the counter itself.
    DWORD cookie = 1;
    EXPECT_EQ(point->Advise(m_counter, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);

    ChangeSink sink;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(&sink), &cookie), S_OK);
    // The sink is a local variable, so it has to be disconnected before the test ends. Repeating
    // the call with the same cookie fails, which shows that a cookie is spent once used.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    point->Release();
    container->Release();
}

TEST(DispEventSinkTest, InvokeRoutesDispatchIdentifierOneAndIgnoresOthers) {
    ChangeSink sink;
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Calls Invoke directly with no connection point involved, so this covers just the lookup in
    // the sink map and the conversion of the handler's return value.
    EXPECT_EQ(sink.Invoke(DISPID_TestCounterChanged, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr,
                          nullptr),
              S_OK);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);

    // An event the sink does not handle is accepted and changes nothing.
    EXPECT_EQ(sink.Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(sink.calls, 1);

    VARIANT argument;
    VariantInit(&argument);
    DISPPARAMS one{&argument, nullptr, 1, 0};
    EXPECT_EQ(
        sink.Invoke(DISPID_TestCounterChanged, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
        DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(sink.calls, 1);

    IUnknown* asEvents = nullptr;
    EXPECT_EQ(sink.QueryInterface(DIID__ITestCounterEvents, reinterpret_cast<void**>(&asEvents)), S_OK);
    // The event interface is a dispatch interface with no methods of its own, so the sink answers
    // for its IID with its plain IDispatch pointer.
    EXPECT_EQ(asEvents, static_cast<IDispatch*>(&sink));
    EXPECT_EQ(sink.QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&asEvents)), E_NOINTERFACE);
}

} // namespace
