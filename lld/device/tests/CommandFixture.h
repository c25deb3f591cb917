// The command layer bound to a scripted device of a chosen product, with helpers that script a
// command's answer and read back the CDB and data the command sent.
#pragma once

#include <string>

#include "EngineFixture.h"
#include "platform/text/unicode.h"

namespace lld_device_tests {

// A record's bytes as they stand in memory.
inline Bytes AsBytes(const void* record, std::size_t size) {
    const BYTE* p = static_cast<const BYTE*>(record);
    return Bytes(p, p + size);
}

inline std::u16string ScannerPathOf(DWORD productId) {
    return u"\\\\?\\usb#vid_f2c4&pid_" + CLogInterface::Format(u"%04x", productId) +
           u"#5&9e9e&0&3#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
}

class CommandTest : public EngineTest {
protected:
    void SetUp() override {
        CEngineInterface::ResetProcessState();
        EngineTest::SetUp();
    }
    void TearDown() override {
        other.Close();
        if (!otherPath.empty()) {
            platform::DetachUsbBackend(otherPath);
        }
        EngineTest::TearDown();
        CEngineInterface::ResetProcessState();
    }

    // Binds `engine` to a device of the product on the same scripted link (01B3 is bound at the
    // start) and forgets the operations so far.
    void UseProduct(DWORD productId) {
        if (!otherPath.empty()) {
            other.Close();
            platform::DetachUsbBackend(otherPath);
            otherPath.clear();
        }
        link->ClearRecord();
        if (productId == 0x01B3) {
            ASSERT_TRUE(engine.SetDevice(&device));
            return;
        }
        otherPath = ScannerPathOf(productId);
        ASSERT_TRUE(platform::AttachUsbBackend(otherPath, link));
        other.SetUniqueName(otherPath);
        ASSERT_TRUE(other.Open(false));
        ASSERT_EQ(other.GetProductId(), productId);
        ASSERT_TRUE(engine.SetDevice(&other));
        link->ClearRecord();
    }

    // The device's answers to one command.
    void AnswerGood() { link->QueueIn(StatusBytes(0x00)); }
    void AnswerData(const Bytes& data) {
        link->QueueIn(DataTransfer(data));
        AnswerGood();
    }
    // CHECK CONDITION without data, then the sense that the transport fetches.
    void AnswerCheck(const Bytes& sense) {
        link->QueueIn(StatusBytes(0x02));
        QueueSense(sense);
    }
    // A read that ends with CHECK CONDITION: the data the device sent, then the sense.
    void AnswerFailedRead(const Bytes& data, const Bytes& sense) {
        link->QueueIn(DataTransfer(data));
        link->QueueIn(StatusBytes(0x02));
        QueueSense(sense);
    }

    // The CDBs of the commands sent, in order, cut to the given length (REQUEST SENSE included).
    std::vector<Bytes> SentCdbs(std::size_t length = 10) {
        std::vector<Bytes> cdbs;
        for (const Bytes& block : link->Written()) {
            if (block.size() == 24 && block[4] == 0x00 && block[5] == 0x01 && block[6] == 0x90) {
                cdbs.emplace_back(block.begin() + 12, block.begin() + 12 + length);
            }
        }
        return cdbs;
    }
    // The data phases sent, without their headers.
    std::vector<Bytes> SentData() {
        std::vector<Bytes> data;
        for (const Bytes& block : link->Written()) {
            if (block.size() >= 12 && block[4] == 0x00 && block[5] == 0x02 && block[6] == 0xB0) {
                data.emplace_back(block.begin() + 12, block.end());
            }
        }
        return data;
    }
    bool DataLogHas(const std::u16string& text) {
        for (const auto& line : Lines(kEngineDataFeature)) {
            if (line.find(text) != std::u16string::npos) {
                return true;
            }
        }
        return false;
    }

    CUSBDevice other;
    std::u16string otherPath;
};

} // namespace lld_device_tests
