// The firmware update against the simulated scanner: the model's rules, the caller's image with its
// checks, the built-in image (this test binary carries a synthetic one for the newer board only),
// and what a refusing device leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CoreFixture.h"
#include "interfaces/ScanLLDResults.h"
#include "platform/oleaut32/bstr.h"
#include "sim/device/Identity.h"
#include "sim/engine/Faults.h"
#include "sim/engine/Firmware.h"
#include "testing/support/LogLevels.h"

namespace lld_core_tests {
namespace {

// An image is exactly 216 chunks of 8192 bytes: 216 * 8192 = 1769472. The tests below rely on this
// when they count chunks.
constexpr SIZE_T kImageSize = 1769472;
constexpr DWORD kChunk = 8192;
// The result for an image whose size is not the model's. It is kept apart from
// LLD_INVALID_XML_VALUE, which reports a description that cannot be used with the buffer.
constexpr LLDError kWrongParameter = 15;
// What the device's refusal of a parameter field (5/26/00) becomes.
constexpr LLDError kInvalidFieldInParameterList = 24;

// Adds scanners of a chosen firmware and board, and reads back what an update did from two sides:
// the chunks the simulated device recorded and the time-outs the driver logged.
class FirmwareTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The time-out lines are information lines of the model's feature.
        testing_support::SetFeatureLevels(log.Log(), u"KRN 8872 LLD", 7, 0);
    }

    // A scanner with this firmware and board, opened.
    std::unique_ptr<CScannerLLD> OpenWith(const std::string& firmware, BYTE byBoard = 0) {
        // Each call plugs in a new scanner, so faults, chunks and versions of an earlier case do
        // not carry over. The identity is set before the open, which is when the driver takes up
        // the firmware version.
        Plug();
        scanner->GetIdentity().SetFirmwareRevision(firmware);
        scanner->GetIdentity().SetFirmwareVersion(firmware);
        scanner->GetIdentity().SetBoardByte(byBoard);
        return Open();
    }

    // The BSTR belongs to this helper and is freed after the call. The whole buffer is handed
    // over; which part of it is the image is told by the XML alone.
    LLDError WriteFirmware(CKRNEngineLLD& lld, const std::u16string& strXml, std::vector<BYTE>& buffer) {
        BSTR bstrXml = SysAllocString(strXml.c_str());
        const LLDError lResult = lld.WriteFirmware(buffer.data(), buffer.size(), bstrXml);
        SysFreeString(bstrXml);
        return lResult;
    }

    std::vector<DWORD> ChunkOffsets() {
        std::vector<DWORD> offsets;
        for (const sim::FirmwareChunk& chunk : scanner->GetFirmware().Chunks()) {
            offsets.push_back(chunk.offset);
        }
        return offsets;
    }

    // The time-outs the scanner object set, in order, behind "none" (so that back() always has one).
    std::vector<std::u16string> TimeoutLines() {
        std::vector<std::u16string> lines{u"none"};
        for (const std::u16string& message : log.Log().Messages()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test that does not scan the rest of the message.
            if (message.rfind(u"Timeout set to ", 0) == 0) {
                lines.push_back(message);
            }
        }
        return lines;
    }

    // The offsets of an undisturbed download: 0, 8192, 16384 and so on. For 216 chunks the last is
    // 215 * 8192 = 1761280, or 0x1AE000.
    static std::vector<DWORD> EveryChunkOffset(unsigned count) {
        std::vector<DWORD> offsets;
        for (unsigned i = 0; i < count; ++i) {
            offsets.push_back(i * kChunk);
        }
        return offsets;
    }

    static std::vector<BYTE> PatternImage(SIZE_T stSize) {
        std::vector<BYTE> image(stSize);
        for (SIZE_T i = 0; i < stSize; ++i) {
            // The index alone would repeat every 256 bytes and make all chunks equal, as 8192 is a
            // multiple of 256. Adding the chunk number makes chunk 0 start with 0 and chunk 1 with
            // 1, so a swapped or repeated chunk changes the image.
            image[i] = static_cast<BYTE>(i / kChunk + i);
        }
        return image;
    }
};

