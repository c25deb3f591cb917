// The test TWAIN data source, driven through DS_Entry as an application that is its own source
// manager drives it: identity, open and close, capabilities, the ready signal, a duplex job's
// bytes, faults and the transcript.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "interfaces/Twain.h"
#include "interfaces/TwainCustom.h"
#include "platform/core/handle_table.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/environment.h"
#include "platform/kernel32/global_memory.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/user32/messages.h"
#include "platform/winapi/errors.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/TestFiles.h"
#include "tools/standins/twainds/TestDataSourceControl.h"

namespace {

using test_twainds::kConfigVariable;
using test_twainds::TestDSSample;

// Each test writes a configuration, loads the module from its Windows path and sends triplets to
// DS_Entry in the order of the TWAIN states: identity, entry point, open, capabilities, enable,
// transfer, disable. The data source calls back into ManagerEntry, which records the call in
// g_calls and sets g_callEvent, so a test can check what was signalled and from which thread.
// Image bytes are compared with TestDSSample, and the transcript file shows what the data source
// saw and answered. The configuration has to be in place before the module gets its first call.
constexpr char16_t kModulePath[] = u"C:\\Program Files\\KRN Test DS\\KRNTestDS.ds";
constexpr char16_t kConfigPath[] = u"C:\\TestDS\\job.ini";
// This is the configuration path with ".log" added, the default transcript path, so the
// configurations here need no Transcript line.
constexpr char16_t kTranscriptPath[] = u"C:\\TestDS\\job.ini.log";

// ---- the manager's side: callbacks and memory ----------------------------------------------------

struct ManagerCall {
    TW_UINT16 dat;
    TW_UINT16 message;
    TW_UINT32 destinationId;
    std::thread::id thread;
};

// Guards g_calls, because in "thread" mode the data source calls ManagerEntry from its own thread.
std::mutex g_callsLock;
std::vector<ManagerCall> g_calls;
HANDLE g_callEvent = nullptr;

// Plays the source manager's DSM_Entry. A call without both identities is refused and not
// recorded, so a test that expects one recorded call also proves that the data source passed them.
TW_UINT16 ManagerEntry(pTW_IDENTITY origin, pTW_IDENTITY destination, TW_UINT32, TW_UINT16 dat, TW_UINT16 msg,
                       TW_MEMREF data) {
    if (origin == nullptr || destination == nullptr) {
        return TWRC_FAILURE;
    }
    TW_UINT16 message = msg;
    // With DAT_CALLBACK the TWAIN message travels inside the TW_CALLBACK, not in msg. Unwrapping
    // it here lets tests compare the recorded message in the same way for both kinds of signal.
    if (dat == DAT_CALLBACK) {
        TW_CALLBACK callback;
        std::memcpy(&callback, data, sizeof callback);
        message = static_cast<TW_UINT16>(callback.Message);
    }
    {
        const std::lock_guard<std::mutex> hold(g_callsLock);
        g_calls.push_back({dat, message, destination->Id, std::this_thread::get_id()});
    }
    // The event is set after the record is stored, so a test woken by it finds the call in
    // g_calls.
    SetEvent(g_callEvent);
    return TWRC_SUCCESS;
}

// The manager's memory functions are plain global memory. That is why SetOne and Get can allocate,
// lock and free containers with the Global functions while the data source goes through the entry
// point.
TW_HANDLE MemAllocate(TW_UINT32 size) {
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}
void MemFree(TW_HANDLE handle) {
    GlobalFree(handle);
}
TW_MEMREF MemLock(TW_HANDLE handle) {
    return GlobalLock(handle);
}
void MemUnlock(TW_HANDLE handle) {
    GlobalUnlock(handle);
}

bool CopyInto(const char* builtPath, std::u16string_view windowsPath) {
    std::error_code ec;
    const std::filesystem::path target = platform::ToHostPath(windowsPath);
    // An error here is not looked at by itself: if the directory is missing, copy_file fails and
    // returns false.
    std::filesystem::create_directories(target.parent_path(), ec);
    return std::filesystem::copy_file(builtPath, target, std::filesystem::copy_options::overwrite_existing,
                                      ec);
}

// One image of a job as the application received it.
struct ReceivedImage {
    // Read before the first block of the image is transferred, so it holds what was announced, not
    // what arrived.
    TW_IMAGEINFO info{};
    std::uint32_t sheet = 0;
    std::uint32_t side = 0;
    std::uint32_t bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;
    // The Count that MSG_ENDXFER answered after this image: the images still to come, or 0xFFFF
    // when the configuration makes it unknown.
    TW_UINT16 pendingAfter = 0;
};

// Holds one loaded module, its entry and the two identities. A test that unloads the module itself
// has to set m_module to null, or TearDown would free it a second time.
class TestDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyInto(KRN_TESTDS_MODULE, kModulePath));
        // Auto-reset and not signalled at first: a successful wait consumes the signal, so a later
        // round in the same test waits for its own call.
        g_callEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        g_calls.clear();
        // Open gives the same Id to the data source, and ManagerEntry sees it again as the
        // destination's Id.
        m_app.Id = 7;
        m_app.ProtocolMajor = 2;
        m_app.ProtocolMinor = 2;
        m_app.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    }
    void TearDown() override {
        // The module goes before the event is closed, because the data source's own thread may
        // still call ManagerEntry, which sets that event.
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
        // The variable belongs to the whole process; left set, it would carry this test's
        // configuration path into the next one.
        SetEnvironmentVariableW(kConfigVariable, nullptr);
        CloseHandle(g_callEvent);
        g_callEvent = nullptr;
    }

    // Call it before Load or Open. The file is read at the data source's first call and again at
    // MSG_OPENDS, so an option that shows in the identity, such as NoDS2, has to be there before
    // QueryIdentity.
    void Configure(std::string_view text) {
        test_files::Write(kConfigPath, text);
        SetEnvironmentVariableW(kConfigVariable, kConfigPath);
    }

    void Load() {
        m_module = LoadLibraryW(kModulePath);
        ASSERT_NE(m_module, nullptr);
        m_entry = reinterpret_cast<DSENTRYPROC>(GetProcAddress(m_module, "DS_Entry"));
        ASSERT_NE(m_entry, nullptr);
    }

    // Sends a triplet with the application as origin. QueryIdentity calls m_entry directly because
    // its triplet has no origin.
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return m_entry(&m_app, dg, dat, msg, data);
    }

    // Ask straight after the failing call, since the condition code belongs to the last failure.
    // The query is a triplet too and adds a line of its own to the transcript.
    TW_UINT16 Condition() {
        TW_STATUS status{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        return status.ConditionCode;
    }

    // The identity query that comes before anything else, with no origin.
    TW_IDENTITY QueryIdentity() {
        TW_IDENTITY identity{};
        EXPECT_EQ(m_entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDSIDENTITY, &identity), TWRC_SUCCESS);
        return identity;
    }

    // Loads the module, asks its identity, hands it the entry point and opens it: state 4.
    void Open() {
        Load();
        m_ds = QueryIdentity();
        // The first field is the record's size. It has to cover the whole structure, as a shorter
        // one is answered with TWCC_BADVALUE.
        TW_ENTRYPOINT entry{
            sizeof(TW_ENTRYPOINT), &ManagerEntry, &MemAllocate, &MemFree, &MemLock, &MemUnlock};
        ASSERT_EQ(Call(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entry), TWRC_SUCCESS);
        // The manager assigns the Id before the open. The data source later names itself with it
        // when it calls ManagerEntry.
        m_ds.Id = m_app.Id;
        ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_ds), TWRC_SUCCESS);
    }

    // The container belongs to the caller: it is allocated here and freed after the call whatever
    // the result. The item is the raw 32 bits. For a FIX32 the low half is the whole part and the
    // high half the fraction, so 100 means 100.0 and 0x80000001 means 1.5.
    TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
        TW_HANDLE block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        const TW_ONEVALUE value{itemType, item};
        std::memcpy(GlobalLock(block), &value, sizeof value);
        GlobalUnlock(block);
        TW_CAPABILITY capability{cap, TWON_ONEVALUE, block};
        const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
        GlobalFree(block);
        return rc;
    }

    // The container that a MSG_GET-like message answers, as raw bytes, and its kind.
    TW_UINT16 Get(TW_UINT16 cap, TW_UINT16 msg, std::vector<std::uint8_t>& bytes, TW_UINT16& conType) {
        // The handle starts as null, so one found after the call comes from the data source, and
        // the application has to free it. Without a container, bytes keeps what it held before.
        TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
        const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
        if (capability.hContainer != nullptr) {
            TW_HANDLE block = capability.hContainer;
            const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block));
            // GlobalSize may be larger than the size asked for, so bytes can have a tail after the
            // container; readers copy only the part they know.
            bytes.assign(data, data + GlobalSize(block));
            GlobalUnlock(block);
            GlobalFree(block);
        }
        conType = capability.ConType;
        return rc;
    }

    // The current value's 32-bit item, from a TWON_ONEVALUE.
    TW_UINT32 Current(TW_UINT16 cap, TW_UINT16* itemType = nullptr) {
        std::vector<std::uint8_t> bytes;
        TW_UINT16 conType = 0;
        EXPECT_EQ(Get(cap, MSG_GETCURRENT, bytes, conType), TWRC_SUCCESS);
        EXPECT_EQ(conType, TWON_ONEVALUE);
        TW_ONEVALUE value{};
        // An answer that is too short leaves the value all zero, so the caller's comparison
        // decides instead of a read past the end.
        if (bytes.size() >= sizeof value) {
            std::memcpy(&value, bytes.data(), sizeof value);
        }
        if (itemType != nullptr) {
            *itemType = value.ItemType;
        }
        return value.Item;
    }

    void Enable() {
        // Enables without a user interface and without a parent window, so nothing waits for a
        // person: state 5.
        TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
        ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }

    // Takes the posted ready message and hands it to the data source: state 6.
    TW_UINT16 ProcessReadyMessage(TW_UINT16* twMessage) {
        MSG msg{};
        // PeekMessageW does not wait, so the message has to be in this thread's queue already. The
        // result 0xFFFF stands for an empty queue and differs from the TWAIN return codes the
        // tests expect.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            return 0xFFFF;
        }
        // The event only points to the window message. TWMessage starts as MSG_NULL, so another
        // value after the call was put there by the data source.
        TW_EVENT event{&msg, MSG_NULL};
        const TW_UINT16 rc = Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        *twMessage = event.TWMessage;
        return rc;
    }

    void PageInfo(TW_UINT16 dat, std::uint32_t& sheet, std::uint32_t& side) {
        // A request for two items in one call: the count followed directly by the TW_INFO records.
        // Packing keeps the compiler from putting padding between them.
        struct {
            TW_UINT32 NumInfos;
            TW_INFO Info[2];
        } __attribute__((packed)) request{};
        request.NumInfos = 2;
        request.Info[0].InfoID = TWEI_PAGENUMBER;
        request.Info[1].InfoID = TWEI_PAGESIDE;
        ASSERT_EQ(Call(DG_IMAGE, dat, MSG_GET, &request), TWRC_SUCCESS);
        // The unary plus makes a copy of the field. EXPECT_EQ takes its arguments by reference,
        // and a reference cannot bind to a packed field.
        EXPECT_EQ(+request.Info[0].ItemType, TWTY_UINT32);
        EXPECT_EQ(+request.Info[1].ItemType, TWTY_UINT16);
        sheet = static_cast<std::uint32_t>(request.Info[0].Item);
        side = request.Info[1].Item == TWCS_BOTTOM ? 1 : 0;
    }

    // Runs the job from state 6 to its end with blocks of `blockRows` lines.
    std::vector<ReceivedImage> TransferAll(std::uint32_t blockRows) {
        std::vector<ReceivedImage> images;
        // Normally Count 0 ends the loop. The limit here and the one on blocks keep a data source
        // that never finishes from hanging the test.
        for (int guard = 0; guard < 100; ++guard) {
            ReceivedImage image;
            EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &image.info), TWRC_SUCCESS);
            TW_SETUPMEMXFER setup{};
            EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
            // The smallest buffer is taken as the length of one padded line, so the block buffer
            // holds blockRows whole lines.
            image.bytesPerRow = setup.MinBufSize;
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(setup.MinBufSize) * blockRows);
            TW_UINT16 rc = TWRC_SUCCESS;
            for (int block = 0; block < 100000 && rc == TWRC_SUCCESS; ++block) {
                TW_IMAGEMEMXFER transfer{};
                transfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()),
                                   buffer.data()};
                rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &transfer);
                // The last lines of an image arrive together with TWRC_XFERDONE, so that block has
                // to be kept as well. With any other code the loop stops and nothing is added.
                if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
                    EXPECT_EQ(transfer.BytesWritten % setup.MinBufSize, 0u);
                    image.bytes.insert(image.bytes.end(), buffer.begin(),
                                       buffer.begin() + transfer.BytesWritten);
                }
            }
            EXPECT_EQ(rc, TWRC_XFERDONE);
            // DAT_EXTIMAGEINFO is answered in state 7, so it has to be asked after the transfer
            // and before MSG_ENDXFER leaves the image.
            PageInfo(DAT_EXTIMAGEINFO, image.sheet, image.side);
            TW_PENDINGXFERS pending{};
            // Ending the transfer moves the job to its next image. A Count of 0xFFFF means more
            // images of unknown number, so only 0 stops the loop.
            EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
            image.pendingAfter = pending.Count;
            images.push_back(std::move(image));
            if (pending.Count == 0) {
                break;
            }
        }
        return images;
    }

    // Reads the whole file anew each time. The transcript is opened for appending, so after a
    // second Configure in one test the earlier lines are still there.
    std::vector<std::string> Transcript() {
        std::istringstream in(test_files::Read(kTranscriptPath));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Compares whole lines, result codes included, and accepts a match at any position.
    bool TranscriptHas(const std::string& line) {
        for (const std::string& entry : Transcript()) {
            if (entry == line) {
                return true;
            }
        }
        return false;
    }

    // Returns a copy made under the lock, so the test can look at it while the data source's
    // thread adds calls.
    std::vector<ManagerCall> Calls() {
        const std::lock_guard<std::mutex> hold(g_callsLock);
        return g_calls;
    }

    platform_tests::FreshPrefix m_prefix;
    HMODULE m_module = nullptr;
    DSENTRYPROC m_entry = nullptr;
    TW_IDENTITY m_app{};
    TW_IDENTITY m_ds{};
};

