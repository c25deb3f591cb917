// The bytes a device sent on its bulk-in pipe that no read has taken yet, in the order it sent
// them: what a read did not have room for, what a cancelled read had moved, and what a read given
// up handed back. With them, whether the device's transfer ended with the last of them (else its
// next bytes continue that transfer).
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

class KeptInBytes {
public:
    bool Empty() const { return m_bytes.empty(); }
    std::size_t Size() const { return m_bytes.size(); }
    const unsigned char* Data() const { return m_bytes.data(); }
    bool Ended() const { return m_bEnded; }

    // Whether a read of size bytes is answered from the kept bytes alone: they fill it, or the
    // device's transfer ended with them.
    bool Answers(std::size_t size) const { return !Empty() && (Size() >= size || m_bEnded); }
    // Takes at most size bytes from the front; *bEnded: whether the bytes kept before the take
    // ended the device's transfer.
    std::vector<unsigned char> Take(std::size_t size, bool* bEnded);
    // Bytes the device sent after the kept ones; bEnded: its transfer ended with them.
    void Append(const unsigned char* bytes, std::size_t size, bool bEnded);
    // Bytes a read handed back: first in line again. bEnded counts only when nothing is kept
    // behind them: bytes behind them say for themselves whether the transfer ended.
    void PutBack(const unsigned char* bytes, std::size_t size, bool bEnded);
    void Clear();

private:
    std::vector<unsigned char> m_bytes;
    bool m_bEnded = false;
};

} // namespace platform