TEST_F(FirmwareTest, TheModelRulesFollowTheRevisionAndTheBoard) {
    struct Case {
        const char* firmware;
        BYTE byBoard;
        bool bCanUpdate;
        const char16_t* defaultVersion;
        UINT uResource;
    };
    // Only the newer board's image is built into this binary: the first board has no default.
    const Case cases[] = {
        {"1.02", 1, true, u"2.00", 133},  {"T.21", 1, true, u"2.00", 133},  {"T.22", 1, true, u"2.00", 133},
        {"T.23", 1, false, u"2.00", 133}, {"XT.1", 1, false, u"2.00", 133}, {"1.02", 0, false, u"", 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " board " + std::to_string(c.byBoard));
        auto lld = OpenWith(c.firmware, c.byBoard);
        EXPECT_EQ(lld->CanUpdateFirmware(), c.bCanUpdate);
        EXPECT_EQ(lld->GetDefaultFirmwareVersion(), c.defaultVersion);
        EXPECT_EQ(lld->GetFirmwareResourceID(), c.uResource);
        // The check is passed on the size alone, as no image is given. One chunk less is already
        // refused.
        EXPECT_EQ(lld->CheckFirmwareImage(nullptr, kImageSize), LLD_SUCCESS);
        EXPECT_EQ(lld->CheckFirmwareImage(nullptr, kImageSize - kChunk), kWrongParameter);
        // The qualified name bypasses the override and reaches the base class, which knows no
        // image size and so supports no update.
        EXPECT_EQ(lld->CKRNEngineLLD::CheckFirmwareImage(nullptr, kImageSize), LLD_NOT_IMPLEMENTED);
    }
}

TEST_F(FirmwareTest, TheCallersImageGoesOutInChunksAndTheEnd) {
    auto lld = OpenWith("1.02");
    scanner->GetFirmware().SetVersionAfterDownload("1.05");
    Lock(*lld);
    const std::vector<BYTE> image = PatternImage(kImageSize);
    // The image lies between 100 bytes in front and 50 behind, all 0xEE. An offset that was
    // ignored, or a read past the size, would put 0xEE into the image the device received.
    std::vector<BYTE> buffer(100, 0xEE);
    buffer.insert(buffer.end(), image.begin(), image.end());
    buffer.resize(buffer.size() + 50, 0xEE);
    // Transcript and log are cleared after the lock, so that the exact lists below hold just what
    // the update itself sent and set.
    ClearTranscript();
    log.Log().Clear();

    EXPECT_EQ(WriteFirmware(*lld, u"<Firmware><Master Size=\"1769472\" Offset=\"100\"/></Firmware>", buffer),
              LLD_SUCCESS);

    EXPECT_EQ(ChunkOffsets(), EveryChunkOffset(216));
    EXPECT_EQ(ChunkOffsets().back(), 0x1AE000u);
    EXPECT_EQ(scanner->GetFirmware().Image(), image);
    EXPECT_EQ(scanner->GetFirmware().EndCommands(), 1u);
    std::vector<std::string> names = CommandNames();
    // At least six commands of preparation, one for each of the 216 chunks, and the end command.
    // The check must stop the test if it fails, because the next lines take the first six names.
    ASSERT_GE(names.size(), 6u + 216u + 1u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"TEST UNIT READY", "INQUIRY", "READ support information",
                                        "TEST UNIT READY", "TEST UNIT READY", "SET WINDOW empty"}));
    EXPECT_EQ(names.back(), "WRITE BUFFER end");
    // The time-out is raised to 300000 ms for the download and put back to 10000 ms afterwards, so
    // later commands do not inherit the long one.
    EXPECT_EQ(TimeoutLines(), (std::vector<std::u16string>{u"none", u"Timeout set to 300000 ms",
                                                           u"Timeout set to 10000 ms"}));
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);

    // The new firmware shows when the scanner is opened again.
    EXPECT_EQ(lld->UnlockScanner(), LLD_SUCCESS);
    EXPECT_EQ(lld->CloseScanner(), LLD_SUCCESS);
    EXPECT_EQ(lld->OpenScanner(), LLD_SUCCESS);
    BSTR bstrVersion = nullptr;
    EXPECT_EQ(lld->GetFirmwareVersion(&bstrVersion), LLD_SUCCESS);
    EXPECT_EQ(std::u16string(bstrVersion), u"1.05");
    SysFreeString(bstrVersion);
}

