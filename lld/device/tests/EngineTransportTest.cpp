// The engine interface over the scripted USB device: a command's block, data and status phases,
// busy retried, a check condition and the sense it fetches, a failed phase that resets the pipes,
// commands refused before they are sent, the command lock between threads, and the bound device.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "EngineFixture.h"
#include "lld/device/sense/SenseTable.h"
#include "platform/text/unicode.h"
#include "testing/platform/BlockedThread.h"

namespace lld_device_tests {
namespace {

// Sends commands through the engine to a scripted USB device and checks the framing byte by byte:
// a 24-byte command block, an optional data phase behind a 12-byte header, and a 16-byte status
// block. Each test queues the device's answers in the order the engine will read them, including
// the data and status of a REQUEST SENSE where the engine fetches one itself. The outcome is then
// read from the result, the kept sense, the status byte, the trace and the log. The engine keeps
// sense and status between commands, and the command lock guards them against other threads.
const Bytes kTestUnitReadyBlock = {0x00, 0x00, 0x00, 0x18, 0x00, 0x01, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Lays the CDB over the zeros at offset 12, so a 6-byte CDB is padded to the fixed 24-byte block.
// It does not check the length: a CDB of more than 12 bytes would run past the end of the block.
Bytes CommandBlockOf(const Bytes& cdb) {
    Bytes block(kTestUnitReadyBlock);
    std::copy(cdb.begin(), cdb.end(), block.begin() + 12);
    return block;
}

// Asks for 0x12 = 18 bytes, the size of the records made by SenseBytes, so the read that carries
// the sense appears in a trace as "in 30" with its header.
const Bytes kRequestSenseCdb = {0x03, 0x00, 0x00, 0x00, 0x12, 0x00};

TEST_F(EngineTest, TestUnitReadyIsACommandBlockAndAStatusBlock) {
    link->QueueIn(StatusBytes(0x00));
    EXPECT_TRUE(TestUnitReady());
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16"}));
    EXPECT_EQ(link->Written(), std::vector<Bytes>{kTestUnitReadyBlock});
    EXPECT_EQ(engine.GetStatusByte(), 0x00);
    EXPECT_TRUE(Logged(kEngineFeature, u"Status Byte: 00"));
    EXPECT_TRUE(Logged(kEngineFeature, u"DoSCSICommand Exit. [TRUE]"));
}

TEST_F(EngineTest, WriteSendsTheDataBehindItsHeader) {
    const BYTE cdb[10] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 4, 0};
    BYTE data[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    link->QueueIn(StatusBytes(0x00));
    EXPECT_TRUE(engine.DoSCSICommand(cdb, 10, data, 4, SCSI_DIRECTION_WRITE, true));
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "out 16", "in 16"}));
    // The header's length counts itself: 12 + 4 = 16 = 0x10. The logged byte count includes the
    // header as well.
    EXPECT_EQ(link->Written()[1], (Bytes{0x00, 0x00, 0x00, 0x10, 0x00, 0x02, 0xB0, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_TRUE(Logged(kEngineFeature, u"Actual bytes transferred = 16"));
}

TEST_F(EngineTest, DataPhasesCarryOnlyTheirOwnCommandsBytes) {
    // A long read first, so that what follows passes through room the long one filled.
    const BYTE readCdb[10] = {0x28, 0, 0x93, 0, 0, 0, 0, 0, 64, 0};
    link->QueueIn(DataTransfer(Bytes(64, 0x5A)));
    link->QueueIn(StatusBytes(0x00));
    Bytes buffer(64, 0xCC);
    ASSERT_TRUE(engine.DoSCSICommand(readCdb, 10, buffer.data(), 64, SCSI_DIRECTION_READ, true));
    EXPECT_EQ(buffer, Bytes(64, 0x5A));

    link->ClearRecord();
    // Two bytes of data must go out as 12 + 2 = 14. A longer write would carry some of the 5Ah
    // bytes left from the read before.
    const BYTE writeCdb[10] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 2, 0};
    BYTE data[2] = {0x01, 0x02};
    link->QueueIn(StatusBytes(0x00));
    EXPECT_TRUE(engine.DoSCSICommand(writeCdb, 10, data, 2, SCSI_DIRECTION_WRITE, true));
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "out 14", "in 16"}));

    link->ClearRecord();
    // The device announces 16 bytes, header included, although the command asked for 64 of data.
    // The host has to end the data phase there and set the other 60 bytes of the caller's buffer
    // to zero, leaving neither CCh nor 5Ah.
    link->QueueIn(DataTransfer(Bytes(4, 0x11), 16));
    link->QueueIn(StatusBytes(0x00));
    std::fill(buffer.begin(), buffer.end(), 0xCC);
    ASSERT_TRUE(engine.DoSCSICommand(readCdb, 10, buffer.data(), 64, SCSI_DIRECTION_READ, true));
    Bytes expected(64, 0);
    std::fill(expected.begin(), expected.begin() + 4, 0x11);
    EXPECT_EQ(buffer, expected);
}

