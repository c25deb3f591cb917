// The function trace: an entry line when a traced operation starts, and on its return a line with
// its output parameters and a line with its result. A CFuncTraceHolder on the operation's stack
// deletes the trace at the end of the scope, so the exit lines are written on every return path,
// after the result and the output parameters have their final values.
#pragma once

#include <cstdarg>
#include <map>
#include <string>

#include "platform/winapi/types.h"
#include "support/log/LogClient.h"
#include "support/log/LogInterface.h"

// How AddOutParams reads the value at a parameter's pointer and hands it to its format.
enum FuncTraceParamKind : int {
    TraceParamBool = 0,         // 8-bit unsigned, passed zero-extended to 32 bits
    TraceParamChar = 1,         // 8-bit signed, sign-extended
    TraceParamByte = 2,         // 8-bit unsigned, zero-extended
    TraceParamWord = 3,         // 16-bit unsigned, zero-extended
    TraceParamInt = 4,          // 32-bit (int, LONG, HRESULT)
    TraceParamShort = 5,        // 16-bit signed, sign-extended
    TraceParamDword = 6,        // 32-bit unsigned
    TraceParamFloat = 7,        // float, passed as double
    TraceParamDouble = 8,       // double
    TraceParamInt64 = 9,        // 64-bit signed
    TraceParamUInt64 = 10,      // 64-bit unsigned
    TraceParamString = 11,      // std::u16string, its text for "%s"
    TraceParamTextPointer = 12, // a BSTR or other wide-text pointer, for "%s" (null prints "(null)")
};

class CFuncTrace {
public:
    // Keeps pointers only: the names and level words belong to the calling object, which outlives
    // the trace. Lines go through the holder, to the log object published when each is written:
    // the object may be withdrawn and deleted while the traced operation runs. Writes
    // "<name> Entered." when the feature level has bit 4.
    CFuncTrace(const WCHAR* pszFunctionName, CLogInterfacePtr* pLogHolder,
               const std::u16string* pstrFeatureName, const LogLevelWord* pFeatureLevel,
               const std::u16string* pstrDataFeatureName, const LogLevelWord* pDataLevel);
    // Writes the output-parameter line and the exit line; never lets an exception out.
    virtual ~CFuncTrace();

    CFuncTrace(const CFuncTrace&) = delete;
    CFuncTrace& operator=(const CFuncTrace&) = delete;

    // "<name>: <text>" under the data feature when the data level has bit 4.
    void TraceV(const WCHAR* pszFormat, std::va_list args);
    void Trace(const WCHAR* pszFormat, ...);

    // Each registers where the operation's result lives (read at exit) and, given a format, traces
    // the operation's input parameters with it. The first registered kind in this order is the one
    // the exit line shows: HRESULT, bool, int, string, pointer, DWORD.
    void SetReturnHResult(const HRESULT* phrResult, const WCHAR* pszFormat = nullptr, ...);
    void SetReturnBool(const bool* pbResult, const WCHAR* pszFormat = nullptr, ...);
    void SetReturnInt(const int* piResult, const WCHAR* pszFormat = nullptr, ...);
    void SetReturnString(const std::u16string* pstrResult, const WCHAR* pszFormat = nullptr, ...);
    void SetReturnPointer(void* const* ppResult, const WCHAR* pszFormat = nullptr, ...);
    void SetReturnDword(const DWORD* pdwResult, const WCHAR* pszFormat = nullptr, ...);

    // Triples of format, pointer and FuncTraceParamKind, ended by a null format or null pointer,
    // registered under the indices 0, 1, 2, ...; a later call replaces entries from index 0 on.
    void AddOutParams(const WCHAR* pszFormat, ...);

private:
    struct OutParam {
        const WCHAR* pszFormat;
        int iKind;
        const void* pValue;
    };

    void WriteLine(LogEntryClass eClass, const std::u16string* pstrFeature, const std::u16string& strText);
    void WriteOutParams();
    void AppendResult(std::u16string& strText) const;
    static std::u16string FormatOutParam(const OutParam& param);

    CLogInterfacePtr* m_pLogHolder;
    const std::u16string* m_pstrFeatureName;
    const std::u16string* m_pstrDataFeatureName;
    const LogLevelWord* m_pFeatureLevel;
    const WCHAR* m_pszFunctionName;
    const LogLevelWord* m_pDataLevel;
    const HRESULT* m_phrResult = nullptr;
    const bool* m_pbResult = nullptr;
    const int* m_piResult = nullptr;
    const std::u16string* m_pstrResult = nullptr;
    void* const* m_ppResult = nullptr;
    const DWORD* m_pdwResult = nullptr;
    std::map<LONG, OutParam> m_OutParams;
};

