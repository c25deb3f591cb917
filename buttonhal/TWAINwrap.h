// The scanning engine of the button adapter: opens the scanner's TWAIN data source through a
// CTWAINSession under its own application identity, turns the button application's scan record
// into capability negotiation (TWAINConfig.cpp, row by row), runs a page-by-page memory transfer of whole
// lines (TWAINScan.cpp) and maps TWAIN results to _PLSTATUS values.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/HardwareInterfaceRecords.h"
#include "support/log/LogClient.h"

class CTWAINSession;

class CTWAINwrap : public CLogClient {
public:
    CTWAINwrap();

    virtual uint32_t Open(_PLSCANINFO* pInfo, const std::u16string& strDSPath);
    virtual uint32_t Close(_PLSCANINFO* pInfo);
    virtual uint32_t GetADFStatus();
    virtual uint32_t Config(_PLSCANINFO* pInfo);
    virtual uint32_t Start(_PLSCANINFO* pInfo);
    virtual uint32_t Read(_PLSCANINFO* pInfo, uint8_t* pBuffer, uint32_t size, uint32_t* pStatus,
                          bool* pbEndOfPage);
    virtual uint32_t Finish(_PLSCANINFO* pInfo);
    virtual uint32_t Cancel();
    // A tone table of 256 8-bit entries (or 65536 16-bit ones for a size of at least 65536
    // bytes) for the channel (0 grey, 1 red, 2 green, 3 blue); false for a size below 256.
    virtual bool BuildToneTable(int channel, const _PLSCANINFO& info, uint8_t* pTable, size_t size);
    virtual uint32_t MapTWAINResult(uint32_t result);
    // Closes the data source. Virtual, unlike the Windows class, so that the adapter deletes the
    // model's derived wrapper through this base.
    virtual ~CTWAINwrap();

    CTWAINwrap(const CTWAINwrap&) = delete;
    CTWAINwrap& operator=(const CTWAINwrap&) = delete;

    int32_t InstanceId() const { return m_nInstanceId; }

protected:
    // The session of m_nInstanceId; null when there is none.
    CTWAINSession* Session() const;

private:
    // Closes the data source and clears the identity after a custom message failed with 0x10001.
    void Abandon(CTWAINSession& session);
    uint32_t BeginJob(CTWAINSession& session, const _PLSCANINFO& info);
    uint32_t WaitForPage(CTWAINSession& session);
    uint32_t TakeImageInfo(CTWAINSession& session, _PLSCANINFO* pInfo);
    void ReadPageInfo(CTWAINSession& session, _PLSCANINFO* pInfo, bool extended);

    uint64_t m_ulPageBytesRead = 0;
    uint64_t m_ulPageBytes = 0;
    // The data source gave no page length: the page ends when it says the transfer is done.
    bool m_bLengthUnknown = false;
    uint32_t m_ulEmptyReads = 0;
    bool m_bStarted = false;
    bool m_bJobDone = false;
    bool m_bMorePending = false;
    int32_t m_nInstanceId = 0;
    uint32_t m_ulLastReadStatus = PLHARDWARE_STATUS_OK;
};