TEST_F(FirmwareTest, TheCallersImageIsCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::u16string xml;
        SIZE_T stBuffer;
        LLDError lExpected;
    };
    // The rows separate two checks. Sizes 33 and 1000 are accepted as a description and fail only
    // as the wrong size for the model, while 32 is already refused as an XML value. The largest
    // row adds 2147483647 twice, which in signed 32 bits would be -2 and seem to fit the buffer;
    // it also shows that the bounds are checked before the model's size.
    const Case cases[] = {
        {"not XML", u"<Firmware><Master", kImageSize, LLD_INVALID_XML_VALUE},
        {"no Master", u"<Firmware><Slave Size=\"1769472\" Offset=\"0\"/></Firmware>", kImageSize,
         LLD_INVALID_XML_VALUE},
        {"no Size", u"<Firmware><Master Offset=\"0\"/></Firmware>", kImageSize, LLD_INVALID_XML_VALUE},
        {"Size 32", u"<Firmware><Master Size=\"32\" Offset=\"0\"/></Firmware>", kImageSize,
         LLD_INVALID_XML_VALUE},
        {"Size not a number", u"<Firmware><Master Size=\"big\" Offset=\"0\"/></Firmware>", kImageSize,
         LLD_INVALID_XML_VALUE},
        {"Size 1000", u"<Firmware><Master Size=\"1000\" Offset=\"0\"/></Firmware>", kImageSize,
         kWrongParameter},
        {"Size 33", u"<Firmware><Master Size=\"33\" Offset=\"0\"/></Firmware>", kImageSize, kWrongParameter},
        {"no Offset", u"<Firmware><Master Size=\"1769472\"/></Firmware>", kImageSize, LLD_INVALID_XML_VALUE},
        {"negative Offset", u"<Firmware><Master Size=\"1769472\" Offset=\"-1\"/></Firmware>", kImageSize,
         LLD_INVALID_XML_VALUE},
        {"one byte past the buffer", u"<Firmware><Master Size=\"1769472\" Offset=\"1\"/></Firmware>",
         kImageSize, LLD_INVALID_XML_VALUE},
        {"a buffer too small", u"<Firmware><Master Size=\"1769472\" Offset=\"0\"/></Firmware>",
         kImageSize - 1, LLD_INVALID_XML_VALUE},
        {"an offset that would wrap 32 bits",
         u"<Firmware><Master Size=\"2147483647\" Offset=\"2147483647\"/></Firmware>", kImageSize,
         LLD_INVALID_XML_VALUE},
        {"an offset far past the buffer",
         u"<Firmware><Master Size=\"1769472\" Offset=\"2000000000\"/></Firmware>", kImageSize,
         LLD_INVALID_XML_VALUE},
    };
    auto lld = OpenWith("1.02");
    std::vector<BYTE> unlocked(kImageSize);
    // Image and description are valid here, so only the missing lock can be the reason for the
    // refusal.
    EXPECT_EQ(WriteFirmware(*lld, u"<Firmware><Master Size=\"1769472\" Offset=\"0\"/></Firmware>", unlocked),
              LLD_WRONG_SEQUENCE);
    Lock(*lld);
    ClearTranscript();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> buffer(c.stBuffer);
        EXPECT_EQ(WriteFirmware(*lld, c.xml, buffer), c.lExpected);
    }
    // The transcript was cleared once before the loop, so this covers every case: none of them
    // sent even a preparation command.
    EXPECT_TRUE(CommandNames().empty());
    EXPECT_EQ(lld->GetState(), ScannerState::Locked);
}

TEST_F(FirmwareTest, ARefusedChunkEndsTheDownloadWithItsError) {
    auto lld = OpenWith("1.02");
    scanner->GetFirmware().FailChunk(2, sim::senses::InvalidFieldInParameters);
    // This version would show only after a completed download. It is set so that the unchanged
    // "1.02" at the end means something.
    scanner->GetFirmware().SetVersionAfterDownload("1.05");
    Lock(*lld);
    std::vector<BYTE> image = PatternImage(kImageSize);
    log.Log().Clear();

    EXPECT_EQ(WriteFirmware(*lld, u"<Firmware><Master Size=\"1769472\" Offset=\"0\"/></Firmware>", image),
              kInvalidFieldInParameterList);
    // Of the 216 chunks just those at offsets 0 and 8192 are on record, and no end command
    // follows, so the device does not take on the incomplete image.
    EXPECT_EQ(ChunkOffsets(), EveryChunkOffset(2));
    EXPECT_EQ(scanner->GetFirmware().EndCommands(), 0u);
    // The normal time-out is put back on the failure path as well.
    EXPECT_EQ(TimeoutLines().back(), u"Timeout set to 10000 ms");
    EXPECT_EQ(scanner->GetIdentity().FirmwareVersion(), "1.02");
}

