// One connection to a TWAIN data source, with the session playing the source manager's part: it
// loads the data source's module, hands it its own entry and memory callbacks, keeps the TWAIN
// state and issues every triplet through an operation that checks the state first, catches what
// the data source throws and answers one 32-bit session result (TWAINSessionResult.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "buttonhal/TWAINValue.h"
#include "interfaces/Twain.h"
#include "platform/user32/messages.h"
#include "platform/winapi/types.h"

class CTWAINSession {
public:
    CTWAINSession();
    ~CTWAINSession();
    CTWAINSession(const CTWAINSession&) = delete;
    CTWAINSession& operator=(const CTWAINSession&) = delete;

    // Identity and the data source's life.
    uint32_t SetApplicationIdentity(const TW_IDENTITY& identity, int32_t id);
    uint32_t ClearApplicationIdentity();
    // An empty path opens the kept one again.
    uint32_t OpenDataSource(const std::u16string& path);
    uint32_t CloseDataSource();
    uint32_t UnloadDataSource();

    // Enabling, transfers and events.
    uint32_t EnableDataSource(HANDLE* phEvent);
    uint32_t DisableDataSource();
    uint32_t SetGrayResponse(TW_GRAYRESPONSE* pResponse);
    uint32_t SetRGBResponse(TW_RGBRESPONSE* pResponse);
    uint32_t GetImageInfo(TW_IMAGEINFO* pInfo);
    uint32_t GetExtImageInfo(TW_EXTIMAGEINFO* pInfo);
    uint32_t GetPageInfo(TW_EXTIMAGEINFO* pInfo);
    // The layout in inches; the data source gets it in its units.
    uint32_t SetImageLayout(const TW_IMAGELAYOUT& layout);
    uint32_t TransferMemoryBlock(TW_IMAGEMEMXFER* pXfer);
    uint32_t SetupMemoryTransfer(TW_SETUPMEMXFER* pSetup);
    uint32_t EndTransfer(bool* pbMorePages);
    uint32_t ResetTransfers();
    uint32_t ProcessEvent(MSG* pMessage, bool* pbDSEvent, TW_UINT16* pwTWMessage);
    uint32_t SendUIMessage(TW_UINT16 message, int32_t value);

    // Capabilities (TWAINCapabilities.cpp).
    uint32_t ResetAllCapabilities();
    uint32_t GetCurrentValue(TW_UINT16 cap, TW_UINT16* pItemType, CTWAINValue* pValue);
    uint32_t GetValueList(TW_UINT16 cap, std::vector<CTWAINValue>* pList, TW_UINT16* pItemType);
    uint32_t SetValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT16 conType, bool empty, CTWAINValue value);
    uint32_t SetHalftones(const char* pszText, TW_UINT16 itemType);
    uint32_t GetFeederEnabledValues(std::vector<CTWAINValue>* pList);

    // Lengths and resolutions between inches and the data source's units (TWAINUnits.cpp).
    CTWAINValue ToInches(CTWAINValue value) const;
    CTWAINValue FromInches(CTWAINValue value) const;

    // The entry points handed to the data source (TWAINSessionTable.cpp for DSMEntry).
    static TW_UINT16 DSMEntry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                              TW_UINT16 MSG, TW_MEMREF pData);
    static TW_HANDLE MemAllocate(TW_UINT32 size);
    static void MemFree(TW_HANDLE handle);
    static TW_MEMREF MemLock(TW_HANDLE handle);
    static void MemUnlock(TW_HANDLE handle);

    // What a data-source callback leaves: the message, state 6 for a ready transfer, the event.
    void OnDataSourceMessage(TW_UINT16 message);

    int32_t SessionId() const { return m_nSessionId; }
    int32_t State() const { return m_nTwainState.load(); }
    TW_UINT16 Units() const { return m_wUnits; }
    TW_UINT16 LastDSMessage() const { return m_wLastDSMessage.load(); }
    HANDLE XferEvent() const { return m_hXferEvent; }
    const TW_IDENTITY& DSIdentity() const { return m_DSIdentity; }
    const TW_IMAGELAYOUT& LastImageLayout() const { return m_LastImageLayout; }

    // The result of a triplet's return code: failures with the data source's condition code.
    uint32_t ComposeResult(TW_UINT16 returnCode);

private:
    bool InState(int32_t lowest, int32_t highest = 7) const;
    // The triplet's return code; false when the data source threw.
    bool Send(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF pData, TW_UINT16* pReturnCode);
    // Send, then ComposeResult; 0x10001 when the data source threw.
    uint32_t SendComposed(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF pData);
    uint32_t LoadDataSource();
    void FreeModule();
    uint32_t NegotiateOpenCapabilities();
    uint32_t SetInches();
    // A capability request that answers a container: MSG_GET or MSG_GETCURRENT.
    uint32_t QueryContainer(TW_UINT16 cap, TW_UINT16 msg, TW_CAPABILITY* pCapability);
    uint32_t ProbeFeederEnabled(bool current, std::vector<CTWAINValue>* pList);
    // MSG_SET with a built, locked container block, which is unlocked first and freed after.
    uint32_t SetContainer(TW_UINT16 cap, TW_UINT16 conType, TW_HANDLE block);
    CTWAINValue ConvertForCaller(TW_UINT16 cap, TW_UINT16 itemType, CTWAINValue value) const;

    int32_t m_nSessionId = 0;
    TW_UINT16 m_wUnits = TWUN_INCHES;
    HWND m_hParentWnd = nullptr;
    HMODULE m_hDSModule = nullptr;
    DSENTRYPROC m_pfnDSEntry = nullptr;
    TW_IDENTITY m_AppIdentity{};
    TW_IDENTITY m_DSIdentity{};
    // Written by data-source callbacks on any thread as well.
    std::atomic<int32_t> m_nTwainState{2};
    HANDLE m_hXferEvent = nullptr;
    std::atomic<TW_UINT16> m_wLastDSMessage{0};
    std::u16string m_strDSPath;
    TW_IMAGELAYOUT m_LastImageLayout{};
};
