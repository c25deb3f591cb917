// The command layer bound to an open USB device on the scripted link, and the wire records that
// the scripted device answers with.
#pragma once

#include "LinkFixture.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineInterface.h"

namespace lld_device_tests {

// The log features of the engine device.
inline const std::u16string kEngineFeature = u"Engine Device";
inline const std::u16string kEngineDataFeature = u"Engine Device.Data";

inline Bytes StatusBytes(BYTE status) {
    Bytes block(16, 0);
    block[15] = status;
    return block;
}

// A data phase from the device: the header announcing total bytes (data + 12 unless given), then data.
inline Bytes DataTransfer(const Bytes& data, DWORD total = 0) {
    if (total == 0) {
        total = static_cast<DWORD>(data.size()) + 12;
    }
    Bytes transfer = {BYTE(total >> 24),
                      BYTE(total >> 16),
                      BYTE(total >> 8),
                      BYTE(total),
                      0x00,
                      0x02,
                      0xB0,
                      0x00,
                      0,
                      0,
                      0,
                      0};
    transfer.insert(transfer.end(), data.begin(), data.end());
    return transfer;
}

// An 18-byte sense record as the device sends it (information field big-endian).
inline Bytes SenseBytes(BYTE keyByte, BYTE asc, BYTE ascq, DWORD info = 0) {
    Bytes sense(18, 0);
    sense[0] = 0x70;
    sense[2] = keyByte;
    sense[3] = BYTE(info >> 24);
    sense[4] = BYTE(info >> 16);
    sense[5] = BYTE(info >> 8);
    sense[6] = BYTE(info);
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = ascq;
    return sense;
}

inline const BYTE kTestUnitReady[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

class EngineTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        device.SetUniqueName(kScannerPath);
        ASSERT_TRUE(device.Open(false));
        ASSERT_TRUE(engine.SetDevice(&device));
        link->ClearRecord();
        log.Log().Clear();
    }
    void TearDown() override {
        device.Close();
        LinkTest::TearDown();
    }

    // The device answers a failed command's REQUEST SENSE with this record, then good status.
    void QueueSense(const Bytes& sense) {
        link->QueueIn(DataTransfer(sense));
        link->QueueIn(StatusBytes(0x00));
    }

    bool TestUnitReady(bool autoSense = true) {
        return engine.DoSCSICommand(kTestUnitReady, 6, nullptr, 0, SCSI_DIRECTION_NONE, autoSense);
    }

    LLDError LastError() { return engine.InterpretSenseData(engine.GetLastSense()); }

    CUSBDevice device;
    CEngineInterface engine;
};

} // namespace lld_device_tests