// An incoming data phase: the device's transfers, what the command reads, and what the caller gets.
struct ReadCase {
    const char* name;
    DWORD dataLength;
    std::vector<Bytes> transfers;
    Trace expectedTrace;
    bool expectedResult;
    Bytes expectedData; // the caller's buffer, filled with CCh before
};

TEST_F(EngineTest, ReadTakesDataAndStatusAsTheDeviceSendsThem) {
    const Bytes six = {1, 2, 3, 4, 5, 6};
    // The header announces 12 + 100 = 112 bytes, but 60 arrive. The host asks for the 52 missing
    // ones, gets an empty transfer, and then finds the status in the last 16 bytes it has, so the
    // trace shows no separate status read.
    Bytes sixty = DataTransfer(Bytes(32, 0x5A), 112); // 44 bytes of header and data ...
    const Bytes good = StatusBytes(0x00);
    sixty.insert(sixty.end(), good.begin(), good.end()); // ... then the status, 60 in all
    Bytes hundred(100, 0);
    std::fill(hundred.begin(), hundred.begin() + 32, 0x5A);
    // Announces a header without data and puts the status directly behind it. For a 20-byte
    // request the host offers 32 bytes and receives 28, which already contain the status.
    Bytes withStatus = DataTransfer({}, 12);
    withStatus.insert(withStatus.end(), good.begin(), good.end());
    Bytes withCheck = DataTransfer({}, 12);
    const Bytes check = StatusBytes(0x02);
    withCheck.insert(withCheck.end(), check.begin(), check.end());
    // A header that arrives in two transfers: the data after it still lands whole.
    const Bytes whole = DataTransfer(six);
    // The first transfer stops after 10 bytes, inside the 12-byte header, so the announced length
    // must not be acted on yet. The host reads again for the remaining 18 - 10 = 8 bytes.
    const Bytes headStart(whole.begin(), whole.begin() + 10);
    const Bytes headRest(whole.begin() + 10, whole.end());
    // The phases completed, so the caller receives the bytes after the header, status and all.
    Bytes checkData(20, 0);
    // The status block starts where the data would, directly behind the header, so its last byte,
    // the status itself, lands at index 15 of the caller's buffer.
    checkData[15] = 0x02;

    const ReadCase cases[] = {
        {"full data, then the status", 6, {DataTransfer(six), good}, {"out 24", "in 18", "in 16"}, true, six},
        {"data and status in one transfer", 20, {withStatus}, {"out 24", "in 32"}, true, Bytes(20, 0)},
        {"header in two transfers",
         6,
         {headStart, headRest, good},
         {"out 24", "in 18", "in 8", "in 16"},
         true,
         six},
        {"transfer that stops short", 100, {sixty, {}}, {"out 24", "in 112", "in 52"}, true, hundred},
        {"check condition inside the data transfer",
         20,
         {withCheck, DataTransfer(SenseBytes(0x03, 0x3A, 0x00)), good},
         {"out 24", "in 32", "out 24", "in 30", "in 16"},
         false,
         checkData},
    };
    for (const ReadCase& c : cases) {
        link->ClearRecord();
        for (const Bytes& transfer : c.transfers) {
            link->QueueIn(transfer);
        }
        Bytes buffer(c.dataLength, 0xCC);
        // The length has one byte in this CDB, which is enough for the longest row of 100.
        const BYTE cdb[10] = {0x28, 0, 0x93, 0, 0, 0, 0, 0, BYTE(c.dataLength), 0};
        EXPECT_EQ(engine.DoSCSICommand(cdb, 10, buffer.data(), c.dataLength, SCSI_DIRECTION_READ, true),
                  c.expectedResult)
            << c.name;
        EXPECT_EQ(link->Trace(), c.expectedTrace) << c.name;
        // Bytes the device did not send are zero, never stale memory.
        EXPECT_EQ(buffer, c.expectedData) << c.name;
    }
}