// ---- identity, open and close ----------------------------------------------------------------

TEST_F(TestDataSourceTest, IdentityOpenAndCloseFollowTheStates) {
    Configure("Sheets=1\n");
    Load();
    TW_IDENTITY identity = QueryIdentity();
    EXPECT_NE(identity.SupportedGroups & DF_DS2, 0u);
    EXPECT_EQ(+identity.ProtocolMajor, 2);
    EXPECT_STREQ(identity.ProductName, "KRN Test Data Source");

    // Nothing but identity, entry point and status before the open.
    TW_CAPABILITY capability{CAP_INDICATORS, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);

    // An entry point record shorter than this build's layout is refused.
    TW_ENTRYPOINT shortEntry{24, &ManagerEntry, &MemAllocate, &MemFree, &MemLock, &MemUnlock};
    EXPECT_EQ(Call(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &shortEntry), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_BADVALUE);

    TW_ENTRYPOINT entry{sizeof(TW_ENTRYPOINT), &ManagerEntry, &MemAllocate, &MemFree, &MemLock, &MemUnlock};
    ASSERT_EQ(Call(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entry), TWRC_SUCCESS);
    identity.Id = m_app.Id;
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity), TWRC_SUCCESS);
    // One connection at a time: a second open fails and leaves the first one open, as the close
    // that follows still succeeds.
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_MAXCONNECTIONS);
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity), TWRC_SUCCESS);
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);

    // The first three lines follow the order of the calls: the identity query, the refused
    // capability and the status query, whose detail shows the condition code it handed out.
    const std::vector<std::string> lines = Transcript();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "0001 0003 8001 -> 0/0");
    EXPECT_EQ(lines[1], "0001 0001 0001 cap=100B -> 1/11");
    EXPECT_EQ(lines[2], "0001 0008 0001 cc=11 -> 0/0");
}

