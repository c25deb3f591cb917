// CLogClient: its feature names and level words, the formatted lines of each level, and the dump files it
// writes.
#include "support/log/LogClient.h"

#include <iterator>
#include <new>
#include <string_view>

#include "platform/text/format.h"
#include "platform/win32.h"
#include "support/log/LogDataFile.h"
#include "support/log/LogLine.h"
#include "support/utilities/Folders.h"

namespace {

const WCHAR kCompany[] = u"Morvaleen";
const WCHAR kLogDataSubPath[] = u"Diagnostics\\LOGDATA";
// Feature "Busy" gets the data feature "Busy.Data".
const WCHAR kDataSuffix[] = u".Data";

// Dump numbers that other objects of the same class (set up in the same second) have taken
// already are skipped; this bounds the search for a free one.
constexpr int kMaxDumpNumberAttempts = 1000;

// Runs inside a catch handler, so it allocates nothing that could throw again.
void ReportUnhandledException(std::u16string_view operation) {
    constexpr std::u16string_view kLead = u"Unhandled exception in ";
    // The zeroed buffer supplies the terminator, which copy does not write. The lead takes 23
    // characters, so an operation is cut at 64 - 23 - 2 = 39, leaving room for the line feed and
    // the final zero.
    WCHAR text[64] = {0};
    std::size_t used = kLead.copy(text, kLead.size());
    used += operation.copy(text + used, std::size(text) - used - 2);
    text[used] = u'\n';
    OutputDebugStringW(text);
}

} // namespace

// Registers nothing yet: names and level words are set by SetUp on first use. The name's text must
// last until then.
CLogClient::CLogClient(const WCHAR* pszFeatureName)
    : m_LogObjectRef(GetProcessLogObject()),
      m_pszFixedFeatureName(pszFeatureName != nullptr ? pszFeatureName : u"") {}

// Puts the object back to its state before set-up, so the next use registers the new name. The
// names are read elsewhere without the lock, so no other thread may be logging through this object
// meanwhile.
void CLogClient::AdoptFeatureName(const WCHAR* pszFeatureName) {
    std::lock_guard<std::mutex> guard(m_SetUpLock);
    m_pszFixedFeatureName = pszFeatureName != nullptr ? pszFeatureName : u"";
    m_pFeatureLevel = nullptr;
    m_pDataLevel = nullptr;
    m_strFeatureName.clear();
    m_strDataFeatureName.clear();
    m_lFileCounter = 0;
    m_strLogDataPrefix.clear();
    m_bFilesEnabled = false;
    m_bSetUp = false;
}

void CLogClient::SetLogObject2(CLogInterfacePtr* pLogObject) {
    m_LogObjectRef.Set(pLogObject);
    m_bSetUp.store(false, std::memory_order_release);
}

// Like its five siblings, it tests no level; WriteLineV uses the operation name only to report an
// exception.
void CLogClient::_LogFmtError(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    WriteLineV(LogEntryError, false, u"_LogFmtError", pszFormat, args);
    va_end(args);
}

void CLogClient::_LogFmtWarn(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    WriteLineV(LogEntryWarn, false, u"_LogFmtWarn", pszFormat, args);
    va_end(args);
}

void CLogClient::_LogFmtInfo(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    WriteLineV(LogEntryInfo, false, u"_LogFmtInfo", pszFormat, args);
    va_end(args);
}

void CLogClient::_LogDataFmtError(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    WriteLineV(LogEntryError, true, u"_LogDataFmtError", pszFormat, args);
    va_end(args);
}

void CLogClient::_LogDataFmtWarn(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    WriteLineV(LogEntryWarn, true, u"_LogDataFmtWarn", pszFormat, args);
    va_end(args);
}

void CLogClient::_LogDataFmtInfo(const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    WriteLineV(LogEntryInfo, true, u"_LogDataFmtInfo", pszFormat, args);
    va_end(args);
}

ULONG CLogClient::_getFeatureFlag() {
    return LevelSettingUp(m_pFeatureLevel);
}