// Owns the trace of one call, null when tracing is off; deleting it writes the exit lines.
class CFuncTraceHolder {
public:
    CFuncTraceHolder() = default;
    explicit CFuncTraceHolder(CFuncTrace* pFuncTrace) : m_pFuncTrace(pFuncTrace) {}
    virtual ~CFuncTraceHolder();

    CFuncTraceHolder(const CFuncTraceHolder&) = delete;
    CFuncTraceHolder& operator=(const CFuncTraceHolder&) = delete;

    // Takes ownership; a trace held before is deleted first.
    void Attach(CFuncTrace* pFuncTrace);
    CFuncTrace* Get() const { return m_pFuncTrace; }
    CFuncTrace* operator->() const { return m_pFuncTrace; }
    explicit operator bool() const { return m_pFuncTrace != nullptr; }

private:
    CFuncTrace* m_pFuncTrace = nullptr;
};

// The trace that a traced operation of a logging class makes: a new CFuncTrace when the feature
// or the data feature has bit 4 and a log object is published, else null.
CFuncTrace* BeginFuncTrace(CLogClient& client, const WCHAR* pszFunctionName);

// Whether a trace registers its result and input parameters: the data feature has bit 4 and a log
// object is published.
bool IsTracingData(CLogClient& client);

// Where a traced operation's result lives, and how the exit line shows it (see SetReturnInt and
// the others); ReturnsNothing for an operation whose exit line shows none.
struct FuncTraceResult {
    enum class Kind { Nothing, HResult, Bool, Int, String, Pointer, Dword };
    Kind eKind = Kind::Nothing;
    const void* pValue = nullptr;
};
inline FuncTraceResult ReturnsNothing() {
    return {};
}
inline FuncTraceResult ReturnsHResult(const HRESULT* phrResult) {
    return {FuncTraceResult::Kind::HResult, phrResult};
}
inline FuncTraceResult ReturnsBool(const bool* pbResult) {
    return {FuncTraceResult::Kind::Bool, pbResult};
}
inline FuncTraceResult ReturnsInt(const int* piResult) {
    return {FuncTraceResult::Kind::Int, piResult};
}
inline FuncTraceResult ReturnsString(const std::u16string* pstrResult) {
    return {FuncTraceResult::Kind::String, pstrResult};
}
inline FuncTraceResult ReturnsPointer(void* const* ppResult) {
    return {FuncTraceResult::Kind::Pointer, ppResult};
}
inline FuncTraceResult ReturnsDword(const DWORD* pdwResult) {
    return {FuncTraceResult::Kind::Dword, pdwResult};
}

// When the result and the input parameters are registered: only while the data feature is traced
// (IsTracingData at the call's start), or whenever the call is traced at all.
enum class TraceDetail { WithData, Always };

// The trace of a call in one line, for an operation whose trace is only its entry, its exit and
// its parameters: it writes the lines that a CFuncTraceHolder from BeginFuncTrace writes with
//     if (trace && IsTracingData(client)) {            // TraceDetail::WithData
//     if (trace) {                                     // TraceDetail::Always
//         trace->SetReturn<Kind>(pResult, pszFormat, args...);   // or Trace(pszFormat, args...)
//     }
// The arguments are evaluated whether the call is traced or not: they are values, not work.
class CTracedCall {
public:
    // The entry and exit lines only.
    CTracedCall(CLogClient& client, const WCHAR* pszFunctionName)
        : m_Trace(BeginFuncTrace(client, pszFunctionName)) {}

    template <class... Args>
    CTracedCall(CLogClient& client, const WCHAR* pszFunctionName, TraceDetail eDetail, FuncTraceResult result,
                const WCHAR* pszFormat = nullptr, Args... args)
        : m_Trace(BeginFuncTrace(client, pszFunctionName)) {
        if (!m_Trace || (eDetail == TraceDetail::WithData && !IsTracingData(client))) {
            return;
        }
        Register(result);
        if (pszFormat != nullptr) {
            m_Trace->Trace(pszFormat, args...);
        }
    }

    CTracedCall(const CTracedCall&) = delete;
    CTracedCall& operator=(const CTracedCall&) = delete;

    // For the lines an operation adds on its way (output parameters, further data).
    CFuncTrace* operator->() const { return m_Trace.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_Trace); }

private:
    void Register(const FuncTraceResult& result);

    CFuncTraceHolder m_Trace;
};
