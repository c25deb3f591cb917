// The scanner object's side of its scan job: the scan members, each a call into the job, and the
// host through which the job reaches the object's state, its overridable steps and its device.
#include <new>

#include "lld/core/scanner/EngineLLD.h"

// Connects the scanner object and its scan job in both directions. The CKRNEngineLLD members pass
// a scan call unchanged to m_ScanJob and hand back its result. While it works, the job reaches
// back through CJobHost, which reads and writes the fields of m_Lld directly or calls its methods.
// State, next boundary and pending page condition therefore live in the scanner object, where its
// other methods see the job's changes at once.
LLDError CKRNEngineLLD::Read(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                             DWORD* pdwBoundary) {
    return m_ScanJob.Read(pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
}

LLDError CKRNEngineLLD::PrepareScan() {
    return m_ScanJob.PrepareScan();
}

bool CKRNEngineLLD::GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                                     const std::u16string& strDocumentSourceID, bool bBack) {
    return m_ScanJob.GenerateMetaData(dwBytes, bEndOfImage, pstrMetaData, strDocumentSourceID, bBack);
}

LLDError CKRNEngineLLD::WaitScannerReady(DWORD dwTimeout) {
    return m_ScanJob.WaitScannerReady(dwTimeout);
}

LLDError CKRNEngineLLD::ReadImageBlock(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, DWORD* pdwBoundary) {
    return m_ScanJob.ReadImageBlock(pbyBufferOut, pstActualSizeOut, pdwBoundary);
}

LLDError CKRNEngineLLD::WaitForDataBuffer(DWORD dwTimeout, DWORD* pdwFilled, BYTE* pbySide, BYTE* pbExtra) {
    return m_ScanJob.WaitForDataBuffer(dwTimeout, pdwFilled, pbySide, pbExtra);
}

LLDError CKRNEngineLLD::CheckPageEnd() {
    return m_ScanJob.CheckPageEnd();
}

LLDError CKRNEngineLLD::WaitForNextPage(DWORD* pdwFilled, BYTE* pbExtra) {
    return m_ScanJob.WaitForNextPage(pdwFilled, pbExtra);
}

ScannerState CKRNEngineLLD::CJobHost::State() const {
    return m_Lld.m_ulStatus;
}

// Stores the state without checking the transition. PassThrough runs only in Locked and
// GetScannerInfoString refuses Closed, so the value the job leaves here decides which calls work
// afterwards.
void CKRNEngineLLD::CJobHost::SetState(ScannerState eState) {
    m_Lld.m_ulStatus = eState;
}

DWORD CKRNEngineLLD::CJobHost::NextBoundary() const {
    return m_Lld.m_dwNextBoundary;
}

void CKRNEngineLLD::CJobHost::SetNextBoundary(DWORD dwBoundary) {
    m_Lld.m_dwNextBoundary = dwBoundary;
}

LLDError CKRNEngineLLD::CJobHost::PendingPageCondition() const {
    return m_Lld.m_lPendingPageCondition;
}

void CKRNEngineLLD::CJobHost::SetPendingPageCondition(LLDError lCode) {
    m_Lld.m_lPendingPageCondition = lCode;
}

// Goes through the scanner object so that a model's own step can take part. The base PrepareScan
// leads straight back to m_ScanJob.PrepareScan, so calling this from there would recurse.
LLDError CKRNEngineLLD::CJobHost::PrepareScan() {
    return m_Lld.PrepareScan();
}

bool CKRNEngineLLD::CJobHost::GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                                               const std::u16string& strDocumentSourceID, bool bBack) {
    return m_Lld.GenerateMetaData(dwBytes, bEndOfImage, pstrMetaData, strDocumentSourceID, bBack);
}

LLDError CKRNEngineLLD::CJobHost::CancelOperation() {
    return m_Lld.CancelOperation();
}

std::u16string CKRNEngineLLD::CJobHost::GetLastErrorString(LLDError lCode) {
    return m_Lld.GetLastErrorString(lCode);
}

void CKRNEngineLLD::CJobHost::FlushKeyEvents() {
    m_Lld.FlushKeyEvents();
}

void CKRNEngineLLD::CJobHost::SetDeviceTimeout(DWORD dwMilliseconds) {
    m_Lld.SetDeviceTimeout(dwMilliseconds);
}

// Gives the object's configured value, not the limit now in force on the device, which
// FlushKeyEvents reads with GetTimeout.
DWORD CKRNEngineLLD::CJobHost::DeviceTimeout() const {
    return m_Lld.m_dwDeviceTimeout;
}

DWORD CKRNEngineLLD::CJobHost::ChunkCap(bool bCompressed) const {
    return bCompressed ? m_Lld.m_dwChunkLimitBack : m_Lld.m_dwChunkLimitFront;
}

bool CKRNEngineLLD::CJobHost::CancelRequested() const {
    return m_Lld.CancelRequested();
}

HANDLE CKRNEngineLLD::CJobHost::CancelEvent() const {
    return m_Lld.m_hCancelEvent;
}

// The scanner object keeps ownership of the buffer, and the next call frees it, so earlier
// pointers die then. If allocation fails, the result is null and the stored length stays 0, so
// pointer and length agree.
BYTE* CKRNEngineLLD::CJobHost::NewBackground(DWORD dwLength) {
    m_Lld.m_pBackground.reset();
    m_Lld.m_dwBackgroundLength = 0;
    m_Lld.m_pBackground.reset(new (std::nothrow) BYTE[dwLength]);
    if (m_Lld.m_pBackground) {
        m_Lld.m_dwBackgroundLength = dwLength;
    }
    return m_Lld.m_pBackground.get();
}

// Keeps a copy made by length, so embedded zero characters survive and the caller still owns its
// string.
void CKRNEngineLLD::CJobHost::KeepMetadata(BSTR bstrMetadata) {
    m_Lld.m_bstrMetadata.Empty();
    m_Lld.m_bstrMetadata.Attach(SysAllocStringLen(bstrMetadata, SysStringLen(bstrMetadata)));
}