TEST_F(TestDataSourceTest, IdentityWithoutDS2OnRequest) {
    // The option changes the identity itself, which is asked before the open, so this also shows
    // that the file is read at the first call.
    Configure("NoDS2=1\n");
    Load();
    EXPECT_EQ(QueryIdentity().SupportedGroups & DF_DS2, 0u);
}

// ---- capabilities ------------------------------------------------------------------------------

TEST_F(TestDataSourceTest, CapabilitiesAreSetReadAndRefused) {
    Configure("");
    Open();
    // The cases run in order on one open data source, so values stay set from one case to the
    // next. A condition of 0 means that the value is taken and read back; otherwise it is the
    // condition code expected with the refusal.
    struct Case {
        TW_UINT16 cap;
        TW_UINT16 itemType;
        TW_UINT32 item;
        TW_UINT16 condition; // 0: taken and read back
    } const cases[] = {
        {CAP_INDICATORS, TWTY_BOOL, 0, 0},
        {ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY, 0},
        {ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB, 0},
        {CAP_XFERCOUNT, TWTY_INT16, 0xFFFFFFFF, 0},
        {ICAP_AUTODISCARDBLANKPAGES, TWTY_INT32, static_cast<TW_UINT32>(TWBP_AUTO), 0},
        {CUSTCAP_VRSMODE, TWTY_UINT16, 2, 0},
        {CUSTCAP_EDGECLEANUP, TWTY_INT32, 1, 0},
        {ICAP_BRIGHTNESS, TWTY_FIX32, 0xFFFF, 0},        // -1 as Whole -1, Frac 0
        {ICAP_PIXELTYPE, TWTY_UINT16, 7, TWCC_BADVALUE}, // not an allowed value
        {CAP_INDICATORS, TWTY_UINT16, 0, TWCC_BADVALUE}, // not the capability's item type
        {CAP_XFERCOUNT, TWTY_INT16, 0, TWCC_BADVALUE},
        {CAP_FEEDERLOADED, TWTY_BOOL, 0, TWCC_CAPBADOPERATION},
        {ICAP_PHYSICALHEIGHT, TWTY_FIX32, 11, TWCC_CAPBADOPERATION},
        {0x8FFF, TWTY_BOOL, 1, TWCC_CAPUNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        if (c.condition == 0) {
            EXPECT_EQ(SetOne(c.cap, c.itemType, c.item), TWRC_SUCCESS);
            TW_UINT16 itemType = 0;
            const TW_UINT32 item = Current(c.cap, &itemType);
            EXPECT_EQ(itemType, c.itemType);
            // A 16-bit item fills only the low half of the 32-bit field, so the upper half is left
            // out. For the transfer count -1, 0xFFFFFFFF is compared as 0xFFFF.
            const TW_UINT32 mask =
                c.itemType == TWTY_INT16 || c.itemType == TWTY_UINT16 ? 0xFFFF : 0xFFFFFFFF;
            EXPECT_EQ(item & mask, c.item & mask);
        } else {
            EXPECT_EQ(SetOne(c.cap, c.itemType, c.item), TWRC_FAILURE);
            EXPECT_EQ(Condition(), c.condition);
        }
    }
    // A container is written as kind, item type and value: type 6 is a BOOL, 7 a FIX32 shown as a
    // decimal number, and 4 a UINT16. The refused pixel type 7 ends in 1/10, the code of
    // TWCC_BADVALUE.
    EXPECT_TRUE(TranscriptHas("0001 0001 0006 cap=100B one:6:0 -> 0/0"));
    EXPECT_TRUE(TranscriptHas("0001 0001 0006 cap=1101 one:7:-1 -> 0/0"));
    EXPECT_TRUE(TranscriptHas("0001 0001 0006 cap=0101 one:4:7 -> 1/10"));

    // A reset of everything brings back the defaults.
    TW_CAPABILITY all{CAP_SUPPORTEDCAPS, TWON_ENUMERATION, nullptr};
    ASSERT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_RESETALL, &all), TWRC_SUCCESS);
    // The cases above left RGB and indicators off, so black and white and 1 can only come from the
    // reset.
    EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_BW);
    EXPECT_EQ(Current(CAP_INDICATORS), 1u);
}

