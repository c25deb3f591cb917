// The function trace: lines by feature and data level, early returns, no log object, the result kinds and
// output parameters registered and read at exit.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogClient.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace {

using testing_support::FakeLogObject;
using testing_support::Line;
using testing_support::LoggedLine;

// The same text that CTracedSample hands to its base constructor. Levels are set and lines
// compared by this name, so a change in one place only would leave the sample logging under words
// the tests never touch.
const std::u16string kTracedFeature = u"Traced Sample";
// The name CLogClient derives for the data feature, the feature name followed by ".Data". It is
// spelled out here so that the expected lines do not depend on the code under test.
const std::u16string kTracedDataFeature = u"Traced Sample.Data";

// Keeps the class, feature and text of each recorded line and drops the rest, so expected lists
// compare by equality without time stamps or process and thread ids.
std::vector<Line> LinesOf(const FakeLogObject& log) {
    std::vector<Line> lines;
    for (const LoggedLine& line : log.Lines()) {
        lines.push_back({line.level, line.feature, line.message});
    }
    return lines;
}

// Entry and exit lines are filed under the feature, even when it is the data level that lets the
// exit line through.
Line Info(const std::u16string& message) {
    return {LogEntryInfo, kTracedFeature, message};
}
// Parameter lines, output-parameter lines and the lines of Trace are filed under the data feature.
Line DataInfo(const std::u16string& message) {
    return {LogEntryInfo, kTracedDataFeature, message};
}

// A traced operation written as every traced operation of the system is written.
class CTracedSample : public CLogClient {
public:
    CTracedSample() : CLogClient(u"Traced Sample") {}

    HRESULT LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
        // Declared before the trace because locals are destroyed in reverse order: the trace reads
        // this variable through its address as it ends, so it must still be alive then.
        HRESULT hr = S_OK;
        CFuncTraceHolder trace(BeginFuncTrace(*this, u"CTracedSample::LockScanner"));
        // The result is registered only while the data level is on. With the feature level alone
        // the exit line is therefore the plain "Exited." without a value.
        if (trace && IsTracingData(*this)) {
            trace->SetReturnHResult(&hr, u"LONG lPID = 0x%08X, DWORD dwTimeout = %d", lPID, dwTimeout);
        }
        // Registered before the null test below, and before the value is written: the trace reads
        // the variable at exit, so a successful call shows 0x00000001. A null lpStatus registers
        // nothing and gives no output line.
        if (trace) {
            trace->AddOutParams(u"*lpStatus = 0x%08X", lpStatus, TraceParamDword, nullptr);
        }
        if (lpStatus == nullptr) {
            // The result goes into hr before the return because the trace reads hr, not the value
            // handed to the caller. Returning E_INVALIDARG directly would leave S_OK in the exit
            // line.
            hr = E_INVALIDARG;
            return hr;
        }
        *lpStatus = 1;
        return hr;
    }
};

class FuncTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The level words sit in static storage of the module and outlast each fixture's log
        // object, so every test starts by putting both back to 0.
        testing_support::SetFeatureLevels(log, kTracedFeature, 0, 0);
        GetProcessLogObject()->Set(&log);
    }
    // The log object is a member of the fixture, while the holder is static and deletes whatever
    // it still publishes at unload. Withdrawing it here keeps the holder from pointing at a
    // destroyed object.
    void TearDown() override { GetProcessLogObject()->Set(nullptr); }

    // A trace on words of the test's own, for the parts that do not need a logging class.
    CFuncTrace* MakeTrace(DWORD featureLevel, DWORD dataLevel) {
        // Both words are set before the trace is built, since the constructor already tests the
        // feature level for its "Entered." line. The trace keeps the words' addresses, so a test
        // can change a level while the trace is alive. The caller owns the returned trace and puts
        // it into a holder.
        featureWord = featureLevel;
        dataWord = dataLevel;
        return new CFuncTrace(u"F", GetProcessLogObject(), &kTracedFeature, &featureWord, &kTracedDataFeature,
                              &dataWord);
    }

    FakeLogObject log;
    // A holder separate from the process's one, for log objects that throw. Its destructor deletes
    // an object that is still published, so a log object on a test's stack must be withdrawn
    // before the fixture ends.
    CLogInterfacePtr failingHolder;
    LogLevelWord featureWord{0};
    LogLevelWord dataWord{0};
};