TEST_F(EngineTest, BusyIsRetriedUntilTheDeviceAnswers) {
    link->QueueIn(StatusBytes(0x08));
    link->QueueIn(StatusBytes(0x08));
    link->QueueIn(StatusBytes(0x00));
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(TestUnitReady());
    // Two busy answers mean two pauses, which together must last at least 20 ms, so the engine
    // does not hammer a busy device.
    EXPECT_GE(GetTickCount64() - start, 20u);
    // A retry repeats the whole command from its block, not just the status read.
    EXPECT_EQ(link->Written(), std::vector<Bytes>(3, kTestUnitReadyBlock));
    const auto lines = Lines(kEngineFeature);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"Scanner busy - trying again..."), 2);
}

TEST_F(EngineTest, AReadRetriedAfterBusyCarriesNoByteOfTheBusyPass) {
    // The busy pass sends a longer data phase than the pass that answers.
    const Bytes good = StatusBytes(0x00);
    // The first pass fills 32 bytes and ends busy, and the second brings 8. The caller must see
    // those 8 and then 24 zeros, so what the busy pass delivered has to be discarded before the
    // command is sent again.
    link->QueueIn(DataTransfer(Bytes(32, 0x5A)));
    link->QueueIn(StatusBytes(0x08));
    link->QueueIn(DataTransfer(Bytes(8, 0x11)));
    link->QueueIn(good);
    Bytes buffer(32, 0xCC);
    const BYTE cdb[10] = {0x28, 0, 0x93, 0, 0, 0, 0, 0, 32, 0};
    EXPECT_TRUE(engine.DoSCSICommand(cdb, 10, buffer.data(), 32, SCSI_DIRECTION_READ, true));
    Bytes expected(32, 0);
    std::fill(expected.begin(), expected.begin() + 8, 0x11);
    EXPECT_EQ(buffer, expected);
}

TEST_F(EngineTest, BusyWithoutEndFailsAfterMinutes) {
    // The check below wants at least 5 * 60 * 1000 = 300000 ms to pass before the engine gives up.
    // The clock is sped up so that the test need not wait that long.
    ASSERT_TRUE(platform::SetClockSpeed(20000));
    testing_support::SetFeatureLevels(log.Log(), u"USB Device", 0, 0);
    // Every read is answered with busy, so the retries can end only by the engine's own limit.
    link->RepeatIn(StatusBytes(0x08));
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(TestUnitReady());
    EXPECT_GE(GetTickCount64() - start, 5u * 60 * 1000);
    // Nothing further is asked of the device: the sense says it cannot be reached.
    for (const Bytes& block : link->Written()) {
        EXPECT_EQ(block, kTestUnitReadyBlock);
    }
    EXPECT_EQ(LastError(), LLD_CANNOT_CONNECT);
    EXPECT_EQ(engine.GetLastError(), u"Cannot connect to the scanner.");
    // The device last answered 08h. The engine replaces that with a check condition to match the
    // sense it made up itself, so callers handle this like any other failed command.
    EXPECT_EQ(engine.GetStatusByte(), SCSI_STATUS_CHECK_CONDITION);
    EXPECT_TRUE(Logged(kEngineFeature, u"Calling GetLastError(): Cannot connect to the scanner."));
}