TEST_F(TestDataSourceTest, ValueListsAndUnits) {
    // Capability 0x1002 is CAP_FEEDERENABLED. Its current value is 1 and 1 is the only allowed
    // value, which is why setting it to 0 fails further down.
    Configure("Cap=0x1002,1,1,onevalue\n");
    Open();
    std::vector<std::uint8_t> bytes;
    TW_UINT16 conType = 0;
    ASSERT_EQ(Get(ICAP_UNITS, MSG_GET, bytes, conType), TWRC_SUCCESS);
    ASSERT_EQ(conType, TWON_ENUMERATION);
    TW_ENUMERATION head{};
    // Only the fixed head is copied; the item list behind it varies in length with the item type
    // and the number of items.
    std::memcpy(&head, bytes.data(), offsetof(TW_ENUMERATION, ItemList));
    EXPECT_EQ(+head.ItemType, TWTY_UINT16);
    EXPECT_EQ(+head.NumItems, 6u);
    EXPECT_EQ(+head.CurrentIndex, 0u);

    // The configuration can make a capability answer its list as one value.
    ASSERT_EQ(Get(CAP_FEEDERENABLED, MSG_GET, bytes, conType), TWRC_SUCCESS);
    EXPECT_EQ(conType, TWON_ONEVALUE);
    EXPECT_EQ(SetOne(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_FAILURE);

    ASSERT_EQ(Get(ICAP_BRIGHTNESS, MSG_GET, bytes, conType), TWRC_SUCCESS);
    EXPECT_EQ(conType, TWON_RANGE);

    // Lengths and resolutions follow the units: 8.5 inches are 21.59 cm, 200 dpi 78.74 dots per cm.
    ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
    const TW_UINT32 width = Current(ICAP_PHYSICALWIDTH);
    EXPECT_EQ(static_cast<TW_INT16>(width & 0xFFFF), 21);
    // The high half counts 65536ths: 0.59 is about 38666 of them. The tolerance allows for
    // rounding in the conversion.
    EXPECT_NEAR((width >> 16) / 65536.0, 0.59, 0.001);
    // Only the whole part is checked, 78 of the 78.74.
    EXPECT_EQ(Current(ICAP_XRESOLUTION) & 0xFFFF, 78u);
}

// ---- the job -------------------------------------------------------------------------------------

TEST_F(TestDataSourceTest, DuplexColourJobArrivesSideBySideInBlueGreenRedOrder) {
    // Two duplex sheets give four images. Seven lines do not divide evenly into blocks of three,
    // so each image ends with a block that is only partly filled.
    Configure("Sheets=2\nWidth=5\nLines=7\n");
    Open();
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_SUCCESS);
    ASSERT_EQ(SetOne(CAP_DUPLEXENABLED, TWTY_BOOL, TRUE), TWRC_SUCCESS);
    Enable();

    TW_UINT16 twMessage = 0;
    ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
    EXPECT_EQ(twMessage, MSG_XFERREADY);
    // In "message" mode the manager is called while MSG_PROCESSEVENT runs, so the call comes from
    // the thread that enabled the data source.
    const std::vector<ManagerCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].dat, DAT_NULL);
    EXPECT_EQ(calls[0].message, MSG_XFERREADY);
    EXPECT_EQ(calls[0].destinationId, m_app.Id);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());

    std::uint32_t sheet = 0;
    std::uint32_t side = 0;
    // DAT_PAGEINFO is already answered in state 6, before a byte is transferred, unlike
    // DAT_EXTIMAGEINFO.
    PageInfo(DAT_PAGEINFO, sheet, side);
    EXPECT_EQ(sheet, 1u);
    EXPECT_EQ(side, 0u);

    const std::vector<ReceivedImage> images = TransferAll(3);
    ASSERT_EQ(images.size(), 4u);
    const std::uint32_t expectedSheets[] = {1, 1, 2, 2};
    // The first front is followed by its back and the two sides of sheet 2, so Count runs 3, 2, 1,
    // 0.
    const TW_UINT16 expectedPending[] = {3, 2, 1, 0};
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const ReceivedImage& image = images[i];
        EXPECT_EQ(image.sheet, expectedSheets[i]);
        EXPECT_EQ(image.side, i % 2);
        EXPECT_EQ(image.pendingAfter, expectedPending[i]);
        EXPECT_EQ(+image.info.ImageWidth, 5);
        EXPECT_EQ(+image.info.ImageLength, 7);
        EXPECT_EQ(+image.info.BitsPerPixel, 24);
        EXPECT_EQ(+image.info.PixelType, TWPT_RGB);
        ASSERT_EQ(image.bytesPerRow, 16u); // 15 bytes padded to whole 32-bit words
        ASSERT_EQ(image.bytes.size(), 16u * 7);
        for (std::uint32_t line = 0; line < 7; ++line) {
            const std::uint8_t* row = image.bytes.data() + line * 16;
            for (std::uint32_t x = 0; x < 5; ++x) {
                // The first byte of a pixel is channel 2, blue, and the last is channel 0, red.
                // The channels differ in value, so a swapped order fails here.
                EXPECT_EQ(row[3 * x], TestDSSample(image.sheet, image.side, line, x, 2, 8));
                EXPECT_EQ(row[3 * x + 1], TestDSSample(image.sheet, image.side, line, x, 1, 8));
                EXPECT_EQ(row[3 * x + 2], TestDSSample(image.sheet, image.side, line, x, 0, 8));
            }
            EXPECT_EQ(row[15], 0);
        }
    }
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // Both sheets have gone through, so the feeder reports that it is empty.
    EXPECT_EQ(Current(CAP_FEEDERLOADED), 0u);
    // A full block is 3 lines of 16 bytes. The seventh line comes alone: 16 bytes written, with
    // return code 6, TWRC_XFERDONE.
    EXPECT_TRUE(TranscriptHas("0002 0103 0001 len=48 wrote=48 -> 0/0"));
    EXPECT_TRUE(TranscriptHas("0002 0103 0001 len=48 wrote=16 -> 6/0"));
    EXPECT_TRUE(TranscriptHas("cb 0000 0101 -> 0"));
}