// Runs the same call under five pairs of levels. Level 3 holds only the error and warning bits (1
// and 2), so it writes nothing, while 5 (4 and 1) contains the information bit and behaves as 4.
// With levels 0 and 4 there is no "Entered." line, yet the exit line with its result appears under
// the feature.
TEST_F(FuncTraceTest, LinesFollowTheFeatureAndDataLevels) {
    const std::u16string name = u"CTracedSample::LockScanner";
    const Line entered = Info(name + u" Entered.");
    // The argument 42 is 0x2A, shown with eight digits by "%08X"; the timeout goes through "%d"
    // and stays decimal.
    const Line params = DataInfo(name + u": LONG lPID = 0x0000002A, DWORD dwTimeout = 100");
    const Line status = DataInfo(name + u": *lpStatus = 0x00000001");
    struct Case {
        DWORD featureLevel;
        DWORD dataLevel;
        std::vector<Line> expected;
    } cases[] = {
        {0, 0, {}},
        {3, 3, {}},
        {4, 0, {entered, Info(name + u" Exited.")}},
        {0, 4, {params, status, Info(name + u" Exited: (0x00000000)")}},
        {5, 4, {entered, params, status, Info(name + u" Exited: (0x00000000)")}},
    };
    // One object serves all the cases, so its features are registered once and the later level
    // changes must reach it through the words it already knows.
    CTracedSample sample;
    for (const Case& c : cases) {
        testing_support::SetFeatureLevels(log, kTracedFeature, c.featureLevel, c.dataLevel);
        log.Clear();
        // Starts at 0 in each case, so the 0x00000001 in the output line can only come from the
        // call itself.
        LONG lStatus = 0;
        EXPECT_EQ(sample.LockScanner(42, &lStatus, 100), S_OK);
        EXPECT_EQ(LinesOf(log), c.expected) << "levels " << c.featureLevel << "/" << c.dataLevel;
    }
}

// The result variable holds S_OK when it is registered and E_INVALIDARG (0x80070057) when the
// function returns. The exit line must show the later value, and the null output pointer must
// leave no line of its own.
TEST_F(FuncTraceTest, EarlyReturnWritesTheFinalResultAndNoUnregisteredOutput) {
    testing_support::SetFeatureLevels(log, kTracedFeature, 0, 4);
    CTracedSample sample;
    EXPECT_EQ(sample.LockScanner(1, nullptr, 0), E_INVALIDARG);
    const std::u16string name = u"CTracedSample::LockScanner";
    EXPECT_EQ(LinesOf(log),
              (std::vector<Line>{DataInfo(name + u": LONG lPID = 0x00000001, DWORD dwTimeout = 0"),
                                 Info(name + u" Exited: (0x80070057)")}));
}

// Both levels are fully on for information lines, so the missing log object is the only thing that
// can prevent the trace. The operation has to work unchanged with an empty holder.
TEST_F(FuncTraceTest, NoTraceWithoutALogObject) {
    testing_support::SetFeatureLevels(log, kTracedFeature, 4, 4);
    CTracedSample sample;
    GetProcessLogObject()->Set(nullptr);
    EXPECT_EQ(BeginFuncTrace(sample, u"F"), nullptr);
    LONG status = 0;
    EXPECT_EQ(sample.LockScanner(1, &status, 0), S_OK);
    EXPECT_TRUE(log.Lines().empty());
}

