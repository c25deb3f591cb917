// CFuncTrace: its entry line, the result and output parameters registered, and its exit lines;
// CFuncTraceHolder, BeginFuncTrace and IsTracingData.
#include "support/log/FuncTrace.h"

#include <cstring>
#include <new>

#include "platform/text/format.h"
#include "platform/win32.h"
#include "support/log/LogLine.h"

namespace {

// A registration that forgets its terminator cannot run away further than this.
constexpr LONG kMaxOutParams = 64;

// The word is loaded on every test, so a level changed while the operation runs counts from the
// next line on.
bool HasTraceBit(const LogLevelWord* pLevel) {
    return pLevel != nullptr && (pLevel->load() & LogEntryInfo) != 0;
}

const WCHAR* TextOf(const std::u16string* pstr) {
    return pstr != nullptr ? pstr->c_str() : u"";
}

template <typename T> T ReadValue(const void* pValue) {
    T value;
    std::memcpy(&value, pValue, sizeof(value));
    return value;
}

} // namespace

// The function name is kept as a pointer too, so its text has to last until the destructor. A null
// name becomes empty text.
CFuncTrace::CFuncTrace(const WCHAR* pszFunctionName, CLogInterfacePtr* pLogHolder,
                       const std::u16string* pstrFeatureName, const LogLevelWord* pFeatureLevel,
                       const std::u16string* pstrDataFeatureName, const LogLevelWord* pDataLevel)
    : m_pLogHolder(pLogHolder), m_pstrFeatureName(pstrFeatureName),
      m_pstrDataFeatureName(pstrDataFeatureName), m_pFeatureLevel(pFeatureLevel),
      m_pszFunctionName(pszFunctionName != nullptr ? pszFunctionName : u""), m_pDataLevel(pDataLevel) {
    if (!HasTraceBit(m_pFeatureLevel)) {
        return;
    }
    try {
        WriteLine(LogEntryInfo, m_pstrFeatureName, std::u16string(m_pszFunctionName) + u" Entered.");
    } catch (...) {
        // A failing log object must not fail the traced operation.
    }
}

// Reads the result and output parameters through the registered pointers, so declare those
// variables before the holder: locals are destroyed in reverse order. Each step catches its own
// exceptions, as one leaving a destructor would end the process.
CFuncTrace::~CFuncTrace() {
    WriteOutParams();

    // Lives outside the try so that a failure in AppendResult still leaves "<name> Exited" to be
    // written below, after the error line.
    std::u16string strExit;
    try {
        strExit = m_pszFunctionName;
        strExit += u" Exited";
        AppendResult(strExit);
    } catch (...) {
        try {
            WriteLine(LogEntryError, m_pstrFeatureName,
                      u"Unhandled exception while trying to log return code");
        } catch (...) {
        }
    }
    try {
        WriteLine(LogEntryInfo, m_pstrFeatureName, strExit);
    } catch (...) {
    }
}

// The level is tested before any formatting, so an untraced call costs little. In a function named
// Foo, the format "n=%d" with 3 gives "Foo: n=3".
void CFuncTrace::TraceV(const WCHAR* pszFormat, std::va_list args) {
    if (!HasTraceBit(m_pDataLevel)) {
        return;
    }
    try {
        std::u16string strText;
        try {
            strText = platform::FormatWideV(pszFormat, args);
        } catch (const std::bad_alloc&) {
            return;
        }
        WriteLine(LogEntryInfo, m_pstrDataFeatureName, m_pszFunctionName + std::u16string(u": ") + strText);
    } catch (...) {
        // A failing log object must not fail the traced operation.
    }
}

void CFuncTrace::Trace(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    TraceV(pszFormat, args);
    va_end(args);
}

// The address is stored whatever the data level is; only the input text depends on it, through
// TraceV, and goes out at once.
void CFuncTrace::SetReturnHResult(const HRESULT* phrResult, const WCHAR* pszFormat, ...) {
    m_phrResult = phrResult;
    if (pszFormat != nullptr) {
        std::va_list args;
        va_start(args, pszFormat);
        TraceV(pszFormat, args);
        va_end(args);
    }
}

void CFuncTrace::SetReturnBool(const bool* pbResult, const WCHAR* pszFormat, ...) {
    m_pbResult = pbResult;
    if (pszFormat != nullptr) {
        std::va_list args;
        va_start(args, pszFormat);
        TraceV(pszFormat, args);
        va_end(args);
    }
}

void CFuncTrace::SetReturnInt(const int* piResult, const WCHAR* pszFormat, ...) {
    m_piResult = piResult;
    if (pszFormat != nullptr) {
        std::va_list args;
        va_start(args, pszFormat);
        TraceV(pszFormat, args);
        va_end(args);
    }
}