TEST_F(EngineTest, CheckConditionFetchesTheSenseAndAnswersTheCallersRequestFromIt) {
    link->QueueIn(StatusBytes(0x02));
    // Read by the REQUEST SENSE that the engine sends on its own: first the sense record, then a
    // good status for that second command.
    QueueSense(SenseBytes(0x03, 0x3A, 0x00, 0x01020304));
    EXPECT_FALSE(TestUnitReady());
    EXPECT_EQ(link->Written(), (std::vector<Bytes>{kTestUnitReadyBlock, CommandBlockOf(kRequestSenseCdb)}));
    EXPECT_EQ(engine.GetStatusByte(), SCSI_STATUS_CHECK_CONDITION);
    // The information field travels high byte first, so the bytes 01 02 03 04 must come back as
    // 0x01020304.
    EXPECT_EQ(GetSenseInfo(engine.GetLastSense()), 0x01020304u);
    EXPECT_EQ(LastError(), 7);
    EXPECT_TRUE(Logged(kEngineFeature, u"Received a check condition status byte."));
    EXPECT_TRUE(Logged(kEngineFeature, u"Calling GetLastError(): MEDIUM NOT PRESENT"));

    link->ClearRecord();
    SenseData sense{};
    // The kept sense answers this call, so nothing is sent. The status byte still changes to good,
    // because the request itself succeeded.
    EXPECT_TRUE(engine.RequestSense(&sense));
    EXPECT_TRUE(link->Trace().empty());
    EXPECT_EQ(std::memcmp(&sense, &engine.GetLastSense(), sizeof(sense)), 0);
    EXPECT_EQ(engine.GetStatusByte(), SCSI_STATUS_GOOD);
}

TEST_F(EngineTest, FailedCommandWithoutAReasonReadsAsAnUnreachableScanner) {
    const struct {
        const char* name;
        // Holds the sense key in its low four bits and the flags above them: 0x20 for incorrect
        // length, 0x40 for end of medium, 0x60 for both. In the rows with flags the key is 0, so
        // they give no reason for the failure.
        BYTE keyByte;
        BYTE asc;
        LLDError expected;
    } cases[] = {
        {"empty sense", 0x00, 0x00, LLD_CANNOT_CONNECT},
        {"no sense with an unknown code", 0x00, 0x01, LLD_CANNOT_CONNECT},
        // A short transfer is an answer only to the image and patch-code reads (their own tests);
        // to any other command it would read as success.
        {"incorrect length", 0x20, 0x00, LLD_CANNOT_CONNECT},
        {"end of medium", 0x40, 0x00, LLD_CANNOT_CONNECT},
        {"both", 0x60, 0x00, LLD_CANNOT_CONNECT},
        {"a real reason", 0x03, 0x3A, 7},
    };
    for (const auto& c : cases) {
        link->QueueIn(StatusBytes(0x02));
        QueueSense(SenseBytes(c.keyByte, c.asc, 0x00));
        EXPECT_FALSE(TestUnitReady()) << c.name;
        EXPECT_EQ(LastError(), c.expected) << c.name;
    }
}

// The device keeps the sense of a pass-through command that failed until someone asks for it: a
// REQUEST SENSE of the command set that follows must fetch it, not answer from the layer.
TEST_F(EngineTest, PassThroughCheckConditionLeavesItsSenseToTheDevice) {
    link->QueueIn(StatusBytes(0x02));
    // Without automatic sense the command ends at its status. The kept sense is then no answer to
    // a later request, unlike in the test above where the engine had fetched it.
    EXPECT_FALSE(TestUnitReady(false));
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16"}));
    EXPECT_EQ(engine.GetStatusByte(), SCSI_STATUS_CHECK_CONDITION);

    link->ClearRecord();
    // This time the queued record answers the caller's own REQUEST SENSE, which really goes to the
    // device.
    QueueSense(SenseBytes(0x03, 0x3A, 0x00, 7));
    SenseData sense{};
    EXPECT_TRUE(engine.RequestSense(&sense));
    EXPECT_EQ(link->Written(), std::vector<Bytes>{CommandBlockOf(kRequestSenseCdb)});
    EXPECT_EQ(sense.SenseKey, 0x03);
    EXPECT_EQ(sense.SenseCode, 0x3A);
    EXPECT_EQ(GetSenseInfo(sense), 7u);
    EXPECT_EQ(engine.GetStatusByte(), SCSI_STATUS_GOOD);
}