// When several result kinds are registered, one of them is shown, in the order HRESULT, bool, int,
// text, pointer, DWORD. Each row adds or swaps kinds so that every step of that order is decided
// by at least one case.
TEST_F(FuncTraceTest, ExitLineShowsTheFirstRegisteredResultKind) {
    HRESULT hr = E_FAIL;
    bool b = true;
    int i = -5;
    std::u16string text = u"ok";
    // Needs more than 32 bits: the exit line shows the low 32 only, so 0x1234567AB becomes
    // 0x234567AB.
    void* pointer = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x1234567AB));
    // A DWORD result is padded with blanks to eight places, not with zeros, so 0x1F appears as
    // "0x", six blanks and "1F".
    DWORD dw = 0x1F;
    // One bit for each kind, so a case can name any combination in a single number.
    enum : unsigned { kHr = 1, kBool = 2, kInt = 4, kText = 8, kPointer = 16, kDword = 32 };
    struct Case {
        unsigned registered;
        std::u16string expected;
    } cases[] = {
        {0, u"F Exited."},
        {kDword, u"F Exited: (0x      1F)"},
        {kPointer | kDword, u"F Exited: (0x234567AB)"},
        {kText | kPointer | kDword, u"F Exited: (ok)"},
        {kInt | kText | kDword, u"F Exited: (-5)"},
        {kBool | kInt, u"F Exited: (TRUE)"},
        {kHr | kBool | kInt | kText | kPointer | kDword, u"F Exited: (0x80004005)"},
    };
    for (const Case& c : cases) {
        log.Clear();
        {
            // Registered in the reverse of the precedence order, so the order of calls cannot decide.
            CFuncTraceHolder trace(MakeTrace(0, 4));
            if (c.registered & kDword)
                trace->SetReturnDword(&dw);
            if (c.registered & kPointer)
                trace->SetReturnPointer(&pointer);
            if (c.registered & kText)
                trace->SetReturnString(&text);
            if (c.registered & kInt)
                trace->SetReturnInt(&i);
            if (c.registered & kBool)
                trace->SetReturnBool(&b);
            if (c.registered & kHr)
                trace->SetReturnHResult(&hr);
        }
        // The feature level is 0 and no parameter format is given, so neither an entry line nor a
        // parameter line joins the exit line.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].message, c.expected) << c.registered;
    }
}

// Registering the same kind twice keeps the later address. The first variable stays true and the
// second turns false after its registration, so "FALSE" proves both that the second one is used
// and that it is read at exit.
TEST_F(FuncTraceTest, ResultIsReadAtExitFromTheLastRegisteredVariable) {
    bool first = true;
    bool second = true;
    {
        CFuncTraceHolder trace(MakeTrace(0, 4));
        // The format and its arguments are written at once, as a line of their own; only the
        // result waits for the exit.
        trace->SetReturnBool(&first, u"in = %d", 7);
        trace->SetReturnBool(&second);
        second = false;
    }
    EXPECT_EQ(LinesOf(log), (std::vector<Line>{DataInfo(u"F: in = 7"), Info(u"F Exited: (FALSE)")}));
}

