// The test TWAIN data source: one connection at a time, TWAIN states 3 to 7, the capabilities and
// image triplets that the button adapter sends, buffered memory transfer of a generated duplex
// job, the faults a test asks for, and a transcript of every triplet.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/Twain.h"
#include "tools/standins/twainds/TestCapabilities.h"
#include "tools/standins/twainds/TestDataSourceConfig.h"
#include "tools/standins/twainds/TestImageJob.h"
#include "tools/standins/twainds/TestMemory.h"
#include "tools/standins/twainds/TestReadySignal.h"
#include "tools/standins/twainds/TestTranscript.h"

namespace test_twainds {

class CTestDataSource {
public:
    CTestDataSource();
    ~CTestDataSource();
    CTestDataSource(const CTestDataSource&) = delete;
    CTestDataSource& operator=(const CTestDataSource&) = delete;

    // The body of DS_Entry. Throws only the exception a "Fail=...,throw" line asks for.
    TW_UINT16 Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

private:
    struct Answer {
        TW_UINT16 returnCode = TWRC_SUCCESS;
        TW_UINT16 conditionCode = TWCC_SUCCESS;
        std::string detail;
    };
    static Answer Fail(TW_UINT16 conditionCode, std::string detail = {}) {
        return {TWRC_FAILURE, conditionCode, std::move(detail)};
    }

    void LoadConfiguration();
    // "cap=CCCC", and for MSG_SET the container, for a capability triplet that is refused early.
    std::string CapabilityDetail(TW_UINT16 msg, TW_MEMREF data);
    TestFault* MatchFault(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    Answer Dispatch(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    Answer Identity(pTW_IDENTITY origin, TW_UINT16 msg, TW_MEMREF data);
    Answer EntryPoint(TW_UINT16 msg, TW_MEMREF data);
    Answer Status(TW_UINT16 msg, TW_MEMREF data) const;
    Answer Capability(TW_UINT16 msg, TW_MEMREF data);
    Answer SetCapability(TestCapability& capability, const TW_CAPABILITY& request);
    Answer UserInterface(TW_UINT16 msg, TW_MEMREF data);
    Answer Event(TW_UINT16 msg, TW_MEMREF data);
    Answer PendingTransfers(TW_UINT16 msg, TW_MEMREF data);
    Answer SetupMemoryTransfer(TW_UINT16 msg, TW_MEMREF data);
    Answer ImageInfo(TW_UINT16 msg, TW_MEMREF data);
    Answer ImageLayout(TW_UINT16 msg, TW_MEMREF data);
    Answer MemoryTransfer(TW_UINT16 msg, TW_MEMREF data);
    Answer Response(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    Answer ExtendedImageInfo(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    // A call into the manager, with copies of what it needs.
    struct TestManagerCall {
        DSMENTRYPROC manager;
        TW_IDENTITY own;
        TW_IDENTITY app;
        bool byCallback;
        TW_UINT16 message;
    };

    TW_IDENTITY OwnIdentity() const;
    TestImageGeometry NextGeometry();
    void SignalReady();
    TestManagerCall ManagerCall(TW_UINT16 message) const;
    void CallManager(TestManagerCall call);
    void EndJob();

    TestDataSourceConfig m_config;
    bool m_configured = false;
    TestTranscript m_transcript;
    TestMemory m_memory;
    TestCapabilities m_caps;
    TestImageJob m_job;
    TestReadySignal m_signal;

    int m_state = 3;
    TW_UINT16 m_condition = TWCC_SUCCESS;
    TW_IDENTITY m_appIdentity{};
    TW_IDENTITY m_ownIdentity{};
    double m_frame[4] = {0, 0, 8.5, 11}; // left, top, right, bottom in inches; set at open
    std::uintptr_t m_enableCookie = 0;
    std::uint32_t m_scanDirection = 0;
    std::uint32_t m_rawDataFormat = 0;
};

} // namespace test_twainds
