// The device file over a device on the (emulated) USB bus, played by a scripted link: bytes both
// ways through the endpoints the descriptors give, answers that come later, cancellation, the
// bus's faults as the device file's errors, the device going in the middle of a transfer, and the
// devices that are not ours to take. The bus is usbfs as Linux has it: packets, a cancel that the
// kernel finishes later, stalls that stay, one claim per open file.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <libusb.h>

#include "platform/usb/installed_device_lists.h"
#include "platform/usb/libusb/libusb_backend.h"
#include "platform/usb/libusb/libusb_context.h"
#include "platform/usb/libusb/libusb_identity.h"
#include "platform/usb/remote/link.h"
#include "platform/win32.h"
#include "platform/winapi/errors.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/platform/ScriptedUsbBackend.h"
#include "testing/usbbus/EmulatedUsbBus.h"

namespace {

using testing_support::ScriptedUsbBackend;
using testing_usbbus::EmulatedDevice;
using testing_usbbus::EmulatedUsbBus;
using testing_usbbus::kBulkPacketSize;

constexpr DWORD kWait = 20000; // a bound for a hang, never reached when all is well

struct Transfer {
    DWORD error = 0;
    DWORD bytes = 0;
};

class LibusbDeviceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = EmulatedUsbBus::Instance();
        ASSERT_NE(bus, nullptr) << "the emulated USB bus needs the test to run under umockdev-wrapper";
        static unsigned next = 2;
        EmulatedDevice device;
        device.serial = "SN" + std::to_string(next);
        serial = device.serial;
        device.address = next;
        device.port = next;
        ++next;
        Plug(device);
    }
    void TearDown() override {
        for (HANDLE handle : handles) {
            CloseHandle(handle);
        }
        if (bus != nullptr) {
            bus->Unplug();
        }
    }

    void Plug(const EmulatedDevice& device) {
        scripted = std::make_shared<ScriptedUsbBackend>();
        ASSERT_TRUE(bus->Plug(device, scripted));
        path = bus->InterfacePath();
    }

    // The handle, or INVALID_HANDLE_VALUE with the open's error in *error.
    HANDLE Open(DWORD* error = nullptr) {
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
        if (error != nullptr) {
            *error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        }
        if (handle != INVALID_HANDLE_VALUE) {
            handles.push_back(handle);
        }
        return handle;
    }

    struct Pending {
        OVERLAPPED overlapped{};
        std::vector<BYTE> buffer;
    };

    std::unique_ptr<Pending> StartRead(HANDLE handle, DWORD size) {
        auto pending = std::make_unique<Pending>();
        pending->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        pending->buffer.assign(size, 0xEE);
        EXPECT_FALSE(ReadFile(handle, pending->buffer.data(), size, nullptr, &pending->overlapped));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        return pending;
    }

    Transfer Finish(HANDLE handle, Pending& pending) {
        Transfer result;
        EXPECT_EQ(WaitForSingleObject(pending.overlapped.hEvent, kWait), WAIT_OBJECT_0) << "no completion";
        if (!GetOverlappedResult(handle, &pending.overlapped, &result.bytes, FALSE)) {
            result.error = GetLastError();
        }
        CloseHandle(pending.overlapped.hEvent);
        return result;
    }

    Transfer Read(HANDLE handle, DWORD size, std::vector<BYTE>* bytes = nullptr) {
        std::unique_ptr<Pending> pending = StartRead(handle, size);
        const Transfer result = Finish(handle, *pending);
        if (bytes != nullptr) {
            bytes->assign(pending->buffer.begin(), pending->buffer.begin() + result.bytes);
        }
        return result;
    }

    // A pipe request (IOCTL_RESET_PIPE, IOCTL_CANCEL_IO); true when it succeeded.
    static bool PipeRequest(HANDLE handle, DWORD code, DWORD pipe) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        BOOL done = DeviceIoControl(handle, code, &pipe, sizeof pipe, nullptr, 0, nullptr, &overlapped);
        DWORD ignored = 0;
        if (!done && GetLastError() == ERROR_IO_PENDING) {
            done = GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
        }
        CloseHandle(overlapped.hEvent);
        return done != FALSE;
    }

    HANDLE OpenShared() {
        HANDLE handle =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handles.push_back(handle);
        }
        return handle;
    }

    void Close(HANDLE handle) {
        CloseHandle(handle);
        std::erase(handles, handle);
    }

    Transfer Write(HANDLE handle, const std::vector<BYTE>& bytes) {
        Pending pending;
        pending.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        EXPECT_FALSE(
            WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &pending.overlapped));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        return Finish(handle, pending);
    }

    EmulatedUsbBus* bus = nullptr;
    std::string serial;
    std::shared_ptr<ScriptedUsbBackend> scripted;
    std::u16string path;
    std::vector<HANDLE> handles;
};