// Each kind tells the trace how to read the untyped address it is given. Signed kinds keep their
// sign when widened (a signed char of -1 prints as FFFFFFFF), unsigned ones are filled with zeros
// (a BYTE of 0xFF prints as 000000FF).
TEST_F(FuncTraceTest, OutParamKindsReadAndWidenTheirValues) {
    const bool boolValue = true;
    const signed char charValue = -1;
    const BYTE byteValue = 0xFF;
    const WORD wordValue = 0xFFFF;
    const LONG intValue = -2;
    const SHORT shortValue = -3;
    const DWORD dwordValue = 0xFFFFFFFF;
    const float floatValue = 1.5f;
    const double doubleValue = 2.25;
    const LONGLONG int64Value = -5000000000LL;
    const ULONGLONG uint64Value = 0xFFFFFFFFFFFFFFFFULL;
    const std::u16string stringValue = u"abc";
    const WCHAR* textValue = u"xyz";
    // A null text behind a valid address. The address handed over is not null, so the entry is
    // registered, and the text itself prints as "(null)".
    const WCHAR* nullText = nullptr;
    struct Case {
        const WCHAR* format;
        const void* value;
        // The last two cases pass kinds the trace does not know; the notice then replaces the
        // whole entry, format included.
        int kind;
        std::u16string expected;
    } cases[] = {
        {u"%08X", &boolValue, TraceParamBool, u"00000001"},
        {u"%08X", &charValue, TraceParamChar, u"FFFFFFFF"},
        {u"%08X", &byteValue, TraceParamByte, u"000000FF"},
        {u"%d", &wordValue, TraceParamWord, u"65535"},
        {u"%d", &intValue, TraceParamInt, u"-2"},
        {u"%d", &shortValue, TraceParamShort, u"-3"},
        {u"%u", &dwordValue, TraceParamDword, u"4294967295"},
        {u"%.2f", &floatValue, TraceParamFloat, u"1.50"},
        {u"%.3f", &doubleValue, TraceParamDouble, u"2.250"},
        {u"%I64d", &int64Value, TraceParamInt64, u"-5000000000"},
        {u"%llu", &uint64Value, TraceParamUInt64, u"18446744073709551615"},
        {u"s = %s", &stringValue, TraceParamString, u"s = abc"},
        {u"*p = \r\n%s\r\n", &textValue, TraceParamTextPointer, u"*p = \r\nxyz\r\n"},
        {u"*pstrMetaOut = %s", &nullText, TraceParamTextPointer, u"*pstrMetaOut = (null)"},
        {u"%d", &intValue, 13, u"[Unknown Param Type]"},
        {u"%d", &intValue, -1, u"[Unknown Param Type]"},
    };
    for (const Case& c : cases) {
        log.Clear();
        {
            CFuncTraceHolder trace(MakeTrace(0, 4));
            trace->AddOutParams(c.format, c.value, c.kind, nullptr);
        }
        // One output line and the exit line, in that order.
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(platform::Utf16ToUtf8(log.Lines()[0].message), platform::Utf16ToUtf8(u"F: " + c.expected));
    }
}

// AddOutParams takes groups of format, address and kind up to a closing null. These cases fix what
// ends the list early, what does not, and what a second call does to the entries of the first.
TEST_F(FuncTraceTest, OutParamRegistration) {
    const DWORD a = 1;
    const DWORD b = 2;
    const DWORD c = 3;
    const DWORD x = 9;
    struct Case {
        const char* what;
        std::function<void(CFuncTrace&)> add;
        std::u16string expected; // empty: no output line
    } cases[] = {
        {"in order, unknown kind in between",
         [&](CFuncTrace& t) {
             // An unknown kind costs only its own entry: b is replaced by the notice, and reading
             // goes on to c.
             t.AddOutParams(u"a = %d", &a, 6, u"b = %d", &b, 13, u"c = %d", &c, 6, nullptr);
         },
         u"F: a = 1, [Unknown Param Type], c = 3"},
        {"first pointer null",
         [&](CFuncTrace& t) { t.AddOutParams(u"a = %d", nullptr, 6, u"b = %d", &b, 6, nullptr); }, u""},
        {"stops at a null pointer",
         [&](CFuncTrace& t) {
             // A null address ends the list like the closing null does, so c is not shown although
             // its own address is valid.
             t.AddOutParams(u"a = %d", &a, 6, u"b = %d", nullptr, 6, u"c = %d", &c, 6, nullptr);
         },
         u"F: a = 1"},
        {"a second call replaces from index 0",
         [&](CFuncTrace& t) {
             // Fills three entries. The next call overwrites the first and leaves the other two in
             // place, which gives x, b, c and not x alone.
             t.AddOutParams(u"a = %d", &a, 6, u"b = %d", &b, 6, u"c = %d", &c, 6, nullptr);
             t.AddOutParams(u"x = %d", &x, 6, nullptr);
         },
         u"F: x = 9, b = 2, c = 3"},
    };
    for (const auto& test : cases) {
        log.Clear();
        {
            CFuncTraceHolder trace(MakeTrace(0, 4));
            test.add(*trace.Get());
        }
        std::vector<Line> expected;
        // With nothing registered there must be no output line at all, not even an empty one; only
        // the exit line remains.
        if (!test.expected.empty()) {
            expected.push_back(DataInfo(test.expected));
        }
        expected.push_back(Info(u"F Exited."));
        EXPECT_EQ(LinesOf(log), expected) << test.what;
    }
}