TEST_F(FirmwareTest, ARefusedPreparationSendsNoChunk) {
    struct Case {
        const char* name;
        sim::CommandMatch command;
        unsigned occurrence;
    };
    // The first TEST UNIT READY may fail (it clears a pending unit attention); the others may not.
    const Case cases[] = {
        {"INQUIRY", {0x12}, 1},
        {"READ support info", {0x28, 0x93}, 1},
        {"second TEST UNIT READY", {0x00}, 2},
        {"empty SET WINDOW", {0x24}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lld = OpenWith("1.02");
        Lock(*lld);
        std::vector<BYTE> image = PatternImage(kImageSize);
        // Set after the open and the lock, so that the fault meets a command of the update and not
        // one of theirs.
        scanner->GetFaults().SenseOn(c.command, sim::senses::InvalidFieldInCdb, c.occurrence);
        log.Log().Clear();
        EXPECT_NE(WriteFirmware(*lld, u"<Firmware><Master Size=\"1769472\" Offset=\"0\"/></Firmware>", image),
                  LLD_SUCCESS);
        EXPECT_TRUE(scanner->GetFirmware().Chunks().empty());
        EXPECT_EQ(scanner->GetFirmware().EndCommands(), 0u);
        // The log was cleared just before the update, so this line was written by the update
        // itself and shows that the time-out was put back although no chunk went out.
        EXPECT_EQ(TimeoutLines().back(), u"Timeout set to 10000 ms");
    }

    auto lld = OpenWith("1.02");
    Lock(*lld);
    std::vector<BYTE> image = PatternImage(kImageSize);
    // The same command as in the third case, but its first occurrence: the unit attention is
    // passed over and the full image of 216 chunks goes out.
    scanner->GetFaults().SenseOn({0x00}, sim::senses::UnitAttention, 1);
    EXPECT_EQ(WriteFirmware(*lld, u"<Firmware><Master Size=\"1769472\" Offset=\"0\"/></Firmware>", image),
              LLD_SUCCESS);
    EXPECT_EQ(scanner->GetFirmware().Chunks().size(), 216u);
}

TEST_F(FirmwareTest, TheBuiltInImageGoesOutOnlyWhenItIsNeededAndAllowed) {
    struct Case {
        const char* firmware;
        BYTE byBoard;
        LLDError lExpected;
        bool bSent;
    };
    // Only the first row leads to a download. Firmware that already has the default version counts
    // as success with nothing sent, while the last two rows are refused.
    const Case cases[] = {
        {"1.02", 1, LLD_SUCCESS, true},          // the newer board's image replaces older firmware
        {"2.00", 1, LLD_SUCCESS, false},         // already the default version
        {"T.23", 1, LLD_NOT_IMPLEMENTED, false}, // test firmware that may not be replaced
        {"1.02", 0, LLD_NOT_IMPLEMENTED, false}, // no image for this board
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " board " + std::to_string(c.byBoard));
        auto lld = OpenWith(c.firmware, c.byBoard);
        ClearTranscript();
        // Called without a lock, unlike WriteFirmware, which needs one. The object must be back in
        // the open state afterwards, whatever the outcome.
        EXPECT_EQ(lld->WriteDefaultFirmware(), c.lExpected);
        EXPECT_EQ(lld->GetState(), ScannerState::Open);
        if (!c.bSent) {
            EXPECT_TRUE(CommandNames().empty());
            continue;
        }
        const std::vector<BYTE> image = scanner->GetFirmware().Image();
        ASSERT_EQ(image.size(), kImageSize);
        // The synthetic image carries its chunk number in the text, so the first and last 16 bytes
        // show that chunks 000 to 215 arrived in their places.
        EXPECT_EQ(std::string(image.begin(), image.begin() + 16), "FW chunk 000....");
        EXPECT_EQ(std::string(image.end() - 16, image.end()), "FW chunk 215....");
        EXPECT_EQ(scanner->GetFirmware().EndCommands(), 1u);
    }
}

TEST_F(FirmwareTest, TheBuiltInImageWaitsForNoOtherHoldersJob) {
    auto lld = OpenWith("1.02", 1);
    // A second scanner object on the same path. Its lock keeps the first one out, which gets
    // LLD_IN_USE at once and sends nothing that could disturb the holder's job.
    CScannerLLD holder(path);
    ASSERT_EQ(holder.OpenScanner(), LLD_SUCCESS);
    Lock(holder);
    ClearTranscript();

    EXPECT_EQ(lld->WriteDefaultFirmware(), LLD_IN_USE);
    EXPECT_TRUE(CommandNames().empty());

    // The holder itself may update while it holds the scanner.
    EXPECT_EQ(holder.WriteDefaultFirmware(), LLD_SUCCESS);
    EXPECT_EQ(scanner->GetFirmware().Chunks().size(), 216u);
    // The update leaves a lock that was there before in place; it is for the holder to release it.
    EXPECT_EQ(holder.GetState(), ScannerState::Locked);
}

} // namespace
} // namespace lld_core_tests
