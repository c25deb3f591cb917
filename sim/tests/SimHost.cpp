// SimHost: the command block, data phase and status read as raw transfers, pipe resets and request
// sense; and SimTest, a simulated scanner attached for each test.
#include "SimHost.h"

#include <cstdio>

#include "platform/winapi/overlapped_status.h"
#include "platform/winapi/still_image.h"

namespace sim_tests {

// Carries commands to the simulated scanner as raw overlapped transfers and takes the replies
// apart. Command writes a 24-byte block, then an outgoing data phase if there is one, reads
// incoming data behind its 12-byte header, and ends with a 16-byte status block. All transfers of
// a SimHost share one event, so only one may run at a time. SimTest attaches a new scanner before
// opening its host, and closes the host before detaching.
Bytes CommandBlock(const Bytes& cdb) {
    Bytes block(24, 0);
    sim::Put32(&block[0], 24);
    sim::Put16(&block[4], 0x0001);
    sim::Put16(&block[6], 0x9000);
    // The CDB starts after the 12-byte header and may be at most 12 bytes long; a shorter one
    // leaves zeros behind it.
    std::copy(cdb.begin(), cdb.end(), block.begin() + 12);
    return block;
}

Bytes DataPhase(const Bytes& data) {
    Bytes phase(12, 0);
    // The length counts the header too: 92 bytes of data are sent as 104.
    sim::Put32(&phase[0], static_cast<DWORD>(data.size() + 12));
    sim::Put16(&phase[4], 0x0002);
    sim::Put16(&phase[6], 0xB000);
    phase.insert(phase.end(), data.begin(), data.end());
    return phase;
}

Bytes Cdb10(BYTE opcode, BYTE code, DWORD length, BYTE byte4, BYTE byte5) {
    Bytes cdb{opcode, 0, code, 0, byte4, byte5, 0, 0, 0, 0};
    sim::Put24(&cdb[6], length);
    return cdb;
}

std::string SenseOf(const Bytes& sense) {
    // ASC and ASCQ sit in bytes 12 and 13, so 14 bytes are the least that can be shown.
    if (sense.size() < 14) {
        return "short sense";
    }
    char text[32];
    // The mask drops the flag bits above the sense key: 0x43, EOM with key 3, prints as 3.
    std::snprintf(text, sizeof(text), "%X/%02X/%02X", sense[2] & 0x0F, sense[12], sense[13]);
    return text;
}

SimHost::SimHost(std::u16string path) {
    m_handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    // Taken before CreateEventW, which may change the thread's last error.
    m_dwLastError = m_handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // Manual reset keeps the event signalled until the next transfer resets it, so both the timed
    // wait and GetOverlappedResult can see it.
    m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

SimHost::~SimHost() {
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_handle);
    }
    CloseHandle(m_event);
}

long long SimHost::Write(const Bytes& bytes) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_event;
    ResetEvent(m_event);
    DWORD written = 0;
    if (!WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        m_dwLastError = GetLastError();
        return -static_cast<long long>(m_dwLastError);
    }
    if (WaitForSingleObject(m_event, kWaitMs) != WAIT_OBJECT_0) {
        // Cancelling does not end the transfer at once. GetOverlappedResult with TRUE still waits
        // for it, because overlapped lives on this stack frame and must outlast the transfer.
        CancelIo(m_handle);
    }
    if (!GetOverlappedResult(m_handle, &overlapped, &written, TRUE)) {
        m_dwLastError = GetLastError();
        return -static_cast<long long>(m_dwLastError);
    }
    return written;
}

// A transfer that ends with no bytes gives an empty vector, not nullopt. After a timeout the read
// is cancelled and waited for, since the buffer must outlive it.
std::optional<Bytes> SimHost::Read(DWORD room, DWORD waitMs) {
    Bytes buffer(room, 0);
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_event;
    ResetEvent(m_event);
    if (!ReadFile(m_handle, buffer.data(), room, nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        m_dwLastError = GetLastError();
        return std::nullopt;
    }
    if (WaitForSingleObject(m_event, waitMs) != WAIT_OBJECT_0) {
        CancelIo(m_handle);
    }
    DWORD got = 0;
    if (!GetOverlappedResult(m_handle, &overlapped, &got, TRUE)) {
        m_dwLastError = GetLastError();
        return std::nullopt;
    }
    buffer.resize(got);
    return buffer;
}

bool SimHost::ResetPipe(DWORD pipe) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_event;
    ResetEvent(m_event);
    DWORD returned = 0;
    if (!DeviceIoControl(m_handle, IOCTL_RESET_PIPE, &pipe, sizeof(pipe), nullptr, 0, &returned,
                         &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    return GetOverlappedResult(m_handle, &overlapped, &returned, TRUE) != FALSE;
}

Answer SimHost::Command(const Bytes& cdb, const Bytes& dataOut, DWORD readLength) {
    Answer answer;
    // Each early return leaves complete false and status 0xFF, so a broken transfer does not look
    // like a status from the device.
    if (Write(CommandBlock(cdb)) != 24) {
        return answer;
    }
    if (!dataOut.empty() && Write(DataPhase(dataOut)) != static_cast<long long>(dataOut.size() + 12)) {
        return answer;
    }
    Bytes status;
    if (readLength > 0) {
        Bytes received;
        DWORD total = readLength + 12;
        while (received.size() < total) {
            const std::optional<Bytes> piece = Read(static_cast<DWORD>(total - received.size()));
            ++answer.reads;
            if (!piece || piece->empty()) {
                return answer;
            }
            received.insert(received.end(), piece->begin(), piece->end());
            if (received.size() >= 12) {
                // The header can only lower the total. Asked for 64 bytes, the loop aims at 76; a
                // header announcing 44 ends it there, with 32 bytes of data.
                total = std::min<DWORD>(total, sim::Get32(received.data()));
            }
        }
        answer.announced = sim::Get32(received.data()) - 12;
        // Bytes beyond the announced data are the start of the status block.
        status.assign(received.begin() + total, received.end());
        answer.data.assign(received.begin() + 12, received.begin() + total);
    }
    if (status.size() < 16) {
        // Asks only for what the data phase did not already bring of the 16 status bytes.
        const std::optional<Bytes> rest = Read(static_cast<DWORD>(16 - status.size()));
        if (!rest || rest->size() != 16 - status.size()) {
            return answer;
        }
        status.insert(status.end(), rest->begin(), rest->end());
    }
    answer.status = status[15];
    answer.complete = true;
    return answer;
}

Bytes SimHost::RequestSense() {
    return Command({0x03, 0, 0, 0, 18, 0}, {}, 18).data;
}

void SimTest::Attach(WORD productId) {
    // Counts over the whole test run, so each attached scanner gets a path of its own.
    static int next = 0;
    const std::string number = std::to_string(++next);
    path = u"\\\\?\\usb#vid_f2c4&pid_sim#" + std::u16string(number.begin(), number.end()) +
           u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    scanner = std::make_shared<sim::SimulatedScanner>(productId);
    // Must come before SimHost, whose constructor opens the path.
    ASSERT_TRUE(platform::AttachUsbBackend(path, scanner));
    host = std::make_unique<SimHost>(path);
    ASSERT_TRUE(host->IsOpen());
}

void SimTest::TearDown() {
    host.reset();
    // The path is still empty when Attach never ran, and then there is nothing to detach.
    if (!path.empty()) {
        platform::DetachUsbBackend(path);
    }
}

std::string SimTest::SenseText() {
    return SenseOf(host->RequestSense());
}

} // namespace sim_tests