TEST_F(TestDataSourceTest, SampleSizesAndTheirWireOrder) {
    struct Case {
        TW_UINT16 pixelType;
        int bitDepth;
        TW_INT16 bitsPerPixel;
        // Nine pixels leave a rest in each format: 9 bits need 2 bytes and take 4, 18 bytes take
        // 20, 27 take 28 and 54 take 56. The depth of 8 does not matter for black and white.
        std::uint32_t bytesPerRow; // 9 pixels
    } const cases[] = {
        {TWPT_BW, 8, 1, 4},    {TWPT_GRAY, 8, 8, 12},  {TWPT_GRAY, 16, 16, 20},
        {TWPT_RGB, 8, 24, 28}, {TWPT_RGB, 16, 48, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        Configure("Width=9\nLines=2\nBitDepth=" + std::to_string(c.bitDepth) + "\n");
        Open();
        ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
        ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, c.pixelType), TWRC_SUCCESS);
        Enable();
        TW_UINT16 twMessage = 0;
        ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
        const std::vector<ReceivedImage> images = TransferAll(1);
        ASSERT_EQ(images.size(), 1u);
        const ReceivedImage& image = images[0];
        EXPECT_EQ(+image.info.BitsPerPixel, c.bitsPerPixel);
        ASSERT_EQ(image.bytesPerRow, c.bytesPerRow);
        ASSERT_EQ(image.bytes.size(), c.bytesPerRow * 2);
        // The second line is checked, so a wrong row length shows as well as a wrong sample order.
        const std::uint8_t* row = image.bytes.data() + c.bytesPerRow; // line 1
        for (std::uint32_t x = 0; x < 9; ++x) {
            const auto sample = [&](std::uint32_t channel, std::uint32_t bits) {
                return TestDSSample(1, 0, 1, x, channel, bits);
            };
            switch (c.bitsPerPixel) {
            case 1:
                // Pixel 0 is the highest bit of its byte; pixel 8 is the highest bit of the second
                // byte.
                EXPECT_EQ((row[x / 8] >> (7 - x % 8)) & 1, sample(0, 1));
                break;
            case 8:
                EXPECT_EQ(row[x], sample(0, 8));
                break;
            case 16:
                EXPECT_EQ(row[2 * x] | (row[2 * x + 1] << 8), sample(0, 16));
                break;
            case 24:
                EXPECT_EQ(row[3 * x], sample(2, 8));
                EXPECT_EQ(row[3 * x + 2], sample(0, 8));
                break;
            default:
                // Three little-endian words per pixel: slot 0 holds channel 2, blue, and slot 2
                // holds channel 0, red.
                for (std::uint32_t slot = 0; slot < 3; ++slot) {
                    const std::uint8_t* word = row + 6 * x + 2 * slot;
                    EXPECT_EQ(word[0] | (word[1] << 8), sample(2 - slot, 16));
                }
                break;
            }
        }
        TW_IDENTITY identity = m_ds;
        EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity), TWRC_SUCCESS);
        // Each case loads the module afresh, so no capability set in one case is left over in the
        // next.
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}