// Registration does not depend on the level: v is registered while the data bit is off and still
// appears, because the bit is tested again when the output line is written at exit.
TEST_F(FuncTraceTest, OutParamsAndTraceLinesNeedTheDataBitAtTheTimeTheyAreWritten) {
    const DWORD value = 5;
    {
        CFuncTraceHolder trace(MakeTrace(4, 0));
        trace->AddOutParams(u"v = %d", &value, 6, nullptr);
        trace->Trace(u"not written %d", 1);
        // Changes the word the trace already points to, so the very next line sees the new level.
        dataWord = 4;
        trace->Trace(u"written %d", 2);
    }
    EXPECT_EQ(LinesOf(log), (std::vector<Line>{Info(u"F Entered."), DataInfo(u"F: written 2"),
                                               DataInfo(u"F: v = 5"), Info(u"F Exited.")}));
}

// Throws from the first `failures` data-feature lines it is given.
class FailingLog : public FakeLogObject {
public:
    // The count is used up by data-feature lines alone; after that the object records like its
    // base.
    explicit FailingLog(int failures) : m_failures(failures) {}
    void LogEntry(LogEntryClass level, DWORD processId, DWORD threadId, const WCHAR* timeStamp,
                  const WCHAR* feature, const WCHAR* message) override {
        // Compares the texts, not the pointers, since one side is a u16string. Lines under the
        // plain feature pass even while failures are left.
        if (feature == kTracedDataFeature && m_failures > 0) {
            --m_failures;
            // Thrown before the base class records anything, so a failed line never shows up in
            // Lines().
            throw std::runtime_error("log object failed");
        }
        FakeLogObject::LogEntry(level, processId, threadId, timeStamp, feature, message);
    }

private:
    int m_failures;
};

// With one failure the output line throws and is written again as an error with " Exception
// Caught." added. With two, that second attempt throws as well, and a fixed text goes to the plain
// feature, which this log object accepts. Both error lines appear although neither word has the
// error bit set.
TEST_F(FuncTraceTest, FailingOutputLineIsReportedAndTheExitLineStillWritten) {
    const DWORD value = 1;
    struct Case {
        int failures;
        std::vector<Line> expected;
    } cases[] = {
        {1, {{LogEntryError, kTracedDataFeature, u"F: v = 1 Exception Caught."}, Info(u"F Exited.")}},
        {2,
         {{LogEntryError, kTracedFeature, u"Unhandled exception while trying to log output paramters"},
          Info(u"F Exited.")}},
    };
    for (const Case& c : cases) {
        FailingLog failing(c.failures);
        // Declared after the log object it publishes, so it is destroyed first.
        testing_support::ScopedPublication published(failingHolder, &failing);
        featureWord = 0;
        dataWord = 4;
        {
            // Built directly because MakeTrace always uses the process's holder, which publishes
            // the log object that does not throw.
            CFuncTraceHolder trace(new CFuncTrace(u"F", &failingHolder, &kTracedFeature, &featureWord,
                                                  &kTracedDataFeature, &dataWord));
            trace->AddOutParams(u"v = %d", &value, 6, nullptr);
        }
        EXPECT_EQ(LinesOf(failing), c.expected) << c.failures;
    }
}

