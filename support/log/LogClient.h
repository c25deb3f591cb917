// The per-class log mixin: every logging class derives from CLogClient first, so that these fifteen
// virtual operations lead its virtual table in this order, and hands its fixed feature name to the
// constructor. Through it the class registers its feature and data feature (the name followed by
// ".Data") with the module's log object, reads their level words, writes formatted lines and dumps
// large texts into numbered files in the LOGDATA folder.
#pragma once

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

#include "platform/winapi/types.h"
#include "support/log/LogInterface.h"

class CLogClient {
public:
    // pszFeatureName must outlive the object (the classes pass string literals).
    explicit CLogClient(const WCHAR* pszFeatureName);

    CLogClient(const CLogClient&) = delete;
    CLogClient& operator=(const CLogClient&) = delete;

    // Keeps the holder and makes the next GetLogObject register the features again with whatever
    // the holder then holds.
    virtual void SetLogObject2(CLogInterfacePtr* pLogObject);

    // The line operations do not test levels: lines are written through the KRN_LOG_* macros of
    // LogLine.h, which test the level bit and GetLogObject first.
    virtual void _LogFmtError(const WCHAR* pszFormat, ...);
    virtual void _LogFmtWarn(const WCHAR* pszFormat, ...);
    virtual void _LogFmtInfo(const WCHAR* pszFormat, ...);
    virtual void _LogDataFmtError(const WCHAR* pszFormat, ...);
    virtual void _LogDataFmtWarn(const WCHAR* pszFormat, ...);
    virtual void _LogDataFmtInfo(const WCHAR* pszFormat, ...);

    // The feature's level word; sets up when the word is not known yet.
    virtual ULONG _getFeatureFlag();
    // The data feature's level word once known, else the default word; never sets up.
    virtual ULONG _getDataFlag();
    // Sets up when needed; the published log object or null.
    virtual CLogInterface* GetLogObject();
    // Empty until the first set-up.
    virtual const std::u16string& GetFeatureName();
    virtual const std::u16string& GetDataFeatureName();

    // Writes a non-empty text into the next numbered dump file and logs "LARGE FILE <name>" under
    // the data feature with the given class (no line for a class other than 1, 2 or 4).
    virtual void _LogLargeFile(const WCHAR* pszLabel, const WCHAR* pszText, const WCHAR* pszExtension,
                               LogEntryClass eClass);
    virtual void _LogDataFile(const WCHAR* pszLabel, const WCHAR* pszText, LogEntryClass eClass);
    virtual void _LogDataFileXML(const WCHAR* pszLabel, const WCHAR* pszText, LogEntryClass eClass);

    // The words a function trace reads: the registered words, or the default word while a word is
    // not known. Later changes of the words are seen through these addresses.
    const LogLevelWord* FeatureLevelWord() const;
    const LogLevelWord* DataLevelWord() const;

    // The holder the class logs through; a function trace keeps it, not the log object.
    CLogInterfacePtr* GetLogHolder() const { return m_LogObjectRef.GetHolder(); }

protected:
    // Not virtual, so that the fifteen operations stay the first slots; a class deleted through a
    // pointer declares its own virtual destructor.
    ~CLogClient() = default;

    // For a derived class that carries a block of its own in place of its base's: from its
    // constructor, the block starts afresh under the derived class's fixed name.
    void AdoptFeatureName(const WCHAR* pszFeatureName);

    // Hands one finished line (no formatting) to the published log object, held for the call.
    // False when none is published. For the classes that write texts and stamps of their own.
    bool WriteEntry(LogEntryClass eClass, const std::u16string& strFeature, const WCHAR* pszTimeStamp,
                    const WCHAR* pszText);

    // The data level read as _getFeatureFlag reads the feature level: setting up while the word is
    // not known. For the block of the exported functions.
    ULONG DataLevelSettingUp();

private:
    ULONG LevelSettingUp(const std::atomic<LogLevelWord*>& word);
    // Registers the names with the published log object and returns it; null when none is.
    CLogInterface* SetUp();
    void StartLogDataFiles();
    void WriteLineV(LogEntryClass eClass, bool bDataFeature, const char16_t* pszOperation,
                    const WCHAR* pszFormat, std::va_list args);
    std::u16string LogDataPrefix();
    void WriteLargeFileLine(LogEntryClass eClass, const std::u16string& strFileName);

    CLogObjectRef m_LogObjectRef;
    LogLevelWord m_dwDefaultLevel{0};
    std::atomic<LogLevelWord*> m_pFeatureLevel{nullptr};
    std::atomic<LogLevelWord*> m_pDataLevel{nullptr};
    std::u16string m_strFeatureName;
    std::u16string m_strDataFeatureName;
    std::atomic<LONG> m_lFileCounter{0};
    std::u16string m_strLogDataPrefix;
    std::atomic<bool> m_bFilesEnabled{false};
    std::atomic<bool> m_bSetUp{false};

    const WCHAR* m_pszFixedFeatureName;
    // Set-up may run on several threads at once; the names and the prefix are written under this
    // lock, and only before the set-up flag that readers test is raised.
    std::mutex m_SetUpLock;
};