TEST_F(TestDataSourceTest, GeometryFollowsLayoutAndResolution) {
    Configure("");
    Open();
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    // Only the horizontal resolution is set. The image length checked below shows that the
    // vertical one follows it.
    ASSERT_EQ(SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 100), TWRC_SUCCESS);
    TW_IMAGELAYOUT layout{};
    layout.Frame.Right = {1, 0x8000}; // 1.5 inches
    layout.Frame.Bottom = {2, 0};
    layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
    EXPECT_TRUE(TranscriptHas("0002 0102 0006 frame=0,0,1.5,2 -> 0/0"));
    // Left is 2 and right is 1, so the frame has a negative width. The refusal must leave the
    // earlier frame in force, as the image size below proves.
    TW_IMAGELAYOUT inverted{};
    inverted.Frame.Left = {2, 0};
    inverted.Frame.Right = {1, 0};
    inverted.Frame.Bottom = {1, 0};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &inverted), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_BADVALUE);

    Enable();
    TW_UINT16 twMessage = 0;
    ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
    TW_IMAGEINFO info{};
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    // 1.5 inches at 100 dots per inch give 150 pixels, and 2 inches give 200 lines.
    EXPECT_EQ(+info.ImageWidth, 150);
    EXPECT_EQ(+info.ImageLength, 200); // the vertical resolution follows the horizontal one
    EXPECT_EQ(+info.BitsPerPixel, 1);
}