std::vector<BYTE> Bytes(std::size_t count, BYTE first) {
    std::vector<BYTE> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<BYTE>(first + i);
    }
    return bytes;
}

TEST_F(LibusbDeviceFileTest, BytesGoBothWaysOnTheBulkPipes) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const std::vector<BYTE> command = Bytes(24, 1);
    const Transfer written = Write(handle, command);
    EXPECT_EQ(written.error, 0u);
    EXPECT_EQ(written.bytes, 24u);
    ASSERT_EQ(scripted->Written().size(), 1u);
    EXPECT_EQ(scripted->Written()[0], command);

    scripted->QueueIn(Bytes(1000, 7));
    std::vector<BYTE> received;
    const Transfer read = Read(handle, 4096, &received);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(received, Bytes(1000, 7));
}

TEST_F(LibusbDeviceFileTest, AReadWaitsForDataThatComesLater) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::unique_ptr<Pending> pending = StartRead(handle, 512);
    Sleep(50); // the host reaps in vain meanwhile
    EXPECT_NE(WaitForSingleObject(pending->overlapped.hEvent, 0), WAIT_OBJECT_0);
    scripted->QueueIn(Bytes(16, 3));
    const Transfer read = Finish(handle, *pending);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(read.bytes, 16u);
}

// What another process prints that opens the device beside this one and reads its serial number
// the given number of times, and how it ended.
std::string ReadSerialsElsewhere(int times, int* status) {
    const std::string command =
        std::string("exec '") + KRN_USB_SERIAL_READER + "' 1234 5678 " + std::to_string(times) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return {};
    }
    std::string text;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        text += chunk;
    }
    *status = pclose(pipe);
    return text;
}

// Each open file of the device has its own requests: this process's waiting read is not answered
// by the other's transfers, and the other gets its own answers.
TEST_F(LibusbDeviceFileTest, AnotherProcessOnTheDeviceLeavesAWaitingReadAlone) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::unique_ptr<Pending> pending = StartRead(handle, 512);
    int status = -1;
    const std::string printed = ReadSerialsElsewhere(20, &status);
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += serial + "\n";
    }
    EXPECT_EQ(status, 0) << printed;
    EXPECT_EQ(printed, expected);
    EXPECT_NE(WaitForSingleObject(pending->overlapped.hEvent, 0), WAIT_OBJECT_0);
    scripted->QueueIn(Bytes(16, 3));
    const Transfer read = Finish(handle, *pending);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(read.bytes, 16u);
    EXPECT_EQ(std::vector<BYTE>(pending->buffer.begin(), pending->buffer.begin() + 16), Bytes(16, 3));
}

TEST_F(LibusbDeviceFileTest, ACancelledReadLeavesThePipeUsable) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::unique_ptr<Pending> pending = StartRead(handle, 512);
    ASSERT_TRUE(CancelIo(handle));
    EXPECT_EQ(Finish(handle, *pending).error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    scripted->QueueIn(Bytes(8, 9));
    std::vector<BYTE> received;
    EXPECT_EQ(Read(handle, 512, &received).error, 0u);
    EXPECT_EQ(received, Bytes(8, 9));
}