// Takes the string object and not its text: the buffer may be reallocated before exit, while the
// object's address stays the same.
void CFuncTrace::SetReturnString(const std::u16string* pstrResult, const WCHAR* pszFormat, ...) {
    m_pstrResult = pstrResult;
    if (pszFormat != nullptr) {
        std::va_list args;
        va_start(args, pszFormat);
        TraceV(pszFormat, args);
        va_end(args);
    }
}

void CFuncTrace::SetReturnPointer(void* const* ppResult, const WCHAR* pszFormat, ...) {
    m_ppResult = ppResult;
    if (pszFormat != nullptr) {
        std::va_list args;
        va_start(args, pszFormat);
        TraceV(pszFormat, args);
        va_end(args);
    }
}

void CFuncTrace::SetReturnDword(const DWORD* pdwResult, const WCHAR* pszFormat, ...) {
    m_pdwResult = pdwResult;
    if (pszFormat != nullptr) {
        std::va_list args;
        va_start(args, pszFormat);
        TraceV(pszFormat, args);
        va_end(args);
    }
}

// For (u"a=%d", &a, TraceParamInt, u"b=%d", &b, TraceParamInt, nullptr) this stores indices 0 and
// 1 and stops at the null format. The terminator must be nullptr: a bare 0 would be passed as an
// int, not as a pointer.
void CFuncTrace::AddOutParams(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    const WCHAR* pszNext = pszFormat;
    for (LONG index = 0; index < kMaxOutParams && pszNext != nullptr; ++index) {
        const void* pValue = va_arg(args, const void*);
        if (pValue == nullptr) {
            break;
        }
        const int iKind = va_arg(args, int);
        // Only pointers are stored, so format and value must last until the trace is deleted.
        // After three entries, a later call with one replaces index 0 and leaves 1 and 2.
        m_OutParams[index] = OutParam{pszNext, iKind, pValue};
        pszNext = va_arg(args, const WCHAR*);
    }
    va_end(args);
}

void CFuncTrace::WriteLine(LogEntryClass eClass, const std::u16string* pstrFeature,
                           const std::u16string& strText) {
    if (m_pLogHolder == nullptr) {
        return;
    }
    // Taken afresh for each line and kept until LogEntry returns; between lines the trace holds
    // nothing, so the log object can be withdrawn meanwhile.
    const CLogObjectHold hold = m_pLogHolder->Hold();
    if (!hold) {
        return;
    }
    hold->LogEntry(eClass, GetCurrentProcessId(), GetCurrentThreadId(), CLogInterface::GetTimeStamp().c_str(),
                   TextOf(pstrFeature), strText.c_str());
}

// Called by the destructor outside any try, so it must contain every exception itself. Two
// parameters come out as one line, such as "Foo: a=1, b=2".
void CFuncTrace::WriteOutParams() {
    if (!HasTraceBit(m_pDataLevel) || m_OutParams.empty()) {
        return;
    }
    // Declared outside the try so that the handler can still log the parameters formatted before
    // the one that failed.
    std::u16string strText;
    try {
        strText = m_pszFunctionName + std::u16string(u": ");
        bool bFirst = true;
        for (const auto& entry : m_OutParams) {
            if (!bFirst) {
                strText += u", ";
            }
            bFirst = false;
            strText += FormatOutParam(entry.second);
        }
        WriteLine(LogEntryInfo, m_pstrDataFeatureName, strText);
    } catch (...) {
        try {
            WriteLine(LogEntryError, m_pstrDataFeatureName, strText + u" Exception Caught.");
        } catch (...) {
            try {
                WriteLine(LogEntryError, m_pstrFeatureName,
                          u"Unhandled exception while trying to log output paramters");
            } catch (...) {
            }
        }
    }
}

// The pointers are followed only now, at exit. The first one that is set wins: an HRESULT of
// 0x80004005 gives ": (0x80004005)", and with none set the line ends in a full stop.
void CFuncTrace::AppendResult(std::u16string& strText) const {
    if (m_phrResult != nullptr) {
        strText += platform::FormatWide(u": (0x%08X)", static_cast<DWORD>(*m_phrResult));
    } else if (m_pbResult != nullptr) {
        strText += platform::FormatWide(u": (%s)", *m_pbResult ? u"TRUE" : u"FALSE");
    } else if (m_piResult != nullptr) {
        strText += platform::FormatWide(u": (%d)", *m_piResult);
    } else if (m_pstrResult != nullptr) {
        strText += platform::FormatWide(u": (%s)", m_pstrResult->c_str());
    } else if (m_ppResult != nullptr) {
        // The cast keeps the low 32 bits: 0x00007FF612345678 is shown as 0x12345678.
        strText +=
            platform::FormatWide(u": (0x%8X)", static_cast<DWORD>(reinterpret_cast<UINT_PTR>(*m_ppResult)));
    } else if (m_pdwResult != nullptr) {
        strText += platform::FormatWide(u": (0x%8X)", *m_pdwResult);
    } else {
        strText += u".";
    }
}