TEST_F(EngineTest, SenseThatCannotBeFetchedReadsAsAnUnreachableScanner) {
    // Two phases fail in turn: the status read of the command, then the data read of the REQUEST
    // SENSE, for which nothing is queued. Hence the two different log lines below.
    link->FailNext(Target::BulkIn, ERROR_DEVICE_NOT_CONNECTED); // the status; then the sense times out
    EXPECT_FALSE(TestUnitReady());
    EXPECT_EQ(LastError(), LLD_CANNOT_CONNECT);
    EXPECT_EQ(engine.GetStatusByte(), SCSI_STATUS_CHECK_CONDITION);
    EXPECT_TRUE(Logged(kEngineFeature, u"Detected Read Status Phase failure"));
    EXPECT_TRUE(Logged(kEngineFeature, u"Detected Read Data Phase failure"));
}

TEST_F(EngineTest, FailedPhaseCancelsAndResetsThePipes) {
    // Pipe 1 carries data in and pipe 2 data out. Recovery cancels and resets the pipe that failed
    // first, then the other. A failed command block is lighter: pipe 2 is cancelled and nothing is
    // reset.
    const Trace readRecovery = {"cancel 1", "reset 1", "cancel 2", "reset 2"};
    const Trace writeRecovery = {"cancel 2", "reset 2", "cancel 1", "reset 1"};
    auto join = [](Trace a, const Trace& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        DWORD direction;
        std::function<void(testing_support::ScriptedUsbBackend&)> script;
        Trace expectedTrace;
        const char16_t* expectedLine;
    } cases[] = {
        {"command block",
         SCSI_DIRECTION_NONE,
         [](auto& l) { l.FailNext(Target::BulkOut, ERROR_INVALID_PARAMETER); },
         {"out 24", "cancel 2"},
         u"Detected Write Command Phase failure"},
        {"short command block",
         SCSI_DIRECTION_NONE,
         [](auto& l) { l.ShortWriteNext(20); },
         {"out 24", "cancel 2"},
         u"Detected Write Command Phase failure"},
        {"data write", SCSI_DIRECTION_WRITE,
         [](auto& l) {
             // Lets the command block through, so that the failure meets the second write, which
             // is the data phase.
             l.PassNext(Target::BulkOut);
             l.FailNext(Target::BulkOut, ERROR_INVALID_PARAMETER);
         },
         join({"out 24", "out 16"}, writeRecovery), u"Detected Write Data Phase failure"},
        {"short data write", SCSI_DIRECTION_WRITE,
         [](auto& l) {
             l.PassNext(Target::BulkOut);
             // The data phase is 12 + 4 = 16 bytes. One byte fewer already counts as a failed
             // phase, even though the platform reported no error.
             l.ShortWriteNext(15);
         },
         join({"out 24", "out 16"}, writeRecovery), u"Detected Write Data Phase failure"},
        {"data read", SCSI_DIRECTION_READ,
         [](auto& l) { l.FailNext(Target::BulkIn, ERROR_INVALID_PARAMETER); },
         join({"out 24", "in 16"}, readRecovery), u"Detected Read Data Phase failure"},
        {"status read", SCSI_DIRECTION_NONE,
         [](auto& l) { l.FailNext(Target::BulkIn, ERROR_INVALID_PARAMETER); },
         join({"out 24", "in 16"}, readRecovery), u"Detected Read Status Phase failure"},
    };
    for (const auto& c : cases) {
        link->ClearRecord();
        log.Log().Clear();
        c.script(*link);
        const BYTE cdb[6] = {0x00, 0, 0, 0, 4, 0};
        BYTE data[4] = {};
        // Automatic sense is off, so the traces end with the recovery and show no REQUEST SENSE.
        // The data length follows the direction, since a command without a data phase passes 0.
        EXPECT_FALSE(engine.DoSCSICommand(cdb, 6, data, c.direction == SCSI_DIRECTION_NONE ? 0 : 4,
                                          c.direction, false))
            << c.name;
        EXPECT_EQ(link->Trace(), c.expectedTrace) << c.name;
        EXPECT_TRUE(Logged(kEngineFeature, c.expectedLine)) << c.name;
        // Pass-through fetches no sense; the failure still never reads as success.
        EXPECT_EQ(LastError(), LLD_CANNOT_CONNECT) << c.name;
    }
}