// Covers the constructor, Trace and the destructor, all inside the checked block. A trace must not
// turn a working operation into a failing one, whatever the log object does.
TEST_F(FuncTraceTest, FailingLogObjectNeverFailsTheTracedOperation) {
    // Far more failures than the trace has lines, so none of its attempts succeeds.
    FailingLog failing(100);
    testing_support::ScopedPublication published(failingHolder, &failing);
    featureWord = 4;
    dataWord = 4;
    // Both names are the data feature's, so every line the trace writes fails.
    EXPECT_NO_THROW({
        CFuncTraceHolder trace(new CFuncTrace(u"F", &failingHolder, &kTracedDataFeature, &featureWord,
                                              &kTracedDataFeature, &dataWord));
        trace->Trace(u"x");
    });
}

// Attach ends the trace it replaces. The new trace is constructed as the argument, before Attach
// runs, so "G Entered." comes before "F Exited.".
TEST_F(FuncTraceTest, HolderDeletesItsTraceAtScopeEndAndOnReplacement) {
    {
        CFuncTraceHolder empty;
        EXPECT_FALSE(empty);
        CFuncTraceHolder trace(MakeTrace(4, 0));
        EXPECT_TRUE(trace);
        trace.Attach(new CFuncTrace(u"G", GetProcessLogObject(), &kTracedFeature, &featureWord,
                                    &kTracedDataFeature, &dataWord));
        EXPECT_EQ(LinesOf(log),
                  (std::vector<Line>{Info(u"F Entered."), Info(u"G Entered."), Info(u"F Exited.")}));
    }
    // The second trace ends with the holder's scope, so its exit line is checked outside the
    // block.
    EXPECT_EQ(log.Lines().back().message, u"G Exited.");
}

// The data bit alone is enough for BeginFuncTrace to make a trace, without an entry line. Clearing
// the levels afterwards silences it, which shows that it reads the registered words and not values
// copied at the start.
TEST_F(FuncTraceTest, TraceOfAClassWithOnlyItsDataBitReadsItsRegisteredWords) {
    testing_support::SetFeatureLevels(log, kTracedFeature, 0, 4);
    CTracedSample sample;
    CFuncTraceHolder trace(BeginFuncTrace(sample, u"F"));
    ASSERT_TRUE(trace);
    EXPECT_TRUE(IsTracingData(sample));
    testing_support::SetFeatureLevels(log, kTracedFeature, 0, 0);
    trace->Trace(u"silenced");
    EXPECT_TRUE(log.Lines().empty());
}

// One operation of each result kind and detail, written once with the holder and the guarded
// block and once in one line; both must write the same lines.
class CTwoForms : public CLogClient {
public:
    // Shares the fixed name, and with it the level words, of the other sample class, so the same
    // level calls steer both.
    CTwoForms() : CLogClient(u"Traced Sample") {}

    template <class Result, class Register>
    void Holder(bool bWithData, Result result, Register registerResult) {
        CFuncTraceHolder trace(BeginFuncTrace(*this, u"Op"));
        // Mirrors the two details of the one-line form: with bWithData the result and parameters
        // are registered only while the data level is on, otherwise whenever there is a trace.
        if (trace && (!bWithData || IsTracingData(*this))) {
            registerResult(*trace.Get(), &result);
        }
    }
    // The result is a parameter of this function and so outlives the local trace that keeps its
    // address. The format and arguments must stay equal to those of the holder form, or the
    // comparison fails.
    template <class Result, class Returns> void OneLine(bool bWithData, Result result, Returns returns) {
        CTracedCall trace(*this, u"Op", bWithData ? TraceDetail::WithData : TraceDetail::Always,
                          returns(&result), u"a = %d, b = %s", 7, u"x");
    }
};