TEST_F(TestDataSourceTest, TransferCountEndOfJobAndReset) {
    Configure("Sheets=3\nWidth=4\nLines=1\nPendingUnknown=1\n");
    Open();
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    // Three sheets but a count of two: the first job stops with one sheet still in the feeder,
    // which the second job then uses.
    ASSERT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    Enable();
    TW_UINT16 twMessage = 0;
    ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
    std::vector<ReceivedImage> images = TransferAll(4);
    ASSERT_EQ(images.size(), 2u);
    // One more image is allowed here, but PendingUnknown hides the number. The end of the job is
    // still reported as 0, so a loop that waits for 0 finishes.
    EXPECT_EQ(images[0].pendingAfter, 0xFFFF);
    EXPECT_EQ(images[1].pendingAfter, 0);

    // State 5 again: no transfer until the next job; a reset ends a job at once.
    TW_IMAGEMEMXFER transfer{};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &transfer), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // Takes the last sheet. The reset below drops its image without a transfer, and the sheet does
    // not go back into the feeder.
    Enable();
    ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(+pending.Count, 0);
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);

    // The feeder is empty now: enabling answers no media.
    EXPECT_EQ(Current(CAP_FEEDERLOADED), 0u);
    EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_NOMEDIA);
}

TEST_F(TestDataSourceTest, ABufferShorterThanALineIsRefused) {
    // Forty pixels of 1 bit are 5 bytes, padded to 8. A buffer of 4 bytes is therefore too short
    // for a line, and one of 8 fits exactly.
    Configure("Width=40\nLines=2\n");
    Open();
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    Enable();
    TW_UINT16 twMessage = 0;
    ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
    std::uint8_t buffer[8] = {};
    TW_IMAGEMEMXFER transfer{};
    for (const TW_UINT32 length : {0u, 4u}) {
        transfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, length, buffer};
        EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &transfer), TWRC_FAILURE);
        EXPECT_EQ(Condition(), TWCC_BADVALUE);
    }
    transfer.Memory.Length = 8; // one line of 40 bits
    // The refused calls must not use up a line. One of two lines is delivered here, so the answer
    // is TWRC_SUCCESS and not yet TWRC_XFERDONE.
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &transfer), TWRC_SUCCESS);
    EXPECT_EQ(+transfer.BytesWritten, 8u);
}

// ---- the ready signal ----------------------------------------------------------------------------

TEST_F(TestDataSourceTest, ReadySignalFromTheDataSourcesOwnThread) {
    for (const char* dat : {"null", "callback"}) {
        SCOPED_TRACE(dat);
        // Done without the lock: the previous round unloaded its module, so no thread of the data
        // source is running now.
        g_calls.clear();
        Configure(std::string("Signal=thread\nSignalDat=") + dat + "\nWidth=2\nLines=1\n");
        Open();
        ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
        Enable();
        // The call arrives from another thread at an unknown moment, so the test waits for the
        // event. The ten seconds only limit how long a missing signal holds up the run.
        ASSERT_EQ(WaitForSingleObject(g_callEvent, 10000), WAIT_OBJECT_0);
        const std::vector<ManagerCall> calls = Calls();
        ASSERT_EQ(calls.size(), 1u);
        // Only the DAT tells the two forms apart; ManagerEntry has already taken the message out
        // of the TW_CALLBACK.
        EXPECT_EQ(calls[0].dat, std::string(dat) == "null" ? DAT_NULL : DAT_CALLBACK);
        EXPECT_EQ(calls[0].message, MSG_XFERREADY);
        // The call has to come from a thread other than the one that enabled the data source.
        EXPECT_NE(calls[0].thread, std::this_thread::get_id());
        // No window message was posted; the transfer may begin.
        MSG msg{};
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        TW_IMAGEINFO info{};
        EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        FreeLibrary(m_module); // unloading with the job open ends it
        m_module = nullptr;
    }
}