TEST_F(EngineTest, CommandsTheBlockCannotCarryAreRefused) {
    // Sixteen bytes long, so that the row with length 13 still names memory that exists. The block
    // has room for 24 - 12 = 12 CDB bytes.
    const BYTE cdb[16] = {0x28};
    BYTE buffer[4] = {};
    const struct {
        const char* name;
        const BYTE* cdb;
        DWORD cdbLength;
        DWORD dataLength;
    } cases[] = {
        {"CDB longer than 12 bytes", cdb, 13, 4},
        {"no CDB", cdb, 0, 4},
        {"null CDB", nullptr, 6, 4},
        {"data length that wraps with its header", cdb, 10, 0xFFFFFFF8},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(
            engine.DoSCSICommand(c.cdb, c.cdbLength, buffer, c.dataLength, SCSI_DIRECTION_READ, true))
            << c.name;
        EXPECT_EQ(LastError(), 14) << c.name; // "Bad Parameter"
        EXPECT_EQ(engine.GetLastError(), u"PARAMETER LIST LENGTH ERROR") << c.name;
    }
    EXPECT_TRUE(link->Trace().empty());
}

// A command that refuses its input writes the last sense and the status byte as a command does:
// not while another thread's command is between its command block and its status.
TEST_F(EngineTest, RefusalWaitsForTheCommandOfAnotherThread) {
    CCommandLockUser commandLock;
    // Holding the lock here stands for a command under way. The other thread's refusal has to wait
    // for it, or it would overwrite the sense and status of that command.
    EnterCriticalSection(commandLock.Lock());
    std::atomic<bool> refused{false};
    platform_tests::ThreadIdSlot otherThread;
    std::thread other([&] {
        otherThread.Publish();
        bool eom = false;
        bool ili = false;
        DWORD read = 0;
        // 0x1000000 is one more than three bytes can hold, and there is no buffer either. The call
        // is refused without a transfer, which leaves the lock as the thing it can wait for.
        EXPECT_FALSE(engine.ReadImageData(0x1000000, nullptr, false, &eom, &read, &ili, 1, false));
        refused = true;
    });
    // Waits until the thread is really blocked. Without this, the next check could pass simply
    // because the thread had not run yet.
    EXPECT_TRUE(otherThread.WaitUntilBlocked()) << "the other thread went on";
    EXPECT_FALSE(refused);
    // Must come before the join: the other thread needs the lock to finish, so joining first would
    // never return.
    LeaveCriticalSection(commandLock.Lock());
    other.join();
    EXPECT_EQ(LastError(), 14); // "Bad Parameter"
    EXPECT_EQ(engine.GetStatusByte(), SCSI_STATUS_CHECK_CONDITION);
    EXPECT_TRUE(link->Trace().empty());
}

TEST_F(EngineTest, ReadWithoutABufferIsSentWithoutData) {
    link->QueueIn(StatusBytes(0x00));
    const BYTE cdb[6] = {0x12, 0, 0, 0, 6, 0};
    // Asks for 6 bytes but gives no buffer. The engine changes the direction to none, and the
    // status read follows the command block directly.
    EXPECT_TRUE(engine.DoSCSICommand(cdb, 6, nullptr, 6, SCSI_DIRECTION_READ, true));
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16"}));
    EXPECT_TRUE(
        Logged(kEngineFeature, u"Detected no data condition and incorrect direction flag, correcting"));
}

TEST_F(EngineTest, UnboundLayerReachesNoDevice) {
    CEngineInterface unbound;
    EXPECT_FALSE(unbound.DoSCSICommand(kTestUnitReady, 6, nullptr, 0, SCSI_DIRECTION_NONE, true));
    // A command that fails for want of a device still leaves a sense, so callers can ask for the
    // reason in the usual way.
    EXPECT_EQ(unbound.InterpretSenseData(unbound.GetLastSense()), LLD_CANNOT_CONNECT);
    EXPECT_TRUE(link->Trace().empty());
}