// Seven kinds, two details and four level pairs are run through both forms. The holder form
// supplies the expected lines, so the test checks that the forms agree, not the exact texts.
TEST_F(FuncTraceTest, TheOneLineTraceWritesTheLinesOfTheHolderForm) {
    CTwoForms op;
    void* pValue = reinterpret_cast<void*>(static_cast<ULONG_PTR>(0x1234));
    const std::u16string strValue = u"text";
    std::vector<std::function<void(CTwoForms&, bool, bool)>> kinds = {
        [](CTwoForms& o, bool bData, bool bOneLine) {
            auto reg = [](CFuncTrace& t, const HRESULT* p) {
                t.SetReturnHResult(p, u"a = %d, b = %s", 7, u"x");
            };
            bOneLine ? o.OneLine(bData, HRESULT{E_FAIL}, ReturnsHResult)
                     : o.Holder(bData, HRESULT{E_FAIL}, reg);
        },
        [](CTwoForms& o, bool bData, bool bOneLine) {
            auto reg = [](CFuncTrace& t, const bool* p) { t.SetReturnBool(p, u"a = %d, b = %s", 7, u"x"); };
            bOneLine ? o.OneLine(bData, true, ReturnsBool) : o.Holder(bData, true, reg);
        },
        [](CTwoForms& o, bool bData, bool bOneLine) {
            auto reg = [](CFuncTrace& t, const int* p) { t.SetReturnInt(p, u"a = %d, b = %s", 7, u"x"); };
            bOneLine ? o.OneLine(bData, -5, ReturnsInt) : o.Holder(bData, -5, reg);
        },
        [](CTwoForms& o, bool bData, bool bOneLine) {
            auto reg = [](CFuncTrace& t, const DWORD* p) { t.SetReturnDword(p, u"a = %d, b = %s", 7, u"x"); };
            bOneLine ? o.OneLine(bData, DWORD{0xFFFFFFFF}, ReturnsDword)
                     : o.Holder(bData, DWORD{0xFFFFFFFF}, reg);
        },
        [&](CTwoForms& o, bool bData, bool bOneLine) {
            auto reg = [](CFuncTrace& t, void* const* p) {
                t.SetReturnPointer(p, u"a = %d, b = %s", 7, u"x");
            };
            bOneLine ? o.OneLine(bData, pValue, ReturnsPointer) : o.Holder(bData, pValue, reg);
        },
        [&](CTwoForms& o, bool bData, bool bOneLine) {
            auto reg = [](CFuncTrace& t, const std::u16string* p) {
                t.SetReturnString(p, u"a = %d, b = %s", 7, u"x");
            };
            bOneLine ? o.OneLine(bData, strValue, ReturnsString) : o.Holder(bData, strValue, reg);
        },
        [](CTwoForms& o, bool bData, bool bOneLine) {
            // The kind without a result: it only writes the parameter line. The int is there to
            // fit the common signature and is never read.
            auto reg = [](CFuncTrace& t, const int*) { t.Trace(u"a = %d, b = %s", 7, u"x"); };
            bOneLine ? o.OneLine(bData, 0, [](const int*) { return ReturnsNothing(); })
                     : o.Holder(bData, 0, reg);
        },
    };
    // Pairs of feature level and data level: nothing on, feature only, data only, both.
    const DWORD levels[][2] = {{0, 0}, {4, 0}, {0, 4}, {5, 4}};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (const bool bData : {true, false}) {
            for (const auto& level : levels) {
                testing_support::SetFeatureLevels(log, kTracedFeature, level[0], level[1]);
                log.Clear();
                kinds[k](op, bData, false);
                // Copied out before the log is cleared for the second form.
                const std::vector<Line> expected = LinesOf(log);
                log.Clear();
                kinds[k](op, bData, true);
                EXPECT_EQ(LinesOf(log), expected)
                    << "kind " << k << ", data " << bData << ", levels " << level[0] << "/" << level[1];
                // Index 6 is the kind without a result, whose exit line is always plain; inserting
                // a kind before it moves this number. For the others, seeing a value at levels 4
                // and 0 guards against both forms dropping the result alike.
                if (level[0] == 4 && level[1] == 0 && !bData && k != 6) {
                    // The detail matters: without the data bit only Always registers the result.
                    EXPECT_NE(expected.back().message, u"Op Exited.") << k;
                }
            }
        }
    }
}

} // namespace
