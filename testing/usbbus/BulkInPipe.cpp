// BulkInPipe: moving packets into a URB, babble and the lost rest of the transfer, the read size
// asked of the device, and what stays for the next URB.
#include "testing/usbbus/BulkInPipe.h"

#include <algorithm>

namespace testing_usbbus {

BulkInPipe::Outcome BulkInPipe::Move(BYTE* buffer, std::size_t room, std::size_t* moved) {
    *moved = 0;
    while (m_bInTransfer && !m_bPaused && !m_bDropping) {
        const std::size_t unsent = Unsent();
        const std::size_t left = room - *moved;
        if (m_bBabbling && (unsent > m_packetSize || m_bEnded)) {
            // A packet larger than the endpoint's fits no URB.
            const std::size_t taken = std::min({left, unsent, m_packetSize});
            std::copy(m_bytes.data() + m_offset, m_bytes.data() + m_offset + taken, buffer + *moved);
            *moved += taken;
            DropTransfer();
            return Outcome::Overflow;
        }
        std::size_t packet = 0;
        if (unsent >= m_packetSize) {
            packet = m_packetSize;
        } else if (!m_bEnded) {
            return Outcome::Waiting; // the rest of this packet is still in the device
        } else if (unsent > 0) {
            packet = unsent;
        } else if (!m_bZeroPending) {
            m_bInTransfer = false; // the transfer is over: the next packet starts the device's next one
            break;
        }
        if (m_bPausing && m_sentBeforePause >= m_pauseLimit) {
            m_bPausing = false;
            m_bPaused = true;
            return Outcome::Waiting;
        }
        const BYTE* from = m_bytes.data() + m_offset;
        m_offset += packet;
        m_sentBeforePause += packet;
        if (packet > left) {
            std::copy(from, from + left, buffer + *moved);
            *moved = room;
            DropTransfer();
            return Outcome::Overflow;
        }
        std::copy(from, from + packet, buffer + *moved);
        *moved += packet;
        if (packet == 0) {
            m_bZeroPending = false;
        }
        if (Unsent() == 0 && m_bEnded && !m_bZeroPending) {
            m_bInTransfer = false;
        }
        if (packet < m_packetSize || *moved == room) {
            return Outcome::Complete;
        }
    }
    // Between the device's transfers: a later one starts a fresh packet.
    if (!m_bInTransfer) {
        m_bytes.clear();
        m_offset = 0;
    }
    return Outcome::Waiting;
}

void BulkInPipe::DropTransfer() {
    m_bytes.clear();
    m_offset = 0;
    m_bBabbling = false;
    if (m_bEnded) {
        m_bInTransfer = false; // the zero-length packet that would have ended it goes with it
        m_bZeroPending = false;
    } else {
        m_bDropping = true; // until the device's transfer ends
    }
}

bool BulkInPipe::NeedsDevice() const {
    return !m_bPaused && (!m_bInTransfer || (!m_bEnded && Unsent() < m_packetSize));
}

std::size_t BulkInPipe::ReadSizeFor(std::size_t room) const {
    return std::max(room, m_packetSize) + 1;
}

void BulkInPipe::Received(const BYTE* data, std::size_t size, std::size_t asked) {
    bool bCut = false;
    if (!m_bInTransfer) {
        m_bytes.clear();
        m_offset = 0;
        m_bInTransfer = true;
        m_bEnded = false;
        m_bZeroPending = false;
        m_transferLength = 0;
        m_sentBeforePause = 0;
        m_bPausing = m_pauseAfter != kNoPause;
        if (m_bPausing) {
            m_pauseLimit = m_pauseAfter - m_pauseAfter % m_packetSize;
            m_pauseAfter = kNoPause;
        }
        bCut = m_bCutNext;
        m_bCutNext = false;
        m_bBabbling = m_bBabbleNext;
        m_bBabbleNext = false;
    } else if (m_offset > 0) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_offset));
        m_offset = 0;
    }
    if (bCut) {
        size /= 2;
    }
    if (!m_bDropping) {
        m_bytes.insert(m_bytes.end(), data, data + size);
    }
    m_transferLength += size;
    if (bCut || size < asked) {
        m_bEnded = true;
        m_bZeroPending = m_transferLength % m_packetSize == 0;
        if (m_bDropping) {
            m_bDropping = false; // the lost transfer is over: the next one reaches the host
            m_bInTransfer = false;
            m_bZeroPending = false;
        }
    }
}

void BulkInPipe::Resume() {
    m_bPaused = false;
    m_bPausing = false;
}

void BulkInPipe::Clear() {
    m_bytes.clear();
    m_offset = 0;
    m_bInTransfer = false;
    m_bEnded = false;
    m_bZeroPending = false;
    m_transferLength = 0;
    m_bPaused = false;
    m_bPausing = false;
    m_bBabbling = false;
    m_bDropping = false;
}

} // namespace testing_usbbus