TEST_F(EngineTest, DumpsShowTheCommandAndTheDataRead) {
    link->QueueIn(DataTransfer({1, 2, 3, 4, 5, 6}));
    link->QueueIn(StatusBytes(0x00));
    const BYTE cdb[6] = {0x12, 0, 0, 0, 6, 0};
    BYTE buffer[6] = {};
    EXPECT_TRUE(engine.DoSCSICommand(cdb, 6, buffer, 6, SCSI_DIRECTION_READ, true));
    BYTE data[2] = {0xAA, 0xBB};
    link->QueueIn(StatusBytes(0x00));
    EXPECT_TRUE(engine.DoSCSICommand(cdb, 6, data, 2, SCSI_DIRECTION_WRITE, true));
    // A read shows its data after the command, when the buffer has been filled. A write shows it
    // before, and leaves no second dump.
    EXPECT_EQ(Lines(kEngineDataFeature),
              (std::vector<std::u16string>{
                  u"Before Sending Command:\n(Read Data)\nCmd [6]: 0x12,0x00,0x00,0x00,0x06,0x00\n",
                  u"After Sending Command:\n(Read Data)\nCmd [6]: 0x12,0x00,0x00,0x00,0x06,0x00\n"
                  u"Data [6]: 0x01,0x02,0x03,0x04,0x05,0x06",
                  u"Before Sending Command:\n(Write Data)\nCmd [6]: 0x12,0x00,0x00,0x00,0x06,0x00\n"
                  u"Data [2]:0xAA,0xBB\n"}));
}

TEST_F(EngineTest, CommandsOfTwoThreadsDoNotInterleave) {
    // The late status must not race the device time-out, however slowly the threads run.
    engine.SetTimeout(INFINITE);
    // Applies to the first status read alone and keeps the first command open long enough for the
    // second to be issued meanwhile.
    link->DelayNext(Target::BulkIn, 5000);
    link->QueueIn(StatusBytes(0x00));
    link->QueueIn(StatusBytes(0x00));
    std::thread first([&] { EXPECT_TRUE(TestUnitReady()); });
    // The second command starts while the first waits for its status.
    while (link->Trace().size() < 2) {
        // Two trace entries mean that the first thread has sent its block and is reading its
        // status, so it holds the command. Starting earlier could let this thread go first.
        std::this_thread::yield();
    }
    EXPECT_TRUE(TestUnitReady());
    first.join();
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16", "out 24", "in 16"}));
}

// A window of the command's thread that issues a command of its own when it gets a message.
CEngineInterface* g_pReenteringEngine = nullptr;
std::size_t g_traceAtHandler = 0;
testing_support::ScriptedUsbBackend* g_pReenteredLink = nullptr;
LRESULT CALLBACK IssueACommand(HWND, UINT, WPARAM, LPARAM) {
    // Taken before the handler sends its own command, which adds two entries to the trace.
    g_traceAtHandler = g_pReenteredLink->Trace().size();
    g_pReenteringEngine->DoSCSICommand(kTestUnitReady, 6, nullptr, 0, SCSI_DIRECTION_NONE, true);
    return 0;
}

// The opposite of a plain CDevice, whose waits do dispatch messages. A handler run inside a
// command could issue another one on the same thread, where a critical section gives no protection
// because its owner may enter again.
TEST_F(EngineTest, TransferWaitsInsideACommandDispatchNoMessages) {
    g_pReenteringEngine = &engine;
    g_pReenteredLink = link.get();
    g_traceAtHandler = 0;
    HWND window = platform::CreateMessageWindow(&IssueACommand);
    ASSERT_TRUE(PostMessageW(window, WM_USER, 0, 0));
    // The transfer stays pending for a while, and never runs into the device time-out.
    engine.SetTimeout(INFINITE);
    // Keeps the status read pending with the message already posted, so that a wait which
    // dispatched messages would run the handler here.
    link->DelayNext(Target::BulkIn, 500);
    link->QueueIn(StatusBytes(0x00));
    // For the command that the handler sends once the loop below delivers the message.
    link->QueueIn(StatusBytes(0x00));
    EXPECT_TRUE(TestUnitReady());
    // The deciding check: a handler run during the wait would already have added its own "out 24"
    // and "in 16".
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16"}));

    // The message waits for the thread's own loop, after the command.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(g_traceAtHandler, 2u);
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16", "out 24", "in 16"}));
    DestroyWindow(window);
}

