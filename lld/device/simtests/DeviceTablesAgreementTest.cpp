// The driver names the engine's command codes and knows its products on its own, and so does the
// simulated scanner: the tables are written apart and must say the same, entry by entry, for every
// code the driver sends and every product it binds.
#include <gtest/gtest.h>

#include <memory>

#include "lld/device/access/ProductTable.h"
#include "lld/device/commands/EngineCommandCodes.h"
#include "sim/device/CommandCodes.h"
#include "sim/device/Identity.h"

namespace lld_device_simtests {
namespace {

namespace drv = engine_commands;

// Checks that the driver's and the simulator's independently written tables agree. The first test
// pairs command codes by hand and compares them by value, since the two sides may name the same
// code differently. The second walks the driver's product table and asks the simulator about each
// id: whether it is known, its model group, its indicator and its form of key record. Both tests
// use non-fatal expectations, so one run reports every disagreement it meets.
struct CodePair {
    // Printed when the pair differs; it is the only thing in the failure message that tells which
    // command is meant.
    const char* name;
    BYTE driver;
    BYTE device;
};

// Covers just the pairs listed, so a code added to the driver needs a row here before it is
// compared.
TEST(DeviceTablesAgreementTest, TheDriverSendsTheCodesTheDeviceDecodes) {
    // Each row must take its driver constant first and its simulator constant second, matched by
    // meaning rather than by name: the driver's kBarcode goes with the simulator's kPatchCode, and
    // kKeyState with kKeyLevel.
    const CodePair pairs[] = {
        {"TEST UNIT READY", drv::opcode::kTestUnitReady, sim::opcode::kTestUnitReady},
        {"REQUEST SENSE", drv::opcode::kRequestSense, sim::opcode::kRequestSense},
        {"INQUIRY", drv::opcode::kInquiry, sim::opcode::kInquiry},
        {"RELEASE UNIT", drv::opcode::kReleaseUnit, sim::opcode::kReleaseUnit},
        {"SCAN", drv::opcode::kScan, sim::opcode::kScan},
        {"SET WINDOW", drv::opcode::kSetWindow, sim::opcode::kSetWindow},
        {"READ (10)", drv::opcode::kRead10, sim::opcode::kRead10},
        {"SEND", drv::opcode::kSend, sim::opcode::kSend},
        {"OBJECT POSITION", drv::opcode::kObjectPosition, sim::opcode::kObjectPosition},
        {"GET BUFFER STATUS", drv::opcode::kBufferStatus, sim::opcode::kBufferStatus},
        {"WRITE BUFFER", drv::opcode::kWriteBuffer, sim::opcode::kWriteBuffer},
        {"vendor read", drv::opcode::kVendorRead, sim::opcode::kVendorRead},
        {"vendor write", drv::opcode::kVendorWrite, sim::opcode::kVendorWrite},
        {"imprinter", drv::opcode::kImprinter, sim::opcode::kImprinter},
        {"patch code", drv::opcode::kBarcode, sim::opcode::kPatchCode},

        {"READ image", drv::read_type::kImage, sim::read_type::kImage},
        {"READ page image info", drv::read_type::kPageImageInfo, sim::read_type::kPageImageInfo},
        {"READ document status", drv::read_type::kDocumentStatus, sim::read_type::kDocumentStatus},
        {"READ patch code", drv::read_type::kPatchCode, sim::read_type::kPatchCode},
        {"READ control sheet", drv::read_type::kControlSheet, sim::read_type::kControlSheet},
        {"READ support info", drv::read_type::kSupportInfo, sim::read_type::kSupportInfo},
        {"READ page status", drv::read_type::kPageStatus, sim::read_type::kPageStatus},

        {"E0 scanner status", drv::vendor_read::kScannerStatus, sim::vendor_read::kScannerStatus},
        {"E0 key state", drv::vendor_read::kKeyState, sim::vendor_read::kKeyLevel},
        {"E0 board version", drv::vendor_read::kBoardVersion, sim::vendor_read::kBoardRecord},
        {"E0 version", drv::vendor_read::kVersion, sim::vendor_read::kVersion},
        {"E0 counter", drv::vendor_read::kCounter, sim::vendor_read::kCounter},
        {"E0 serial number", drv::vendor_read::kSerialNumber, sim::vendor_read::kSerialNumber},
        {"E0 all counters", drv::vendor_read::kAllCounters, sim::vendor_read::kAllCounters},
        {"E0 sleep time", drv::vendor_read::kSleepTime, sim::vendor_read::kSleepTime},
        {"E0 feed status", drv::vendor_read::kFeedStatus, sim::vendor_read::kFeedStatus},
        {"E0 key event", drv::vendor_read::kKeyEvent, sim::vendor_read::kKeyEvent},
        {"E0 maximum length", drv::vendor_read::kMaxLength, sim::vendor_read::kMaxLength},

        {"E1 wake or sleep", drv::vendor_write::kWakeOrSleep, sim::vendor_write::kWakeOrSleep},
        {"E1 clock", drv::vendor_write::kClock, sim::vendor_write::kClock},
        {"E1 manual-feed time-out", drv::vendor_write::kManualFeedTimeout,
         sim::vendor_write::kManualFeedTimeout},
        {"E1 counter reset", drv::vendor_write::kCounterReset, sim::vendor_write::kCounterReset},
        {"E1 warning thresholds", drv::vendor_write::kWarningThresholds,
         sim::vendor_write::kWarningThresholds},
        {"E1 sleep time", drv::vendor_write::kSleepTime, sim::vendor_write::kSleepTime},
        {"E1 colours", drv::vendor_write::kColors, sim::vendor_write::kColors},
        {"E1 LCD image", drv::vendor_write::kLcdImage, sim::vendor_write::kLcdImage},
        {"E1 indicator", drv::vendor_write::kIndicator, sim::vendor_write::kIndicator},
    };
    for (const CodePair& pair : pairs) {
        // The unary plus promotes each BYTE to int, so that a mismatch is printed as numbers
        // instead of characters.
        EXPECT_EQ(+pair.driver, +pair.device) << pair.name;
    }
}

// The panel commands and model groups the driver expects of each product are those the device
// answers; an id beside the table is bound by neither.
TEST(DeviceTablesAgreementTest, EachProductIsTheDeviceTheDriverExpects) {
    // Runs over the driver's table, so a product that only the simulator knows is not visited.
    for (const drv::ProductTraits& product : drv::kProducts) {
        // The simulator's functions are called with this 16-bit id, while the driver's own check
        // below gets the table's value unnarrowed.
        const WORD productId = static_cast<WORD>(product.dwProductId);
        // Adds the product id, in hexadecimal, to each failure inside this pass of the loop; the
        // expectations do not name the product themselves.
        SCOPED_TRACE(::testing::Message() << std::hex << productId);
        EXPECT_TRUE(sim::IsCompatibleProduct(productId));
        EXPECT_TRUE(drv::IsCompatibleProduct(sim::kVendorId, product.dwProductId));
        // The two sides have separate ModelGroup enums, so the driver's value is translated by
        // hand. Whatever is neither A nor B becomes None; a further group would need its own
        // branch here.
        const sim::ModelGroup expectedGroup = product.group == drv::ModelGroup::A   ? sim::ModelGroup::A
                                              : product.group == drv::ModelGroup::B ? sim::ModelGroup::B
                                                                                    : sim::ModelGroup::None;
        EXPECT_EQ(sim::GroupOf(productId), expectedGroup);
        // Each product gets a fresh identity with a mutex of its own, so no state passes from one
        // product to the next.
        const sim::Identity identity(std::make_shared<sim::DeviceMutex>(), productId);
        EXPECT_EQ(identity.HasIndicator(), product.bPanelIndicator);
        // Comparing with the result of == tests both directions: a KeyLevel product must answer
        // true, and a product of another form must answer false. As keyRecord holds one value, at
        // most one of this and the next expectation can expect true.
        EXPECT_EQ(identity.HasKeyLevel(), product.keyRecord == drv::KeyRecordForm::KeyLevel);
        EXPECT_EQ(identity.HasShortKeyRecord(), product.keyRecord == drv::KeyRecordForm::HeaderAndOneKey);
    }
    // The vendor is the right one here, so the refusal must come from the product id.
    EXPECT_FALSE(drv::IsCompatibleProduct(sim::kVendorId, 0x0001));
    // The reverse case: a product id from the driver's own table under a different vendor must be
    // refused too, so a match on the product alone is not enough.
    EXPECT_FALSE(drv::IsCompatibleProduct(0x0001, drv::kProducts[0].dwProductId));
}

} // namespace
} // namespace lld_device_simtests