// Unlike the feature level read, this does not set up: until something else has, it answers with
// the default level.
ULONG CLogClient::_getDataFlag() {
    const LogLevelWord* word = m_pDataLevel.load(std::memory_order_acquire);
    return word != nullptr ? word->load() : m_dwDefaultLevel.load();
}

CLogInterface* CLogClient::GetLogObject() {
    if (!m_bSetUp.load(std::memory_order_acquire)) {
        // The object that set-up registered with: one published just after set-up found none must
        // wait for the next call, or a line would go out before the names are set.
        return SetUp();
    }
    // May be null if the object was withdrawn since. The pointer is not held, so use it only as a
    // test; WriteEntry takes its own hold before writing.
    return m_LogObjectRef.GetLog();
}

const std::u16string& CLogClient::GetFeatureName() {
    return m_strFeatureName;
}

const std::u16string& CLogClient::GetDataFeatureName() {
    return m_strDataFeatureName;
}

// Writes the text to a file of its own and then logs that file's name. Empty text creates no file,
// and the line then carries an empty name.
void CLogClient::_LogLargeFile(const WCHAR* pszLabel, const WCHAR* pszText, const WCHAR* pszExtension,
                               LogEntryClass eClass) {
    // The flag goes up only in set-up, and only if the folder was found; before that a dump leaves
    // neither file nor line.
    if (pszLabel == nullptr || pszText == nullptr || pszExtension == nullptr ||
        !m_bFilesEnabled.load(std::memory_order_acquire)) {
        return;
    }
    std::u16string strFileName;
    if (*pszText != 0) {
        const std::u16string strPrefix = LogDataPrefix();
        // Each attempt takes a number of its own, so concurrent dumps of this object never share
        // one, and a number that another object took already moves on to the next.
        for (int attempt = 0; attempt < kMaxDumpNumberAttempts; ++attempt) {
            strFileName = FormatLogDataFileName(strPrefix, m_lFileCounter.fetch_add(1), m_strFeatureName,
                                                pszLabel, pszExtension);
            // Only a taken name is worth another number: with 5 in use, the next try is 6. Success
            // and any other failure both end the search.
            if (WriteNewLogDataFile(strFileName, pszText) != LogDataFileResult::NameTaken) {
                break;
            }
        }
    } else {
        KRN_LOG_INFO(*this, u"<NULLSTRING>");
    }
    WriteLargeFileLine(eClass, strFileName);
}

void CLogClient::_LogDataFile(const WCHAR* pszLabel, const WCHAR* pszText, LogEntryClass eClass) {
    _LogLargeFile(pszLabel, pszText, u"txt", eClass);
}

void CLogClient::_LogDataFileXML(const WCHAR* pszLabel, const WCHAR* pszText, LogEntryClass eClass) {
    _LogLargeFile(pszLabel, pszText, u"xml", eClass);
}

// A registered word is simply read. Otherwise GetLogObject sets up, which may register the word,
// so it is looked up a second time; with no log object the default level applies.
ULONG CLogClient::LevelSettingUp(const std::atomic<LogLevelWord*>& word) {
    if (const LogLevelWord* known = word.load(std::memory_order_acquire)) {
        return known->load();
    }
    if (GetLogObject() == nullptr) {
        return m_dwDefaultLevel.load();
    }
    const LogLevelWord* registered = word.load(std::memory_order_acquire);
    return registered != nullptr ? registered->load() : m_dwDefaultLevel.load();
}

ULONG CLogClient::DataLevelSettingUp() {
    return LevelSettingUp(m_pDataLevel);
}

// Never null: before registration it gives the address of the member default. A trace keeps
// whichever address it got at its start.
const LogLevelWord* CLogClient::FeatureLevelWord() const {
    const LogLevelWord* word = m_pFeatureLevel.load(std::memory_order_acquire);
    return word != nullptr ? word : &m_dwDefaultLevel;
}

const LogLevelWord* CLogClient::DataLevelWord() const {
    const LogLevelWord* word = m_pDataLevel.load(std::memory_order_acquire);
    return word != nullptr ? word : &m_dwDefaultLevel;
}

