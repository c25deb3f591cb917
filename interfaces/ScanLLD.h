// The two exports of scanlld.dll, Control and Read, as the module defines them and as a caller
// binds them by name with GetProcAddress. The module's definitions see these declarations, so a
// definition that strays from them does not compile; callers take the pointer types from here.
#pragma once

#include "platform/oleaut32/bstr.h"
#include "platform/winapi/module_export.h"
#include "platform/winapi/types.h"

// One control code (ScanLLDControlCodes.h) with the inputs and outputs its flag bits name; 1 when
// the operation succeeded, 0 when it failed. *pstrResult receives the Result text either way.
KRN_EXPORT int Control(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                       SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, BSTR* pstrResult);

// The next chunk of the scan into pbyBufferOut: 1 for a chunk, with its metadata in *pstrMetaOut;
// 0 with the Result text in *pstrMetaOut.
KRN_EXPORT int Read(void* pvDevHandle, BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                    DWORD* pdwBoundary);

// Where a chunk of Read stands in the scan job (*pdwBoundary); the driver also keeps the value as
// the next Read's starting point. Callers treat the values as session levels, 1 (lowest) to 6: a
// level reached means every lower one was reached too.
enum LLDSessionBoundary {
    // The chunk lies inside a page side; more data of the same side follows.
    kBoundaryInsideSide = 1,
    // The chunk ends a side; the other side of the same sheet is still to come.
    kBoundarySideEnd = 2,
    // The chunk ends a sheet (or the feeder ran empty in manual feed); the next Read starts the
    // next sheet.
    kBoundarySheetEnd = 3,
    // The job has ended (no more paper, the page limit, an error or a cancel); the next Read
    // starts a new job.
    kBoundaryJobEnd = 6,
};

using PFN_LLD_CONTROL = decltype(&Control);
using PFN_LLD_READ = decltype(&Read);

// The names a caller looks the exports up by.
inline constexpr char kLLDControlExport[] = "Control";
inline constexpr char kLLDReadExport[] = "Read";