TEST_F(EngineTest, SetDeviceAcceptsCompatibleUsbDevicesOnly) {
    const struct {
        std::u16string path;
        bool expected;
    } cases[] = {
        {u"\\\\?\\usb#vid_f2c4&pid_01a9#1#{x}", true},  {u"\\\\?\\usb#vid_f2c4&pid_01c2#1#{x}", true},
        {u"\\\\?\\usb#vid_f2c4&pid_01c7#1#{x}", true},  {u"\\\\?\\usb#vid_f2c4&pid_01ce#1#{x}", true},
        {u"\\\\?\\usb#vid_f2c4&pid_0001#1#{x}", false}, {u"\\\\?\\usb#vid_04b8&pid_01b3#1#{x}", false},
    };
    for (const auto& c : cases) {
        CUSBDevice candidate;
        candidate.SetUniqueName(c.path);
        // A new engine for each row, so that a refused candidate shows as no device at all and not
        // as the one bound before.
        CEngineInterface fresh;
        EXPECT_EQ(fresh.SetDevice(&candidate), c.expected) << platform::Utf16ToUtf8(c.path);
        EXPECT_EQ(fresh.GetDevice(), c.expected ? &candidate : nullptr);
    }
    // A refused device leaves the earlier binding.
    CUSBDevice incompatible;
    incompatible.SetUniqueName(u"\\\\?\\usb#vid_f2c4&pid_0001#1#{x}");
    // Refused, yet the answer is true, because the earlier device is still bound. A caller that
    // must know whether its own device was taken has to compare GetDevice, as the next line does.
    EXPECT_TRUE(engine.SetDevice(&incompatible));
    EXPECT_EQ(engine.GetDevice(), &device);
    CDevice plain;
    // A plain CDevice is refused as well, although it belongs to the same family of classes as the
    // bound one.
    EXPECT_TRUE(engine.SetDevice(&plain));
    EXPECT_EQ(engine.GetDevice(), &device);
    EXPECT_FALSE(engine.IsCompatibleDevice(nullptr));
    EXPECT_TRUE(Logged(kEngineFeature, u"Attempt to set an incompatible device object failed."));
}

TEST_F(EngineTest, SetTimeoutReachesTheBoundDevice) {
    engine.SetTimeout(INFINITE);
    EXPECT_EQ(device.GetTimeout(), INFINITE);
    // INFINITE has all 32 bits set, which the log prints as a signed number, -1.
    EXPECT_TRUE(Logged(u"USB Device.Data", u"Timeout set to -1 ms"));
    CEngineInterface unbound;
    unbound.SetTimeout(500); // nothing bound, nothing happens
    EXPECT_EQ(device.GetTimeout(), INFINITE);
}

TEST(EngineInterface, SwapWindowByteOrderReversesTheMultiByteFields) {
    BYTE window[84];
    for (int i = 0; i < 84; ++i) {
        // Each byte holds its own index, so the result shows directly where a byte came from: 9,
        // 8, 7, 6 is one four-byte field reversed.
        window[i] = static_cast<BYTE>(i);
    }
    BYTE swapped[84];
    std::memcpy(swapped, window, sizeof(window));
    CEngineInterface::SwapWindowByteOrder(swapped);
    EXPECT_EQ(Bytes(swapped, swapped + 10), (Bytes{0, 1, 3, 2, 5, 4, 9, 8, 7, 6}));
    // Fields need not start at even offsets: one word covers bytes 27 and 28, and byte 29 stays in
    // place before the next word.
    EXPECT_EQ(Bytes(swapped + 22, swapped + 32), (Bytes{22, 23, 24, 25, 26, 28, 27, 29, 31, 30}));
    EXPECT_EQ(Bytes(swapped + 46, swapped + 56), (Bytes{46, 47, 51, 50, 49, 48, 55, 54, 53, 52}));
    // The swap reaches byte 83 and takes no length, so it must be given the full 84 bytes even
    // when a 66-byte window is to be sent.
    EXPECT_EQ(Bytes(swapped + 68, swapped + 84),
              (Bytes{68, 69, 71, 70, 73, 72, 74, 75, 79, 78, 77, 76, 83, 82, 81, 80}));
    // A second swap undoes the first, so the same function serves to bring a record back to host
    // order.
    CEngineInterface::SwapWindowByteOrder(swapped);
    EXPECT_EQ(std::memcmp(swapped, window, sizeof(window)), 0);
}

} // namespace
} // namespace lld_device_tests