CLogInterface* CLogClient::SetUp() {
    // Held while the features are registered with it; the caller only tests the result.
    const CLogObjectHold hold = m_LogObjectRef.Hold();
    CLogInterface* pLog = hold.Get();
    if (pLog == nullptr) {
        // The flag stays down, so a later call tries again once an object is published.
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_SetUpLock);
    // Another thread may have finished set-up while this one waited; relaxed order is enough
    // because the lock already orders the two.
    if (m_bSetUp.load(std::memory_order_relaxed)) {
        return pLog;
    }
    // The names never change once set: a second set-up (after SetLogObject2) writes nothing that a
    // logging thread may be reading.
    if (m_strFeatureName != m_pszFixedFeatureName) {
        m_strFeatureName = m_pszFixedFeatureName;
        m_strDataFeatureName = m_strFeatureName + kDataSuffix;
    }
    m_pFeatureLevel.store(pLog->RegisterFeature(m_strFeatureName), std::memory_order_release);
    m_pDataLevel.store(pLog->RegisterFeature(m_strDataFeatureName), std::memory_order_release);
    StartLogDataFiles();
    // Raised last: a thread that sees it reads the names without a lock, so they have to be
    // complete.
    m_bSetUp.store(true, std::memory_order_release);
    return pLog;
}

// SetUp calls this with m_SetUpLock held, so the prefix is written directly; calling LogDataPrefix
// here would lock the same mutex twice.
void CLogClient::StartLogDataFiles() {
    std::u16string strFolder;
    if (!GetCommonAppDataFolder(kCompany, kLogDataSubPath, strFolder, false, false)) {
        return;
    }
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    m_strLogDataPrefix = strFolder + u"\\" + FormatLogDataTimeStamp(utc);
    m_bFilesEnabled.store(true, std::memory_order_release);
}

// Returns a copy, because a second set-up may rewrite the prefix during a dump.
std::u16string CLogClient::LogDataPrefix() {
    std::lock_guard<std::mutex> guard(m_SetUpLock);
    return m_strLogDataPrefix;
}

// Formats, makes sure set-up has run, then writes. No exception gets out: want of memory while
// formatting drops the line silently, and any other is reported as debug output.
void CLogClient::WriteLineV(LogEntryClass eClass, bool bDataFeature, const char16_t* pszOperation,
                            const WCHAR* pszFormat, std::va_list args) {
    try {
        std::u16string strText;
        try {
            strText = platform::FormatWideV(pszFormat, args);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (GetLogObject() == nullptr) {
            return;
        }
        const std::u16string& strFeature = bDataFeature ? m_strDataFeatureName : m_strFeatureName;
        WriteEntry(eClass, strFeature, CLogInterface::GetTimeStamp().c_str(), strText.c_str());
    } catch (...) {
        ReportUnhandledException(pszOperation);
    }
}

bool CLogClient::WriteEntry(LogEntryClass eClass, const std::u16string& strFeature, const WCHAR* pszTimeStamp,
                            const WCHAR* pszText) {
    // Held until LogEntry returns. The object seen by the caller's earlier test may be gone by
    // now; then the line is lost and the result is false.
    const CLogObjectHold hold = m_LogObjectRef.Hold();
    if (!hold) {
        return false;
    }
    hold->LogEntry(eClass, GetCurrentProcessId(), GetCurrentThreadId(), pszTimeStamp, strFeature.c_str(),
                   pszText);
    return true;
}

// The line goes under the data feature; a class other than these three writes none.
void CLogClient::WriteLargeFileLine(LogEntryClass eClass, const std::u16string& strFileName) {
    switch (eClass) {
    case LogEntryError:
        _LogDataFmtError(u"LARGE FILE %s", strFileName.c_str());
        break;
    case LogEntryWarn:
        _LogDataFmtWarn(u"LARGE FILE %s", strFileName.c_str());
        break;
    case LogEntryInfo:
        _LogDataFmtInfo(u"LARGE FILE %s", strFileName.c_str());
        break;
    default:
        break;
    }
}