struct FaultCase {
    const char* name;
    EmulatedUsbBus::Fault fault;
    DWORD error;
    DWORD bytes; // of the 400 the device sends into a buffer of 512
};

class BusFaults : public LibusbDeviceFileTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BusFaults, EndInTheDeviceFilesErrorForThem) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    scripted->QueueIn(Bytes(400, 1));
    bus->SetNextInFault(GetParam().fault);
    const Transfer read = Read(handle, 512);
    EXPECT_EQ(read.error, GetParam().error);
    EXPECT_EQ(read.bytes, GetParam().bytes);
    // A pipe reset clears the fault; the pipe works again.
    DWORD pipe = READ_DATA_PIPE;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(
        DeviceIoControl(handle, IOCTL_RESET_PIPE, &pipe, sizeof pipe, nullptr, 0, nullptr, &overlapped));
    CloseHandle(overlapped.hEvent);
    scripted->QueueIn(Bytes(4, 2));
    const Transfer next = Read(handle, 512);
    EXPECT_EQ(next.error, 0u);
    EXPECT_GT(next.bytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BusFaults,
    ::testing::Values(FaultCase{"stall", EmulatedUsbBus::Fault::Stall, ERROR_GEN_FAILURE, 0},
                      FaultCase{"short", EmulatedUsbBus::Fault::Short, 0, 200},
                      // The device stays: a transaction error is a failure.
                      FaultCase{"transaction_error", EmulatedUsbBus::Fault::Error, ERROR_GEN_FAILURE, 0},
                      FaultCase{"babble", EmulatedUsbBus::Fault::Babble, ERROR_GEN_FAILURE, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

TEST_F(LibusbDeviceFileTest, UnplugInTheMiddleOfAReadEndsItWithTheDeviceGone) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::unique_ptr<Pending> pending = StartRead(handle, 512);
    bus->Unplug();
    EXPECT_EQ(Finish(handle, *pending).error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    BYTE buffer[16];
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(ReadFile(handle, buffer, sizeof buffer, nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    CloseHandle(overlapped.hEvent);
    DWORD error = 0;
    EXPECT_EQ(Open(&error), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(LibusbDeviceFileTest, ADeviceHeldElsewhereIsRefusedAndNotTaken) {
    DWORD error = 0;
    bus->SetClaimedElsewhere(true);
    EXPECT_EQ(Open(&error), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BUSY));
    bus->SetClaimedElsewhere(false);
    bus->SetKernelDriver(true);
    EXPECT_EQ(Open(&error), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    bus->SetKernelDriver(false);
    EXPECT_NE(Open(), INVALID_HANDLE_VALUE);
}

TEST_F(LibusbDeviceFileTest, ADeviceWithoutSerialIsNamedByItsPort) {
    bus->Unplug();
    EmulatedDevice device;
    device.address = 40;
    device.port = 7;
    Plug(device);
    EXPECT_EQ(path, u"\\\\?\\usb#vid_1234&pid_5678#port_1-7#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    EXPECT_NE(Open(), INVALID_HANDLE_VALUE);
}

// Drops the calling thread's power to pass file modes (a test run as root has it): capabilities
// belong to a thread, so the rest of the process keeps them.
void DropFileModeOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

TEST_F(LibusbDeviceFileTest, ANodeWithoutAccessIsRefusedWithOneLineSayingHowToGrantIt) {
    bus->SetNodeMode(0);
    // The advice is the one of the list that names the device; this one comes before the bus's.
    platform::DeviceList advising;
    advising.devices = {{EmulatedDevice{}.vendorId, EmulatedDevice{}.productId}};
    advising.grantCommand = "/opt/krn/scripts/install-udev-rule.sh";
    std::string reason;
    ASSERT_TRUE(platform::InstallDeviceList("access-advice", advising, &reason)) << reason;
    // A folder of the case's own: runs of other checkouts beside this one write theirs.
    const testing_support::ScratchFolder scratch("no-access");
    const std::string log = (scratch.Path() / "stderr.txt").string();
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* capture = std::fopen(log.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    DWORD error = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::thread opener([&] {
        DropFileModeOverride();
        handle = Open(&error);
    });
    opener.join();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    const std::string said = text.str();
    EXPECT_NE(said.find(bus->NodePath()), std::string::npos) << said;
    EXPECT_NE(said.find("(/opt/krn/scripts/install-udev-rule.sh)"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    bus->SetNodeMode(0666);
    std::filesystem::remove(platform::InstalledDeviceListPath("access-advice"));
}

// The device's transfers, whatever their lengths, reach the reads as the device sent them: a read
// shorter than the device's transfer leaves the rest for the next read, and a transfer of whole
// packets ends for the host on the zero-length packet behind it.
struct PacketCase {
    const char* name;
    std::vector<std::size_t> transfers; // the device's, in order, each of bytes counted from 1
    std::vector<DWORD> reads;           // the host's buffer sizes, in order
    std::vector<std::size_t> received;  // what each read takes
};

class Packets : public LibusbDeviceFileTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Packets, ReadsSeeTheDevicesTransfersWhateverTheirLengths) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::vector<BYTE> sent;
    for (std::size_t length : GetParam().transfers) {
        std::vector<BYTE> transfer = Bytes(length, static_cast<BYTE>(sent.size()));
        sent.insert(sent.end(), transfer.begin(), transfer.end());
        scripted->QueueIn(std::move(transfer));
    }
    std::vector<BYTE> received;
    for (std::size_t i = 0; i < GetParam().reads.size(); ++i) {
        std::vector<BYTE> bytes;
        const Transfer read = Read(handle, GetParam().reads[i], &bytes);
        EXPECT_EQ(read.error, 0u) << "read " << i;
        EXPECT_EQ(read.bytes, GetParam().received[i]) << "read " << i;
        received.insert(received.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(received, sent);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, Packets,
    ::testing::Values(PacketCase{"status_read_of_a_longer_transfer", {600}, {16, 1000}, {16, 584}},
                      PacketCase{
                          "header_read_inside_a_packet", {2 * kBulkPacketSize + 40}, {30, 4096}, {30, 1034}},
                      PacketCase{"whole_packets_then_the_next", {1024, 16}, {1024, 512}, {1024, 16}},
                      PacketCase{"an_empty_transfer", {0, 8}, {512, 512}, {0, 8}}),
    [](const ::testing::TestParamInfo<PacketCase>& param) { return param.param.name; });

TEST_F(LibusbDeviceFileTest, WhatACancelledReadMovedGoesToTheNextRead) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    bus->SetNextInPause(2 * kBulkPacketSize);
    scripted->QueueIn(Bytes(3000, 5));
    // Two packets move before the read has even gone pending, then the device pauses.
    std::unique_ptr<Pending> pending = StartRead(handle, 4096);
    ASSERT_TRUE(CancelIo(handle));
    EXPECT_EQ(Finish(handle, *pending).error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    std::vector<BYTE> received;
    const Transfer read = Read(handle, 4096, &received);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(received, Bytes(3000, 5));
}

// The same through the bus's owner, as every program of a prefix reaches a real scanner: the
// cancel returns once the owner's transfer has come back, so the next read finds its bytes first.
TEST_F(LibusbDeviceFileTest, WhatACancelledReadMovedGoesToTheNextReadThroughTheBusOwner) {
    std::unique_ptr<platform::LibusbContext> context = platform::LibusbContext::Create();
    ASSERT_NE(context, nullptr);
    const std::optional<platform::UsbDeviceName> name = platform::ParseUsbInterfacePath(path);
    ASSERT_TRUE(name.has_value());
    auto owner = std::make_shared<platform::LibusbBackend>(*context, *name, "");
    ASSERT_TRUE(platform::ServeUsbBackend(path, owner));
    struct StopServing {
        std::u16string path;
        ~StopServing() { platform::StopServingUsbBackend(path); }
    } stop{path};
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    bus->SetNextInPause(2 * kBulkPacketSize);
    scripted->QueueIn(Bytes(3000, 5));
    const std::size_t before = bus->InBytesMoved();
    std::unique_ptr<Pending> pending = StartRead(handle, 4096);
    ASSERT_TRUE(
        platform_tests::WaitUntil([&] { return bus->InBytesMoved() >= before + 2 * kBulkPacketSize; }));
    ASSERT_TRUE(CancelIo(handle));
    EXPECT_EQ(Finish(handle, *pending).error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    std::vector<BYTE> received;
    const Transfer read = Read(handle, 4096, &received);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(received, Bytes(3000, 5));
    Close(handle);
}

// A pipe reset right after a cancel reaches a pipe whose transfers the kernel has given back:
// sent while one is still queued, the host would refuse it and leave the pipe broken.
class ResetAfterCancel : public LibusbDeviceFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ResetAfterCancel, FindsThePipeIdleAndLeavesItWorking) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::unique_ptr<Pending> pending = StartRead(handle, 512);
    if (GetParam()) {
        ASSERT_TRUE(PipeRequest(handle, IOCTL_CANCEL_IO, READ_DATA_PIPE));
    } else {
        ASSERT_TRUE(CancelIo(handle));
    }
    EXPECT_TRUE(PipeRequest(handle, IOCTL_RESET_PIPE, READ_DATA_PIPE));
    EXPECT_EQ(Finish(handle, *pending).error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(bus->RefusedResets(), 0u);
    scripted->QueueIn(Bytes(16, 4));
    std::vector<BYTE> received;
    EXPECT_EQ(Read(handle, 512, &received).error, 0u);
    EXPECT_EQ(received, Bytes(16, 4));
}

INSTANTIATE_TEST_SUITE_P(Cancels, ResetAfterCancel, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "cancel_pipe" : "cancel_io";
                         });

// A handle closed with a read pending gives the read up without waiting for its transfer; a reset
// of the pipe on another handle right after it waits for that transfer instead of taking it for
// one still queued.
TEST_F(LibusbDeviceFileTest, AResetRightAfterAnotherHandleGaveItsReadUpFindsThePipeIdle) {
    HANDLE first = OpenShared();
    HANDLE second = OpenShared();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    std::unique_ptr<Pending> pending = StartRead(first, 512);
    Close(first);
    EXPECT_TRUE(PipeRequest(second, IOCTL_RESET_PIPE, READ_DATA_PIPE)) << GetLastError();
    EXPECT_EQ(bus->RefusedResets(), 0u);
    EXPECT_EQ(WaitForSingleObject(pending->overlapped.hEvent, 0), WAIT_OBJECT_0);
    CloseHandle(pending->overlapped.hEvent);
    scripted->QueueIn(Bytes(8, 3));
    std::vector<BYTE> received;
    EXPECT_EQ(Read(second, 512, &received).error, 0u);
    EXPECT_EQ(received, Bytes(8, 3));
}

TEST_F(LibusbDeviceFileTest, AStallStaysUntilItsOwnPipeIsReset) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    bus->SetNextInFault(EmulatedUsbBus::Fault::Stall);
    scripted->QueueIn(Bytes(16, 1));
    EXPECT_EQ(Read(handle, 512).error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(Read(handle, 512).error, static_cast<DWORD>(ERROR_GEN_FAILURE)) << "the stall went by itself";
    EXPECT_TRUE(PipeRequest(handle, IOCTL_RESET_PIPE, WRITE_DATA_PIPE));
    EXPECT_EQ(Read(handle, 512).error, static_cast<DWORD>(ERROR_GEN_FAILURE))
        << "the other pipe's reset cleared it";
    EXPECT_TRUE(PipeRequest(handle, IOCTL_RESET_PIPE, READ_DATA_PIPE));
    std::vector<BYTE> received;
    EXPECT_EQ(Read(handle, 512, &received).error, 0u);
    EXPECT_EQ(received, Bytes(16, 1));
    // Each reset reached the device, on the pipe asked for.
    std::vector<std::string> resets;
    for (const std::string& line : scripted->Trace()) {
        if (line.starts_with("reset")) {
            resets.push_back(line);
        }
    }
    EXPECT_EQ(resets, (std::vector<std::string>{"reset 2", "reset 1"}));
}

TEST_F(LibusbDeviceFileTest, AShortWriteIsReportedShort) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    scripted->ShortWriteNext(10);
    const Transfer written = Write(handle, Bytes(24, 1));
    EXPECT_EQ(written.error, 0u);
    EXPECT_EQ(written.bytes, 10u);
}

TEST_F(LibusbDeviceFileTest, ACloseGivesItsTransfersBackBeforeItReturns) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::unique_ptr<Pending> pending = StartRead(handle, 512);
    Close(handle);
    EXPECT_EQ(bus->QueuedUrbs(), 0u);
    EXPECT_EQ(WaitForSingleObject(pending->overlapped.hEvent, 0), WAIT_OBJECT_0);
    CloseHandle(pending->overlapped.hEvent);
    // Closed whole: the interface is free for the next open.
    handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    scripted->QueueIn(Bytes(8, 2));
    EXPECT_EQ(Read(handle, 512).bytes, 8u);
}

// The last close cancels what is still in flight before it waits for it: a transfer whose request
// the host finished without the abort reaching the backend (given up as it was being submitted)
// comes back, and the interface is released for the next open.
TEST_F(LibusbDeviceFileTest, TheLastCloseCancelsATransferStillInFlight) {
    std::unique_ptr<platform::LibusbContext> context = platform::LibusbContext::Create();
    ASSERT_NE(context, nullptr);
    const std::optional<platform::UsbDeviceName> name = platform::ParseUsbInterfacePath(path);
    ASSERT_TRUE(name.has_value());
    platform::LibusbBackend backend(*context, *name, "");
    ASSERT_EQ(backend.Open(), 0u);
    std::vector<BYTE> buffer(kBulkPacketSize);
    auto read = std::make_shared<platform::UsbRequest>(platform::UsbRequestKind::BulkIn,
                                                       platform::UsbPipe::BulkIn, buffer.data(), nullptr,
                                                       static_cast<DWORD>(buffer.size()), nullptr, nullptr);
    backend.Submit(read);
    ASSERT_EQ(bus->QueuedUrbs(), 1u);
    read->Finish(ERROR_OPERATION_ABORTED);
    backend.Close();
    EXPECT_EQ(bus->QueuedUrbs(), 0u);
    EXPECT_NE(Open(), INVALID_HANDLE_VALUE) << "the interface stayed claimed";
}

TEST_F(LibusbDeviceFileTest, ASecondHandleKeepsTheDeviceWhenTheFirstCloses) {
    HANDLE first = OpenShared();
    HANDLE second = OpenShared();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    Close(first);
    EXPECT_EQ(Write(second, Bytes(24, 1)).bytes, 24u);
    scripted->QueueIn(Bytes(8, 2));
    EXPECT_EQ(Read(second, 512).bytes, 8u);
}

// Another program with the device open: its own libusb, its own open file of the node.
struct OtherProgram {
    libusb_context* context = nullptr;
    libusb_device_handle* handle = nullptr;
    OtherProgram() {
        if (libusb_init(&context) == LIBUSB_SUCCESS) {
            handle = libusb_open_device_with_vid_pid(context, 0x1234, 0x5678);
        }
    }
    ~OtherProgram() {
        if (handle != nullptr) {
            libusb_close(handle);
        }
        if (context != nullptr) {
            libusb_exit(context);
        }
    }
};

TEST_F(LibusbDeviceFileTest, OneOpenFileHoldsTheInterfaceAtATime) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
        OtherProgram other;
        ASSERT_NE(other.handle, nullptr);
        EXPECT_EQ(libusb_claim_interface(other.handle, 0), LIBUSB_ERROR_BUSY);
        Close(handle);
        ASSERT_EQ(libusb_claim_interface(other.handle, 0), LIBUSB_SUCCESS);
        DWORD error = 0;
        EXPECT_EQ(Open(&error), INVALID_HANDLE_VALUE);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_BUSY));
    }
    EXPECT_NE(Open(), INVALID_HANDLE_VALUE) << "the other program's close released the interface";
}

// The host controller refuses to reset an endpoint that has a transfer queued, as current kernels
// do: the clear-halt succeeds all the same, and once the queued read is cancelled the endpoint
// works without another clear-halt.
TEST_F(LibusbDeviceFileTest, AClearHaltWithAReadQueuedLeavesTheEndpointWorkingOnceTheReadIsCancelled) {
    OtherProgram other;
    ASSERT_NE(other.handle, nullptr);
    ASSERT_EQ(libusb_claim_interface(other.handle, 0), LIBUSB_SUCCESS);
    constexpr unsigned char kIn = 0x85;
    std::vector<unsigned char> buffer(kBulkPacketSize);
    struct Done {
        bool bDone = false;
        int status = -1;
    } done;
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    ASSERT_NE(transfer, nullptr);
    libusb_fill_bulk_transfer(
        transfer, other.handle, kIn, buffer.data(), static_cast<int>(buffer.size()),
        [](libusb_transfer* ended) {
            auto* record = static_cast<Done*>(ended->user_data);
            record->bDone = true;
            record->status = ended->status;
        },
        &done, 0);
    ASSERT_EQ(libusb_submit_transfer(transfer), LIBUSB_SUCCESS);
    const unsigned refused = bus->RefusedResets();
    EXPECT_EQ(libusb_clear_halt(other.handle, kIn), LIBUSB_SUCCESS);
    EXPECT_EQ(bus->RefusedResets(), refused + 1);
    ASSERT_EQ(libusb_cancel_transfer(transfer), LIBUSB_SUCCESS);
    for (int turn = 0; turn < 200 && !done.bDone; ++turn) {
        timeval slice{0, 100000};
        libusb_handle_events_timeout(other.context, &slice);
    }
    EXPECT_EQ(done.status, LIBUSB_TRANSFER_CANCELLED);
    libusb_free_transfer(transfer);
    scripted->QueueIn(Bytes(16, 6));
    int actual = 0;
    EXPECT_EQ(libusb_bulk_transfer(other.handle, kIn, buffer.data(), static_cast<int>(buffer.size()), &actual,
                                   kWait),
              LIBUSB_SUCCESS);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + actual), Bytes(16, 6));
    libusb_release_interface(other.handle, 0);
}

// The serial number that names the device is the kernel's; read from the device only when the
// kernel has none, and then again when the first read fails.
struct SerialCase {
    const char* name;
    bool inSysfs;
    unsigned failingReads;
};

class Serials : public LibusbDeviceFileTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(Serials, NameTheDeviceEvenWhenItsReadsFail) {
    bus->Unplug();
    EmulatedDevice device;
    device.serial = "SER" + std::string(GetParam().name);
    device.address = 60;
    device.port = 9;
    device.serialInSysfs = GetParam().inSysfs;
    Plug(device);
    bus->SetControlFailures(GetParam().failingReads);
    const unsigned before = bus->ControlTransfers();
    EXPECT_NE(Open(), INVALID_HANDLE_VALUE);
    if (GetParam().inSysfs) {
        EXPECT_EQ(bus->ControlTransfers(), before) << "the serial number was read from the device";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, Serials,
                         ::testing::Values(SerialCase{"kernel", true, 100}, SerialCase{"device", false, 2}),
                         [](const ::testing::TestParamInfo<SerialCase>& param) { return param.param.name; });

TEST_F(LibusbDeviceFileTest, AnUnconfiguredDeviceIsRefusedAsNotReady) {
    bus->Unplug();
    EmulatedDevice device;
    device.serial = "UNCONF";
    device.address = 61;
    device.port = 10;
    device.configured = false;
    Plug(device);
    DWORD error = 0;
    EXPECT_EQ(Open(&error), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_READY));
}

} // namespace
