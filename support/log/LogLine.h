// The level test that every log line makes before anything of it is formatted, and the line macros
// built on it.
//
// A line is written when the bit of its class is set in the level word it is filed under (the
// feature's or the data feature's) and a log object is published. The word is read first: reading
// the feature's word is what registers the class's features on first use.
//
// The line operations of CLogClient test no level, so a line is written through one of the
// KRN_LOG_* macros: the macro makes the test and only then evaluates the format's arguments, so a
// line that is off costs neither the formatting nor the texts and numbers made for it
// (to_string, conversions, error texts). A function template could skip only the formatting.
#pragma once

#include "support/log/LogClient.h"

// The level word a line is filed under.
enum class LogWord {
    Feature,
    Data,
};

// True when a line of class eClass filed under the word would be written now. The calls are
// virtual, so a derived class that carries its own log block is asked under its own name.
inline bool LogLevelOn(CLogClient& client, LogWord word, LogEntryClass eClass) {
    const ULONG dwLevel = word == LogWord::Data ? client._getDataFlag() : client._getFeatureFlag();
    return (dwLevel & eClass) != 0 && client.GetLogObject() != nullptr;
}

// The client expression is evaluated once; the format and its arguments only when the level is on.
#define KRN_LOG_LINE_IF_ON_(client, word, eClass, write, ...)                                                \
    do {                                                                                                     \
        CLogClient& krnLogLineClient_ = (client);                                                            \
        if (LogLevelOn(krnLogLineClient_, word, eClass)) {                                                   \
            krnLogLineClient_.write(__VA_ARGS__);                                                            \
        }                                                                                                    \
    } while (false)

// KRN_LOG_INFO(client, format, arguments...): one line under the feature.
#define KRN_LOG_ERROR(client, ...)                                                                           \
    KRN_LOG_LINE_IF_ON_(client, LogWord::Feature, LogEntryError, _LogFmtError, __VA_ARGS__)
#define KRN_LOG_WARN(client, ...)                                                                            \
    KRN_LOG_LINE_IF_ON_(client, LogWord::Feature, LogEntryWarn, _LogFmtWarn, __VA_ARGS__)
#define KRN_LOG_INFO(client, ...)                                                                            \
    KRN_LOG_LINE_IF_ON_(client, LogWord::Feature, LogEntryInfo, _LogFmtInfo, __VA_ARGS__)

// KRN_LOG_DATA_INFO(client, format, arguments...): one line under the data feature.
#define KRN_LOG_DATA_ERROR(client, ...)                                                                      \
    KRN_LOG_LINE_IF_ON_(client, LogWord::Data, LogEntryError, _LogDataFmtError, __VA_ARGS__)
#define KRN_LOG_DATA_WARN(client, ...)                                                                       \
    KRN_LOG_LINE_IF_ON_(client, LogWord::Data, LogEntryWarn, _LogDataFmtWarn, __VA_ARGS__)
#define KRN_LOG_DATA_INFO(client, ...)                                                                       \
    KRN_LOG_LINE_IF_ON_(client, LogWord::Data, LogEntryInfo, _LogDataFmtInfo, __VA_ARGS__)