TEST_F(TestDataSourceTest, NeverReadyAndCloseRequest) {
    // Enabling succeeds, but neither a window message nor a manager call follows. The data source
    // stays in state 5 and refuses image information.
    Configure("Signal=none\n");
    Open();
    Enable();
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(Calls().empty());
    TW_IMAGEINFO info{};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    // Unloads while still enabled. The next Open loads a new instance, which reads the second
    // configuration.
    FreeLibrary(m_module);
    m_module = nullptr;

    Configure("ReadyMessage=closedsreq\n");
    Open();
    Enable();
    TW_UINT16 twMessage = 0;
    ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
    EXPECT_EQ(twMessage, MSG_CLOSEDSREQ);
    // One call in all, because the first half of the test made none and g_calls was not cleared in
    // between.
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].message, MSG_CLOSEDSREQ);
    // A close request is no offer of an image, so processing it does not lead to state 6.
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);

    // A message that is not the data source's is left to the application.
    PostMessageW(nullptr, WM_USER, 0, 0);
    // Anything but 0xFFFF shows that a message was taken from the queue and handed over. The 5/0
    // in the transcript is TWRC_NOTDSEVENT.
    ASSERT_NE(ProcessReadyMessage(&twMessage), 0xFFFF);
    EXPECT_TRUE(TranscriptHas("0001 0002 0601 -> 5/0"));
}

// ---- faults ----------------------------------------------------------------------------------------

TEST_F(TestDataSourceTest, RefusalsOnRequest) {
    // The first line refuses setting CAP_INDICATORS with condition code 13. The second refuses
    // only the second memory transfer, with code 20, whatever the capability field says.
    Configure("Fail=1,1,6,0x100B,1,13\n"
              "Fail=2,0x103,1,*,1,20,2\n"
              "Width=2\nLines=4\n");
    Open();
    EXPECT_EQ(SetOne(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(Current(CAP_INDICATORS), 1u); // only the set fails

    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    Enable();
    TW_UINT16 twMessage = 0;
    ASSERT_EQ(ProcessReadyMessage(&twMessage), TWRC_DSEVENT);
    // Two pixels of 1 bit take one padded line of 4 bytes, so each call asks for exactly one of
    // the four lines.
    std::uint8_t buffer[4] = {};
    TW_IMAGEMEMXFER transfer{};
    transfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, sizeof buffer, buffer};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &transfer), TWRC_SUCCESS);
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &transfer), TWRC_FAILURE); // the second one
    EXPECT_EQ(Condition(), TWCC_PAPERJAM);
    // The fault counts matching triplets, and this is the third, so the transfer goes on as if
    // nothing had failed.
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &transfer), TWRC_SUCCESS);
    EXPECT_TRUE(TranscriptHas("0001 0001 0006 cap=100B one:6:0 -> 1/13"));
    // The refused transfer carries no "len" detail, while the refused capability set above still
    // lists its container.
    EXPECT_TRUE(TranscriptHas("0002 0103 0001 -> 1/20"));
}

TEST_F(TestDataSourceTest, AnExceptionLeavesDSEntry) {
    // DG 1, DAT 9 and MSG 0x502 are the enable triplet, and "throw" in place of a return code
    // raises the exception.
    Configure("Fail=1,9,0x502,*,throw,0\n");
    Open();
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    EXPECT_THROW(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), std::runtime_error);
    // The line is already in the file although DS_Entry never returned a code.
    EXPECT_TRUE(TranscriptHas("0001 0009 0502 -> throw"));
    // The data source is still usable afterwards.
    EXPECT_EQ(SetOne(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
}

TEST_F(TestDataSourceTest, ResponsesAndCustomMessagesReachTheTranscript) {
    Configure("");
    Open();
    std::vector<TW_ELEMENT8> response(256);
    // An inverting table: entry i maps to 255 - i in all three channels, so the hexadecimal text
    // starts with FF, FE, FD and ends with 00.
    for (int i = 0; i < 256; ++i) {
        response[i] = {static_cast<TW_UINT8>(i), static_cast<TW_UINT8>(255 - i),
                       static_cast<TW_UINT8>(255 - i), static_cast<TW_UINT8>(255 - i)};
    }
    // A grey response needs a grey image.
    EXPECT_EQ(Call(DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, response.data()), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);
    ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
    ASSERT_EQ(Call(DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, response.data()), TWRC_SUCCESS);
    // Each entry's index has to equal its place in the table; entry 3 now claims to be 9.
    response[3].Index = 9;
    EXPECT_EQ(Call(DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, response.data()), TWRC_FAILURE);

    // The value travels in the data pointer itself: 101 is a number here, not an address.
    EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_SETSCANDIRECTION, reinterpret_cast<TW_MEMREF>(101)),
              TWRC_SUCCESS);
    EXPECT_TRUE(TranscriptHas("0001 0009 8002 value=101 -> 0/0"));
    bool found = false;
    for (const std::string& line : Transcript()) {
        // The last line with this beginning decides the result, so the refused table must not be
        // logged with its contents.
        if (line.rfind("0002 0107 0006 resp=FFFEFD", 0) == 0) {
            // Three channels of 256 entries make over 1500 hexadecimal digits, so a length above
            // 700 rules out a single channel's 512. The last 9 characters are the final entry, 00,
            // and the result.
            found = line.size() > 700 && line.substr(line.size() - 9) == "00 -> 0/0";
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
