// CTestDataSource: its configuration and faults, the triplets dispatched by TWAIN state, the capabilities,
// the user interface and events, and the memory transfers of each image.
#include "tools/standins/twainds/CTestDataSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "interfaces/TwainCustom.h"
#include "platform/user32/messages.h"
#include "tools/standins/twainds/TestContainers.h"
#include "tools/standins/twainds/TestDataSourceControl.h"

namespace test_twainds {
namespace {

// Answers TWAIN triplets and keeps the session state that decides which of them are valid. Entry
// compares a triplet with the configured faults first; if none applies, Dispatch picks a handler,
// and the Answer it returns becomes the return code, the stored condition code and a transcript
// line. The handlers share m_state: 3 closed, 4 open, 5 enabled, 6 image ready, 7 transferring. A
// job runs through open, enable, ready signal, memory transfers, end of transfer, disable and
// close. Capabilities and frame are set in state 4, and NextGeometry turns them into the image
// size that m_job delivers.
constexpr TW_UINT32 kMaxExtendedInfos = 64;
constexpr std::size_t kResponseEntries = 256;
constexpr double kMaxFrameInches = 1000;
// Left, top, right, bottom in inches: a letter page.
constexpr double kDefaultFrame[4] = {0, 0, 8.5, 11};

// Records are packed: their members are read and written through copies.
template <typename T> T ReadRecord(const void* data) {
    T record;
    // The byte copy works at any alignment, which packed records and array elements do not
    // guarantee. T has to be trivially copyable, and data must not be null.
    std::memcpy(&record, data, sizeof record);
    return record;
}

template <typename T> void WriteRecord(void* data, const T& record) {
    std::memcpy(data, &record, sizeof record);
}

void CopyText(char* target, std::size_t size, const char* text) {
    // Clearing the whole field first leaves no stale bytes behind a short text and supplies the
    // terminator. Text that is too long is cut to size - 1 characters, so size must be at least 1.
    std::memset(target, 0, size);
    std::memcpy(target, text, std::min(std::strlen(text), size - 1));
}

TW_FIX32 ToFix32(double value) {
    // Rounds to 16.16 fixed point: 8.5 becomes 557056, so Whole is 8 and Frac is 32768. For
    // negatives the fraction still counts upwards: -0.5 gives Whole -1 and Frac 32768, which
    // FromFix32 adds up to -0.5 again. The whole part has to fit a signed 16-bit number.
    const std::int64_t fixed = std::llround(value * 65536.0);
    TW_FIX32 result;
    result.Whole = static_cast<TW_INT16>(fixed >> 16);
    result.Frac = static_cast<TW_UINT16>(static_cast<std::uint64_t>(fixed) & 0xFFFFu);
    return result;
}

double FromFix32(TW_FIX32 value) {
    return value.Whole + value.Frac / 65536.0;
}

std::string Hex4(std::uint32_t value) {
    char text[16];
    // Just the low 16 bits are printed, so a data group with higher bits set shows without them in
    // the transcript.
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

std::string TripletText(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
    return Hex4(dg) + " " + Hex4(dat) + " " + Hex4(msg);
}

TW_UINT16 CapabilityOf(TW_MEMREF data) {
    // Fault matching runs before the handlers test data for null, so a null pointer reads as
    // capability 0 here.
    return data != nullptr ? ReadRecord<TW_CAPABILITY>(data).Cap : 0;
}

// A distinct type, so that nothing in the data source catches it on the way out.
class TestDataSourceFault : public std::runtime_error {
public:
    TestDataSourceFault() : std::runtime_error("test data source fault") {}
};

} // namespace

CTestDataSource::CTestDataSource() = default;

CTestDataSource::~CTestDataSource() {
    // The signalling thread's function holds this object and writes to m_transcript, so it has to
    // finish before the members are destroyed.
    m_signal.Join();
}

void CTestDataSource::LoadConfiguration() {
    m_config = TestDataSourceConfig::Load();
    // Set after Load has returned: if loading throws, the flag stays false and the next Entry call
    // tries again.
    m_configured = true;
    m_transcript.Open(m_config.transcriptPath);
}

TW_UINT16 CTestDataSource::Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                 TW_MEMREF data) {
    // A new connection reads the configuration afresh, so each test sets its own job and faults.
    if (!m_configured || (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_OPENDS && m_state == 3)) {
        // Reloading comes before the fault match, so a fault in the new configuration can already
        // hit the MSG_OPENDS that caused the reload. An open request in state 4 or above keeps the
        // current configuration.
        LoadConfiguration();
    }
    std::string line = TripletText(dg, dat, msg);
    // A matched fault answers in place of the handler, so m_state and the job stay as they were. A
    // fault on MSG_ENABLEDS, for example, leaves the source in state 4.
    if (TestFault* fault = MatchFault(dg, dat, msg, data)) {
        if (dat == DAT_CAPABILITY) {
            // Capability() does not run for a faulted triplet, so the detail it would have
            // reported is put together here.
            line += " " + CapabilityDetail(msg, data);
        }
        if (fault->throws) {
            // Written before the throw, since nothing after it runs. m_condition keeps its
            // previous value in this case.
            m_transcript.Write(line + " -> throw");
            throw TestDataSourceFault();
        }
        // Stored so that a following DAT_STATUS query reports the condition the fault asked for.
        m_condition = fault->conditionCode;
        m_transcript.Write(line + " -> " + std::to_string(fault->returnCode) + "/" +
                           std::to_string(fault->conditionCode));
        return fault->returnCode;
    }
    Answer answer;
    try {
        answer = Dispatch(origin, dg, dat, msg, data);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failure answer. Whatever the handler had
        // changed before the exception stays changed.
        answer = Fail(TWCC_LOWMEMORY);
    }
    // A status query must not replace the condition it reports, so asking twice gives the same
    // code. Other triplets do replace it, and a success among them resets it to TWCC_SUCCESS.
    if (!(dg == DG_CONTROL && dat == DAT_STATUS)) {
        m_condition = answer.conditionCode;
    }
    if (!answer.detail.empty()) {
        line += " " + answer.detail;
    }
    m_transcript.Write(line + " -> " + std::to_string(answer.returnCode) + "/" +
                       std::to_string(answer.conditionCode));
    return answer.returnCode;
}

std::string CTestDataSource::CapabilityDetail(TW_UINT16 msg, TW_MEMREF data) {
    const TW_UINT16 cap = CapabilityOf(data);
    std::string detail = "cap=" + Hex4(cap);
    const TestCapability* capability = m_caps.Find(cap);
    if (msg == MSG_SET && capability != nullptr) {
        TestSetRequest set;
        // Called for the text it leaves in set.detail; the condition it returns is ignored,
        // because the triplet is being refused anyway.
        ReadSetContainer(m_memory, ReadRecord<TW_CAPABILITY>(data), *capability, m_caps.UnitsPerInch(), set);
        if (!set.detail.empty()) {
            detail += " " + set.detail;
        }
    }
    return detail;
}

TestFault* CTestDataSource::MatchFault(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    // The first fault that applies wins, and the ones after it are neither tested nor counted for
    // this triplet. A field without a value matches anything. The returned pointer refers into
    // m_config.faults, so it holds until the configuration is loaded again.
    for (TestFault& fault : m_config.faults) {
        if ((fault.dg && *fault.dg != dg) || (fault.dat && *fault.dat != dat) ||
            (fault.msg && *fault.msg != msg)) {
            continue;
        }
        // Tested before the counter goes up, so triplets for other capabilities do not use up the
        // count.
        if (fault.cap && (dat != DAT_CAPABILITY || CapabilityOf(data) != *fault.cap)) {
            continue;
        }
        // Counts fitting triplets, including those that `only` lets pass. With only = 2, the first
        // fitting triplet gives seen 1 and goes on, the second gives 2 and is faulted, and the
        // third gives 3 and goes on again.
        ++fault.seen;
        if (fault.only && *fault.only != fault.seen) {
            continue;
        }
        return &fault;
    }
    return nullptr;
}

CTestDataSource::Answer CTestDataSource::Dispatch(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                                                  TW_UINT16 msg, TW_MEMREF data) {
    if (dg == DG_CONTROL) {
        // These three types are routed before the state test because they must work while the
        // source is closed: opening it, receiving the entry point and reading the last condition.
        switch (dat) {
        case DAT_IDENTITY:
            return Identity(origin, msg, data);
        case DAT_ENTRYPOINT:
            return EntryPoint(msg, data);
        case DAT_STATUS:
            return Status(msg, data);
        default:
            break;
        }
    }
    if (m_state < 4) {
        // A capability triplet sent too early never reaches Capability(), so its detail for the
        // transcript is built here.
        return Fail(TWCC_SEQERROR, dat == DAT_CAPABILITY ? CapabilityDetail(msg, data) : std::string());
    }
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY:
            return Capability(msg, data);
        case DAT_USERINTERFACE:
            return UserInterface(msg, data);
        case DAT_EVENT:
            return Event(msg, data);
        case DAT_PENDINGXFERS:
            return PendingTransfers(msg, data);
        case DAT_SETUPMEMXFER:
            return SetupMemoryTransfer(msg, data);
        default:
            return Fail(TWCC_BADPROTOCOL);
        }
    }
    if (dg == DG_IMAGE) {
        switch (dat) {
        case DAT_IMAGEINFO:
            return ImageInfo(msg, data);
        case DAT_IMAGELAYOUT:
            return ImageLayout(msg, data);
        case DAT_IMAGEMEMXFER:
            return MemoryTransfer(msg, data);
        case DAT_GRAYRESPONSE:
        case DAT_RGBRESPONSE:
            return Response(dat, msg, data);
        case DAT_EXTIMAGEINFO:
        case DAT_PAGEINFO:
            return ExtendedImageInfo(dat, msg, data);
        default:
            break;
        }
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_IDENTITY CTestDataSource::OwnIdentity() const {
    TW_IDENTITY identity{};
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_ENGLISH_USA;
    identity.Version.Country = TWCY_USA;
    CopyText(identity.Version.Info, sizeof identity.Version.Info, "1.0 test source");
    identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    identity.ProtocolMinor = TWON_PROTOCOLMINOR;
    // DF_DS2 declares a TWAIN 2 data source; noDS2 leaves the flag out, so a test can present a
    // source without it.
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE | (m_config.noDS2 ? 0 : DF_DS2);
    CopyText(identity.Manufacturer, sizeof identity.Manufacturer, "KRN");
    CopyText(identity.ProductFamily, sizeof identity.ProductFamily, "KRN Test");
    CopyText(identity.ProductName, sizeof identity.ProductName, "KRN Test Data Source");
    return identity;
}

CTestDataSource::Answer CTestDataSource::Identity(pTW_IDENTITY origin, TW_UINT16 msg, TW_MEMREF data) {
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    switch (msg) {
    case MSG_GET:
    case MSG_GETDSIDENTITY: {
        TW_IDENTITY identity = OwnIdentity();
        // The Id comes from the identity received at MSG_OPENDS and is 0 until the first open. The
        // other fields are this source's own.
        identity.Id = m_ownIdentity.Id;
        WriteRecord(data, identity);
        return {};
    }
    case MSG_OPENDS:
        if (m_state >= 4) {
            return Fail(TWCC_MAXCONNECTIONS);
        }
        if (origin == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        // Both identities are copied because ManagerCall needs them long after this call, when the
        // caller's records may be gone.
        m_appIdentity = ReadRecord<TW_IDENTITY>(origin);
        m_ownIdentity = ReadRecord<TW_IDENTITY>(data);
        m_caps = TestCapabilities();
        // The bit depth goes in first and the configured capability settings after it, so the
        // latter are applied on top. Starting from a new TestCapabilities drops what an earlier
        // connection had set.
        m_caps.Apply({TestCapSetting{ICAP_BITDEPTH, static_cast<double>(m_config.bitDepth), {}, false}});
        m_caps.Apply(m_config.caps);
        m_job = TestImageJob();
        m_job.LoadFeeder(m_config.sheets);
        std::copy(std::begin(kDefaultFrame), std::end(kDefaultFrame), m_frame);
        // The state moves last: if a step above throws, the source still counts as closed.
        m_state = 4;
        return {};
    case MSG_CLOSEDS:
        if (m_state < 4) {
            return Fail(TWCC_SEQERROR);
        }
        // A close from an enabled state ends the job too, as an application that unloads after it
        // needs.
        EndJob();
        m_state = 3;
        return {};
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

CTestDataSource::Answer CTestDataSource::EntryPoint(TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_SET) {
        return Fail(TWCC_BADPROTOCOL);
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    TW_UINT32 size = 0;
    // The size field leads the record and is read alone, so that a record shorter than
    // TW_ENTRYPOINT is refused before the full copy reads past its end.
    std::memcpy(&size, data, sizeof size);
    if (size < sizeof(TW_ENTRYPOINT)) {
        return Fail(TWCC_BADVALUE, "size=" + std::to_string(size));
    }
    m_memory.SetEntryPoint(ReadRecord<TW_ENTRYPOINT>(data));
    return {};
}

CTestDataSource::Answer CTestDataSource::Status(TW_UINT16 msg, TW_MEMREF data) const {
    if (msg != MSG_GET) {
        return Fail(TWCC_BADPROTOCOL);
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    TW_STATUS status{};
    status.ConditionCode = m_condition;
    WriteRecord(data, status);
    // The condition being reported travels in the record and the detail. The answer itself is a
    // success.
    return {TWRC_SUCCESS, TWCC_SUCCESS, "cc=" + std::to_string(m_condition)};
}

CTestDataSource::Answer CTestDataSource::Capability(TW_UINT16 msg, TW_MEMREF data) {
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    TW_CAPABILITY request = ReadRecord<TW_CAPABILITY>(data);
    const std::string detail = "cap=" + Hex4(request.Cap);
    // Handled before the lookup because it concerns all capabilities: the Cap in the request need
    // not be a supported one.
    if (msg == MSG_RESETALL) {
        if (m_state != 4) {
            return Fail(TWCC_SEQERROR, detail);
        }
        m_caps.ResetAll();
        return {TWRC_SUCCESS, TWCC_SUCCESS, detail};
    }
    TestCapability* capability = m_caps.Find(request.Cap);
    if (capability == nullptr) {
        return Fail(TWCC_CAPUNSUPPORTED, detail);
    }
    if (request.Cap == CAP_FEEDERLOADED) {
        // Worked out anew on each request, since the number of sheets in the feeder changes as the
        // job runs.
        capability->current = {m_job.Feeder() > 0 ? 1.0 : 0.0};
    }
    switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
        break;
    case MSG_SET: {
        Answer answer = SetCapability(*capability, request);
        answer.detail = detail + (answer.detail.empty() ? "" : " " + answer.detail);
        return answer;
    }
    case MSG_RESET:
        if (m_state != 4) {
            return Fail(TWCC_SEQERROR, detail);
        }
        capability->current = capability->defaults;
        break;
    default:
        return Fail(TWCC_CAPBADOPERATION, detail);
    }
    // A reset also returns the value now in force, so it builds the same container as
    // MSG_GETCURRENT.
    const TW_UINT16 condition = BuildContainer(m_memory, *capability, msg == MSG_RESET ? MSG_GETCURRENT : msg,
                                               m_caps.UnitsPerInch(), request);
    if (condition != TWCC_SUCCESS) {
        return Fail(condition, detail);
    }
    // request is a local copy and is written back on success alone; after a failure the caller's
    // record is unchanged.
    WriteRecord(data, request);
    return {TWRC_SUCCESS, TWCC_SUCCESS, detail};
}

CTestDataSource::Answer CTestDataSource::SetCapability(TestCapability& capability,
                                                       const TW_CAPABILITY& request) {
    TestSetRequest set;
    // The container is read before any refusal so that set.detail can show what was asked for. Its
    // condition counts last: a wrong state is reported first, then a read-only capability, then a
    // bad container.
    TW_UINT16 condition = ReadSetContainer(m_memory, request, capability, m_caps.UnitsPerInch(), set);
    if (m_state != 4) {
        return Fail(TWCC_SEQERROR, set.detail);
    }
    if (capability.readOnly) {
        return Fail(TWCC_CAPBADOPERATION, set.detail);
    }
    if (condition != TWCC_SUCCESS) {
        return Fail(condition, set.detail);
    }
    if (!capability.texts.empty()) {
        const auto found = std::find(capability.texts.begin(), capability.texts.end(), set.text);
        if (found == capability.texts.end()) {
            return Fail(TWCC_BADVALUE, set.detail);
        }
        // A text capability stores the position of the text, not the text itself. With texts "A"
        // and "B", setting "B" stores 1.
        capability.current = {static_cast<double>(found - capability.texts.begin())};
        return {TWRC_SUCCESS, TWCC_SUCCESS, set.detail};
    }
    // An array may hold any number of values, including none; the other forms need exactly one.
    if (capability.form != CapForm::Array && set.values.size() != 1) {
        return Fail(TWCC_BADVALUE, set.detail);
    }
    // The whole list is checked before anything is stored, so a refused set leaves the current
    // values intact. A transfer count of 0 is refused even if the capability's own limits would
    // allow it.
    for (const double value : set.values) {
        if (!TestCapabilities::Allows(capability, value) || (capability.cap == CAP_XFERCOUNT && value == 0)) {
            return Fail(TWCC_BADVALUE, set.detail);
        }
    }
    capability.current = set.values;
    // The scanner takes one resolution for both directions.
    if (capability.cap == ICAP_XRESOLUTION) {
        m_caps.SetCurrent(ICAP_YRESOLUTION, set.values.front());
    }
    return {TWRC_SUCCESS, TWCC_SUCCESS, set.detail};
}

CTestDataSource::Answer CTestDataSource::UserInterface(TW_UINT16 msg, TW_MEMREF data) {
    switch (msg) {
    case MSG_ENABLEDS: {
        if (m_state != 4) {
            return Fail(TWCC_SEQERROR);
        }
        if (data == nullptr) {
            return Fail(TWCC_BADVALUE);
        }
        const bool duplex = m_caps.Current(CAP_DUPLEXENABLED) != 0;
        const int count = static_cast<int>(m_caps.Current(CAP_XFERCOUNT));
        // The geometry is fixed here from the capabilities and frame of this moment. If Begin
        // refuses, the source stays in state 4 and no ready signal goes out.
        if (!m_job.Begin(duplex, count, NextGeometry())) {
            return Fail(TWCC_NOMEDIA);
        }
        // Must precede SignalReady, which may raise the state to 6; setting 5 afterwards would
        // undo that.
        m_state = 5;
        SignalReady();
        return {};
    }
    case MSG_DISABLEDS:
        if (m_state < 5) {
            return Fail(TWCC_SEQERROR);
        }
        EndJob();
        m_state = 4;
        return {};
    case MSG_SETSCANDIRECTION:
    case MSG_SETRAWDATAFORMAT: {
        // The value travels in place of the data pointer.
        const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
        (msg == MSG_SETSCANDIRECTION ? m_scanDirection : m_rawDataFormat) = value;
        return {TWRC_SUCCESS, TWCC_SUCCESS, "value=" + std::to_string(value)};
    }
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

void CTestDataSource::SignalReady() {
    const TW_UINT16 message = m_config.readyMessage;
    // With a thread signal no window message comes back through Event to raise the state. It is
    // raised here, before the thread starts, so an application that reacts at once already finds
    // state 6, and the thread itself never writes m_state. Other messages leave the state at 5.
    if (message == MSG_XFERREADY && m_config.signal == ReadySignal::Thread) {
        m_state = 6;
    }
    // Marks the messages of this enable. If a message with cookie 1 is still queued when the
    // second enable makes it 2, Event treats the old one as foreign.
    ++m_enableCookie;
    switch (m_config.signal) {
    case ReadySignal::Message:
        // Without a window the message goes to the queue of the calling thread, and takes effect
        // when the application passes it back through DAT_EVENT. wParam carries the cookie and
        // lParam the TWAIN message.
        if (!PostMessageW(nullptr, kReadyWindowMessage, m_enableCookie, message)) {
            // The enabling thread has no queue yet: a look at it makes one.
            MSG ignored{};
            PeekMessageW(&ignored, nullptr, 0, 0, PM_NOREMOVE);
            PostMessageW(nullptr, kReadyWindowMessage, m_enableCookie, message);
        }
        break;
    case ReadySignal::Thread:
        // The call record is built here, on the application's thread, before the new thread
        // starts.
        m_signal.Start([this, call = ManagerCall(message)] { CallManager(call); });
        break;
    case ReadySignal::None:
        break;
    }
}

CTestDataSource::TestManagerCall CTestDataSource::ManagerCall(TW_UINT16 message) const {
    return {m_memory.Manager(), m_ownIdentity, m_appIdentity, m_config.signalByCallback, message};
}

// Everything the call needs is in `call`, so that a call from the signalling thread reads nothing
// that the application's thread may change meanwhile.
void CTestDataSource::CallManager(TestManagerCall call) {
    // With no manager address there is nothing to call, but the transcript still shows which
    // message was due.
    if (call.manager == nullptr) {
        m_transcript.Write("cb " + Hex4(DAT_NULL) + " " + Hex4(call.message) + " -> none");
        return;
    }
    TW_UINT16 rc = 0;
    std::string line;
    // Two ways to deliver the same message: inside a TW_CALLBACK record, or as the message of a
    // DAT_NULL triplet. The manager's return code is written to the transcript and has no other
    // effect.
    if (call.byCallback) {
        TW_CALLBACK callback{};
        callback.Message = static_cast<TW_INT16>(call.message);
        rc = call.manager(&call.own, &call.app, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK, &callback);
        line = "cb " + Hex4(DAT_CALLBACK) + " " + Hex4(MSG_INVOKE_CALLBACK) + " msg=" + Hex4(call.message);
    } else {
        rc = call.manager(&call.own, &call.app, DG_CONTROL, DAT_NULL, call.message, nullptr);
        line = "cb " + Hex4(DAT_NULL) + " " + Hex4(call.message);
    }
    // Written after the manager returns, so triplets the application sends from within the
    // callback appear above this line.
    m_transcript.Write(line + " -> " + std::to_string(rc));
}

CTestDataSource::Answer CTestDataSource::Event(TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_PROCESSEVENT) {
        return Fail(TWCC_BADPROTOCOL);
    }
    if (m_state < 5) {
        return Fail(TWCC_SEQERROR);
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    TW_EVENT event = ReadRecord<TW_EVENT>(data);
    // Preset so that a foreign event goes back with no message, whatever the caller had left in
    // the field.
    event.TWMessage = MSG_NULL;
    const MSG* windowMessage = static_cast<const MSG*>(event.pEvent);
    // Both the message number and the cookie must match; the cookie rules out signals left over
    // from an earlier enable.
    const bool ours = windowMessage != nullptr && windowMessage->message == kReadyWindowMessage &&
                      windowMessage->wParam == m_enableCookie;
    if (!ours) {
        WriteRecord(data, event);
        return {TWRC_NOTDSEVENT, TWCC_SUCCESS, {}};
    }
    const auto message = static_cast<TW_UINT16>(windowMessage->lParam);
    // Raised before CallManager, because the application may begin the transfer from inside the
    // callback. The test for state 5 keeps a message that is processed twice from pulling state 7
    // back to 6.
    if (message == MSG_XFERREADY && m_state == 5) {
        m_state = 6;
    }
    CallManager(ManagerCall(message));
    event.TWMessage = message;
    WriteRecord(data, event);
    return {TWRC_DSEVENT, TWCC_SUCCESS, "msg=" + Hex4(message)};
}

CTestDataSource::Answer CTestDataSource::PendingTransfers(TW_UINT16 msg, TW_MEMREF data) {
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    TW_PENDINGXFERS pending{};
    switch (msg) {
    case MSG_ENDXFER:
        if (m_state < 6) {
            return Fail(TWCC_SEQERROR);
        }
        // If another image follows, the source returns to state 6 and is ready to transfer it.
        // Otherwise Count keeps its initial 0 and the source falls back to state 5, still enabled.
        if (m_job.Advance(NextGeometry())) {
            // The added 1 stands for the image that has just become current: with two more behind
            // it, Count is 3. 0xFFFF is -1 in 16 bits, which in TWAIN means that more images
            // follow but their number is not known.
            pending.Count =
                m_config.pendingUnknown ? TW_UINT16{0xFFFF} : static_cast<TW_UINT16>(m_job.ImagesLeft() + 1);
            m_state = 6;
        } else {
            m_state = 5;
        }
        break;
    case MSG_RESET:
        if (m_state < 6) {
            return Fail(TWCC_SEQERROR);
        }
        // Drops the remaining images; Count stays 0 and the source remains enabled.
        m_job.End();
        m_state = 5;
        break;
    case MSG_GET:
        pending.Count = m_job.Active() ? static_cast<TW_UINT16>(m_job.ImagesLeft() + 1) : TW_UINT16{0};
        break;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
    WriteRecord(data, pending);
    return {TWRC_SUCCESS, TWCC_SUCCESS, "count=" + std::to_string(pending.Count)};
}

TestImageGeometry CTestDataSource::NextGeometry() {
    const auto pixelType = static_cast<std::uint16_t>(m_caps.Current(ICAP_PIXELTYPE));
    const auto bitDepth = static_cast<std::uint32_t>(m_caps.Current(ICAP_BITDEPTH));
    const double xResolution = m_caps.Current(ICAP_XRESOLUTION);
    const double yResolution = m_caps.Current(ICAP_YRESOLUTION);
    // Converts inches to pixels, at least 1 and at most the limit. Resolutions are held per inch,
    // so the default frame at 200 gives 8.5 * 200 = 1700 pixels by 11 * 200 = 2200 lines.
    const auto pixels = [](double inches, double resolution, double limit) {
        return static_cast<std::uint32_t>(
            std::clamp(std::llround(inches * resolution), 1LL, static_cast<long long>(limit)));
    };
    const std::uint32_t width = m_config.width.value_or(pixels(m_frame[2] - m_frame[0], xResolution, 100000));
    const std::uint32_t lines =
        m_config.lines.value_or(pixels(m_frame[3] - m_frame[1], yResolution, 10000000));
    // The limit on width applies to a configured value too. A configured line count passes as it
    // is, so it can be 0, which MemoryTransfer allows for.
    return TestImageGeometry::Make(pixelType, bitDepth, std::min<std::uint32_t>(width, 100000), lines);
}

CTestDataSource::Answer CTestDataSource::SetupMemoryTransfer(TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_GET) {
        return Fail(TWCC_BADPROTOCOL);
    }
    if (m_state > 6) {
        return Fail(TWCC_SEQERROR);
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    // Before a job begins there is no current image, so the sizes are forecast from the present
    // settings.
    const TestImageGeometry geometry = m_job.Active() ? m_job.Geometry() : NextGeometry();
    // The lower bound of 4 also keeps the divisions below from dividing by zero.
    const std::uint32_t row = std::max<std::uint32_t>(geometry.bytesPerRow, 4);
    TW_SETUPMEMXFER setup{};
    setup.MinBufSize = row;
    // Sizes are whole multiples of a row. With 5100 bytes per row, Preferred is 12 rows or 61200
    // bytes, and MaxBufSize is 205 rows or 1045500. A row above 65536 bytes would make the
    // quotient 0, so at least one row is taken.
    setup.Preferred = row * std::max<std::uint32_t>(1, 65536 / row);
    setup.MaxBufSize = row * std::max<std::uint32_t>(1, 1048576 / row);
    WriteRecord(data, setup);
    return {};
}

CTestDataSource::Answer CTestDataSource::ImageInfo(TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_GET) {
        return Fail(TWCC_BADPROTOCOL);
    }
    if (m_state < 6) {
        return Fail(TWCC_SEQERROR);
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    const TestImageGeometry& geometry = m_job.Geometry();
    TW_IMAGEINFO info{};
    // Resolutions are kept per inch and reported per current unit. If UnitsPerInch() is 2.54, for
    // instance, 200 is reported as about 78.74.
    info.XResolution = ToFix32(m_caps.Current(ICAP_XRESOLUTION) / m_caps.UnitsPerInch());
    info.YResolution = ToFix32(m_caps.Current(ICAP_YRESOLUTION) / m_caps.UnitsPerInch());
    info.ImageWidth = static_cast<TW_INT32>(geometry.width);
    // -1 says that the length is not known in advance; the application then learns the end from
    // TWRC_XFERDONE.
    info.ImageLength = m_config.lengthUnknown ? -1 : static_cast<TW_INT32>(geometry.lines);
    info.SamplesPerPixel = static_cast<TW_INT16>(geometry.samplesPerPixel);
    // BitsPerSample has eight entries in TWAIN, so samplesPerPixel must not exceed that. Unused
    // entries stay 0.
    for (std::uint32_t i = 0; i < geometry.samplesPerPixel; ++i) {
        info.BitsPerSample[i] = static_cast<TW_INT16>(geometry.bitsPerSample);
    }
    info.BitsPerPixel = static_cast<TW_INT16>(geometry.bitsPerPixel);
    info.Planar = FALSE;
    info.PixelType = static_cast<TW_INT16>(geometry.pixelType);
    info.Compression = static_cast<TW_UINT16>(m_caps.Current(ICAP_COMPRESSION));
    WriteRecord(data, info);
    return {};
}

CTestDataSource::Answer CTestDataSource::ImageLayout(TW_UINT16 msg, TW_MEMREF data) {
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    const double unitsPerInch = m_caps.UnitsPerInch();
    switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
        // Frames are stored in inches and converted on the way in and out, so changing the unit
        // between two calls does not change the area scanned. A right edge of 8.5 reads as 21.59
        // with 2.54 units per inch.
        const double* frame = msg == MSG_GETDEFAULT ? kDefaultFrame : m_frame;
        TW_IMAGELAYOUT layout{};
        layout.Frame = {ToFix32(frame[0] * unitsPerInch), ToFix32(frame[1] * unitsPerInch),
                        ToFix32(frame[2] * unitsPerInch), ToFix32(frame[3] * unitsPerInch)};
        layout.DocumentNumber = 1;
        layout.PageNumber = 1;
        layout.FrameNumber = 1;
        WriteRecord(data, layout);
        return {};
    }
    case MSG_SET: {
        const TW_IMAGELAYOUT layout = ReadRecord<TW_IMAGELAYOUT>(data);
        const double frame[4] = {FromFix32(layout.Frame.Left), FromFix32(layout.Frame.Top),
                                 FromFix32(layout.Frame.Right), FromFix32(layout.Frame.Bottom)};
        char text[96];
        // Formatted before the checks, in the caller's units, so that a refused frame also shows
        // in the transcript.
        std::snprintf(text, sizeof text, "frame=%g,%g,%g,%g", frame[0], frame[1], frame[2], frame[3]);
        if (m_state != 4) {
            return Fail(TWCC_SEQERROR, text);
        }
        double inches[4];
        for (int i = 0; i < 4; ++i) {
            inches[i] = frame[i] / unitsPerInch;
        }
        // Refuses empty, inverted, negative and oversized frames. m_frame is overwritten after
        // this test alone, so NextGeometry can count on a positive width and height.
        if (inches[2] <= inches[0] || inches[3] <= inches[1] || inches[0] < 0 || inches[1] < 0 ||
            inches[2] > kMaxFrameInches || inches[3] > kMaxFrameInches) {
            return Fail(TWCC_BADVALUE, text);
        }
        std::copy(std::begin(inches), std::end(inches), m_frame);
        return {TWRC_SUCCESS, TWCC_SUCCESS, text};
    }
    case MSG_RESET:
        if (m_state != 4) {
            return Fail(TWCC_SEQERROR);
        }
        std::copy(std::begin(kDefaultFrame), std::end(kDefaultFrame), m_frame);
        return {};
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

CTestDataSource::Answer CTestDataSource::MemoryTransfer(TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_GET) {
        return Fail(TWCC_BADPROTOCOL);
    }
    // State 7 is allowed as well as 6, because an image is fetched buffer by buffer. Once its last
    // row is out, further requests fail until MSG_ENDXFER moves on.
    if (m_state < 6 || m_job.Done() || m_caps.Current(ICAP_XFERMECH) != TWSX_MEMORY) {
        return Fail(TWCC_SEQERROR);
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    TW_IMAGEMEMXFER transfer = ReadRecord<TW_IMAGEMEMXFER>(data);
    const TW_MEMORY memory = transfer.Memory;
    const std::string asked = "len=" + std::to_string(memory.Length);
    const TestImageGeometry& geometry = m_job.Geometry();
    // The buffer must be a plain pointer, not a handle, and hold at least one full row, or the
    // transfer could not move forward. An image without lines has no rows to fit, so any length
    // will do.
    if ((memory.Flags & TWMF_POINTER) == 0 || (memory.Flags & TWMF_HANDLE) != 0 || memory.TheMem == nullptr ||
        (memory.Length < geometry.bytesPerRow && geometry.lines > 0)) {
        return Fail(TWCC_BADVALUE, asked);
    }
    std::uint32_t firstRow = 0;
    const std::uint32_t rows =
        m_job.WriteRows(static_cast<std::uint8_t*>(memory.TheMem), memory.Length, firstRow);
    transfer.Compression = static_cast<TW_UINT16>(m_caps.Current(ICAP_COMPRESSION));
    transfer.BytesPerRow = geometry.bytesPerRow;
    transfer.Columns = geometry.width;
    transfer.Rows = rows;
    transfer.XOffset = 0;
    transfer.YOffset = firstRow;
    // Whole rows are counted: 12 rows of 5100 bytes give 61200, even if the buffer is longer.
    // YOffset is the image row at which this buffer starts.
    transfer.BytesWritten = rows * geometry.bytesPerRow;
    WriteRecord(data, transfer);
    // The first buffer of an image opens DAT_EXTIMAGEINFO and closes DAT_SETUPMEMXFER until the
    // transfer ends.
    m_state = 7;
    const std::string detail = asked + " wrote=" + std::to_string(transfer.BytesWritten);
    // Asked after the rows are written, so TWRC_XFERDONE comes with the last rows and not with an
    // extra empty buffer.
    return {m_job.Done() ? TWRC_XFERDONE : TWRC_SUCCESS, TWCC_SUCCESS, detail};
}

CTestDataSource::Answer CTestDataSource::Response(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_SET && msg != MSG_RESET) {
        return Fail(TWCC_BADPROTOCOL);
    }
    if (m_state != 4) {
        return Fail(TWCC_SEQERROR);
    }
    // A response must suit the current pixel type: a gray one needs TWPT_GRAY and a colour one
    // TWPT_RGB. A mismatch is reported as a sequence error.
    const TW_UINT16 wanted = dat == DAT_GRAYRESPONSE ? TWPT_GRAY : TWPT_RGB;
    if (m_caps.Current(ICAP_PIXELTYPE) != wanted) {
        return Fail(TWCC_SEQERROR);
    }
    // Succeeds without looking at data, so a null pointer is fine here. A set response is checked
    // and written to the transcript but not kept, so there is nothing to undo.
    if (msg == MSG_RESET) {
        return {};
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    // The elements follow one another; an 8-bit response has one per input level.
    const auto* elements = static_cast<const TW_UINT8*>(data);
    std::string channels[3];
    char hex[4];
    for (std::size_t i = 0; i < kResponseEntries; ++i) {
        const TW_ELEMENT8 element = ReadRecord<TW_ELEMENT8>(elements + i * sizeof(TW_ELEMENT8));
        // Elements must be numbered 0 to 255 in order; the first one out of place ends the check
        // and is named in the detail.
        if (element.Index != i) {
            return Fail(TWCC_BADVALUE, "index=" + std::to_string(i));
        }
        const TW_UINT8 values[3] = {element.Channel1, element.Channel2, element.Channel3};
        for (int c = 0; c < 3; ++c) {
            std::snprintf(hex, sizeof hex, "%02X", values[c]);
            // Two hex digits per level, so each channel ends up as a text of 512 characters.
            channels[c] += hex;
        }
    }
    return {TWRC_SUCCESS, TWCC_SUCCESS, "resp=" + channels[0] + "," + channels[1] + "," + channels[2]};
}

CTestDataSource::Answer CTestDataSource::ExtendedImageInfo(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (msg != MSG_GET) {
        return Fail(TWCC_BADPROTOCOL);
    }
    // Extended information waits until a transfer has begun, while page information is available
    // as soon as an image is ready.
    if (m_state < (dat == DAT_EXTIMAGEINFO ? 7 : 6)) {
        return Fail(TWCC_SEQERROR);
    }
    if (data == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    TW_UINT32 count = 0;
    std::memcpy(&count, data, sizeof count);
    // The count comes from the caller and sets how far the loop reads and writes, so it is bounded
    // before the first record is touched.
    if (count > kMaxExtendedInfos) {
        return Fail(TWCC_BADVALUE, "infos=" + std::to_string(count));
    }
    // The records follow the count directly as a packed array of variable length, so their
    // addresses are worked out by hand from the offset of Info.
    auto* infos = static_cast<TW_UINT8*>(data) + offsetof(TW_EXTIMAGEINFO, Info);
    for (TW_UINT32 i = 0; i < count; ++i) {
        TW_UINT8* at = infos + i * sizeof(TW_INFO);
        TW_INFO info = ReadRecord<TW_INFO>(at);
        // These two values suit the known items; the default case replaces them.
        info.NumItems = 1;
        info.ReturnCode = TWRC_SUCCESS;
        switch (info.InfoID) {
        case TWEI_PAGENUMBER:
            info.ItemType = TWTY_UINT32;
            info.Item = m_job.Sheet();
            break;
        case TWEI_PAGESIDE:
            info.ItemType = TWTY_UINT16;
            info.Item = m_job.Side() == 0 ? TWCS_TOP : TWCS_BOTTOM;
            break;
        case TWEI_DOCUMENTNUMBER:
        case TWEI_FRAMENUMBER:
            info.ItemType = TWTY_UINT32;
            info.Item = 1;
            break;
        default:
            // An unknown item is marked in its own record and the loop goes on, so one such item
            // does not spoil the answers to the others.
            info.NumItems = 0;
            info.ReturnCode = TWRC_INFONOTSUPPORTED;
            info.Item = 0;
            break;
        }
        WriteRecord(at, info);
    }
    char detail[48];
    std::snprintf(detail, sizeof detail, "page=%u side=%u", m_job.Sheet(), m_job.Side());
    return {TWRC_SUCCESS, TWCC_SUCCESS, detail};
}

void CTestDataSource::EndJob() {
    // The signalling thread is waited for first, so that no callback of this job is still running
    // when the job ends. MSG_CLOSEDS also comes here from state 4, when no job may have begun.
    m_signal.Join();
    m_job.End();
}

} // namespace test_twainds
