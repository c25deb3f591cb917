// The feeder's input tray: the sheets waiting to be fed, in order, and the paper sensor. A load of
// generated sheets numbers them 1 to n; a refill puts the same load in again.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "sim/device/DeviceMutex.h"
#include "sim/engine/Sheet.h"

namespace sim {

class Hopper {
public:
    explicit Hopper(SharedDeviceMutex mutex);

    void Load(Sheet sheet);
    void Load(std::vector<Sheet> sheets);
    // Adds count generated sheets (Sheet.h), numbered from 1, and keeps the load for Refill.
    void LoadGenerated(unsigned count, bool duplex, DWORD pageLength = 0);
    // Adds the last generated load again; false when there was none.
    bool Refill();
    void Clear();
    // Runs change on the sheet that is index-th in line to be fed (0: the next); false when the
    // hopper holds fewer sheets.
    bool Change(std::size_t index, const std::function<void(Sheet&)>& change);
    std::size_t Count() const;
    bool Empty() const;
    // Sheets fed since the scanner was made.
    unsigned Fed() const;
    // The size code of the document-status record (bits 0 to 3 of byte 0).
    void SetSizeCode(BYTE code);
    BYTE SizeCode() const;

    // Device side: the next sheet, counted as fed.
    std::optional<Sheet> Take();

private:
    SharedDeviceMutex m_mutex;
    struct GeneratedLoad {
        unsigned count = 0;
        bool duplex = true;
        DWORD pageLength = 0;
    };

    std::deque<Sheet> m_sheets;
    std::optional<GeneratedLoad> m_lastLoad;
    unsigned m_fed = 0;
    BYTE m_sizeCode = 0;
};

} // namespace sim