// The kind decides how many bytes are read and what type reaches the format, so all three parts of
// a triple must agree. The byte 0xFF gives 255 as TraceParamByte but -1 as TraceParamChar.
std::u16string CFuncTrace::FormatOutParam(const OutParam& param) {
    const WCHAR* format = param.pszFormat;
    const void* value = param.pValue;
    switch (param.iKind) {
    case TraceParamBool:
    case TraceParamByte:
        return platform::FormatWide(format, static_cast<DWORD>(ReadValue<std::uint8_t>(value)));
    case TraceParamChar:
        return platform::FormatWide(format, static_cast<LONG>(ReadValue<std::int8_t>(value)));
    case TraceParamWord:
        return platform::FormatWide(format, static_cast<DWORD>(ReadValue<std::uint16_t>(value)));
    case TraceParamShort:
        return platform::FormatWide(format, static_cast<LONG>(ReadValue<std::int16_t>(value)));
    case TraceParamInt:
        return platform::FormatWide(format, ReadValue<std::int32_t>(value));
    case TraceParamDword:
        return platform::FormatWide(format, ReadValue<std::uint32_t>(value));
    case TraceParamFloat:
        return platform::FormatWide(format, static_cast<double>(ReadValue<float>(value)));
    case TraceParamDouble:
        return platform::FormatWide(format, ReadValue<double>(value));
    case TraceParamInt64:
        return platform::FormatWide(format, ReadValue<std::int64_t>(value));
    case TraceParamUInt64:
        return platform::FormatWide(format, ReadValue<std::uint64_t>(value));
    // Here the address is that of a string object, used in place; for TraceParamTextPointer it is
    // that of a pointer variable, so text assigned late is still seen.
    case TraceParamString:
        return platform::FormatWide(format, static_cast<const std::u16string*>(value)->c_str());
    case TraceParamTextPointer:
        return platform::FormatWide(format, ReadValue<const WCHAR*>(value));
    default:
        return u"[Unknown Param Type]";
    }
}

CFuncTraceHolder::~CFuncTraceHolder() {
    delete m_pFuncTrace;
    m_pFuncTrace = nullptr;
}

// Attaching the trace already held must do nothing, or it would be deleted and then kept.
void CFuncTraceHolder::Attach(CFuncTrace* pFuncTrace) {
    if (pFuncTrace == m_pFuncTrace) {
        return;
    }
    delete m_pFuncTrace;
    m_pFuncTrace = pFuncTrace;
}

// The feature level is read first because in CLogClient that read also sets up, while the data
// level read does not; the other order could miss a data level not registered yet.
CFuncTrace* BeginFuncTrace(CLogClient& client, const WCHAR* pszFunctionName) {
    const bool bTracing =
        (client._getFeatureFlag() & LogEntryInfo) != 0 || (client._getDataFlag() & LogEntryInfo) != 0;
    if (!bTracing) {
        return nullptr;
    }
    // The default level may have the bit on with no log object published; then there is nothing to
    // trace to.
    if (client.GetLogObject() == nullptr) {
        return nullptr;
    }
    // If memory runs out the call simply goes untraced: the holder accepts null.
    return new (std::nothrow)
        CFuncTrace(pszFunctionName, client.GetLogHolder(), &client.GetFeatureName(),
                   client.FeatureLevelWord(), &client.GetDataFeatureName(), client.DataLevelWord());
}

bool IsTracingData(CLogClient& client) {
    return LogLevelOn(client, LogWord::Data, LogEntryInfo);
}

// The constructor calls this only with a trace present. The casts rely on the Returns helpers
// pairing each kind with its pointer type. No format is passed, so the setters write nothing.
void CTracedCall::Register(const FuncTraceResult& result) {
    CFuncTrace& trace = *m_Trace.Get();
    switch (result.eKind) {
    case FuncTraceResult::Kind::Nothing:
        break;
    case FuncTraceResult::Kind::HResult:
        trace.SetReturnHResult(static_cast<const HRESULT*>(result.pValue));
        break;
    case FuncTraceResult::Kind::Bool:
        trace.SetReturnBool(static_cast<const bool*>(result.pValue));
        break;
    case FuncTraceResult::Kind::Int:
        trace.SetReturnInt(static_cast<const int*>(result.pValue));
        break;
    case FuncTraceResult::Kind::String:
        trace.SetReturnString(static_cast<const std::u16string*>(result.pValue));
        break;
    case FuncTraceResult::Kind::Pointer:
        trace.SetReturnPointer(static_cast<void* const*>(result.pValue));
        break;
    case FuncTraceResult::Kind::Dword:
        trace.SetReturnDword(static_cast<const DWORD*>(result.pValue));
        break;
    }
}
