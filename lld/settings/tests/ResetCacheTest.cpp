// Resets served from the process's cache: a served reset leaves what a fresh derivation leaves,
// and a reset whose inputs differ in anything ApplyNvData or the registry switches read is derived
// afresh.
#include <cstring>
#include <functional>
#include <string>

#include "DeviceValuesFixture.h"
#include "SettingsFixture.h"
#include "lld/settings/model/ResetCache.h"
#include "platform/advapi32/registry/registry.h"
#include "testing/platform/RegistrySeed.h"

namespace settings_tests {
namespace {

// Runs resets of the settings engine with the process-wide cache switched on or off and compares
// what each reset leaves behind. The engine subclass counts its ApplyNvData calls, which tells the
// two ways apart: after one successful reset, 0 means served and 1 means derived. The cache
// outlives a single engine, so one engine can fill it for the next, and the fixture clears it
// around each test. Within a test the order of resets therefore matters: the engine that fills the
// cache has to go first.
const std::u16string kModelKey = u"Software\\Morvaleen\\QL8872";

// The engine as the driver core uses it, its merge counted; the cache on or off.
class CCachedSettings : public CScannerSettings_Eng {
public:
    // Every engine starts with the same names and ids, so two engines differ only in what a test
    // changes. The model is also the last part of kModelKey, under which the tests seed the
    // registry.
    explicit CCachedSettings(bool bCached) {
        m_strModel = u"QL8872";
        m_strProductName = u"Test Product";
        m_strVendorName = u"Test Vendor";
        m_dwUsbProductId = 0x01B3;
        m_dwUsbVendorId = 0xF2C4;
        ServeResetsFromCache(bCached);
    }
    // Counts first and then runs the engine's own derivation, so a counted reset still yields real
    // results to compare.
    bool ApplyNvData() override {
        ++m_iApplyCalls;
        return CScannerSettings_Eng::ApplyNvData();
    }

    std::u16string Supported() { return TakeText(GetSupported()); }
    std::u16string Current() { return TakeText(GetCurrent()); }

    int m_iApplyCalls = 0;
};

class ResetCacheTest : public SettingsTest {
protected:
    // Replaces the base class's SetUp instead of calling it, because that one sets level 7, which
    // includes information.
    void SetUp() override {
        // Errors and warnings only: at information level ApplyNvData is traced, and a traced
        // reset is never served.
        testing_support::SetFeatureLevels(m_Log.Log(), kEngineFeature, 3, 0);
        m_Device.Clear().SerialNumber(u"SN0042").FirmwareRevision(u"1.05").Times(15, 240, 0, 480, 240);
        // An entry left by an earlier test would let the first engine of the next one be served,
        // and its expected count of 1 would fail.
        CResetCache::Process().Clear();
    }
    void TearDown() override {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kModelKey.c_str());
        CResetCache::Process().Clear();
    }

    // What a reset leaves in the engine, the same whether derived or served.
    static void ExpectSameResult(CCachedSettings& served, CCachedSettings& derived) {
        EXPECT_TRUE(served.Supported() == derived.Supported());
        EXPECT_TRUE(served.Current() == derived.Current());
        EXPECT_TRUE(served.m_strDefaultFirmwareVersion == derived.m_strDefaultFirmwareVersion);
        // The arrays are compared byte by byte, including any padding, so a served reset has to
        // restore the whole memory and not just equal field values.
        EXPECT_EQ(std::memcmp(served.m_aWindowDescriptors, derived.m_aWindowDescriptors,
                              sizeof(derived.m_aWindowDescriptors)),
                  0);
        EXPECT_EQ(
            std::memcmp(served.m_aSourceRecords, derived.m_aSourceRecords, sizeof(derived.m_aSourceRecords)),
            0);
        EXPECT_EQ(std::memcmp(served.m_aGammaParams, derived.m_aGammaParams, sizeof(derived.m_aGammaParams)),
                  0);
        EXPECT_EQ(std::memcmp(&served.m_FrontGamma1, &derived.m_FrontGamma1, sizeof(derived.m_FrontGamma1)),
                  0);
    }

    ScopedDeviceValues m_Device;
};

TEST_F(ResetCacheTest, AServedResetLeavesWhatAFreshDerivationLeaves) {
    // The cache is not cleared between the two resources. The first engine of the second round
    // must still derive, so this also shows that an entry made for one resource is not served for
    // the other.
    for (UINT uResource : {IDR_XML_SUPPORTED_SETTINGS, IDR_XML_SUPPORTED_SETTINGS_SRGB}) {
        SCOPED_TRACE(uResource);
        CCachedSettings first(true);
        CCachedSettings served(true);
        CCachedSettings uncached(true);
        uncached.ServeResetsFromCache(false);
        // The order is needed: the first engine fills the cache, the second is served from it, and
        // the third derives with the cache off.
        for (CCachedSettings* pSettings : {&first, &served, &uncached}) {
            pSettings->SetSupportedSettingsResource(uResource);
            ASSERT_TRUE(pSettings->Reset());
        }
        EXPECT_EQ(first.m_iApplyCalls, 1);
        EXPECT_EQ(served.m_iApplyCalls, 0);
        EXPECT_EQ(uncached.m_iApplyCalls, 1);
        ExpectSameResult(served, uncached);
        // A served reset still counts as one change of the current settings, although nothing was
        // derived.
        EXPECT_EQ(served.m_ulCurrentChanges, 1u);

        // Again after a client's settings (which pass their time-outs on to the device values):
        // the document comes back whole, as a fresh derivation gives it.
        ASSERT_EQ(served.SetCurrent(CComBSTR(served.Current())), 0);
        ASSERT_TRUE(served.Reset());
        ASSERT_TRUE(uncached.Reset());
        ExpectSameResult(served, uncached);
    }
}

TEST_F(ResetCacheTest, AResetWithAnyInputChangedIsDerivedAfresh) {
    // The change runs once for each of two engines. Cases that ignore their argument alter the
    // shared registry or device values instead, so a change must end in the same state when it is
    // applied twice.
    struct Case {
        const char* pszName;
        std::function<void(CCachedSettings&)> change;
    };
    const Case kCases[] = {
        {"DisableButtons",
         [](CCachedSettings&) {
             testing_support::SeedDword(HKEY_LOCAL_MACHINE, kModelKey, u"DisableButtons", 0x8000);
         }},
        {"serial number", [this](CCachedSettings&) { m_Device.SerialNumber(u"SN0043"); }},
        {"support features", [this](CCachedSettings&) { m_Device.SupportFeatures(0xC0, 0x10); }},
        {"power times", [this](CCachedSettings&) { m_Device.Times(15, 120, 0, 480, 240); }},
        {"counters", [this](CCachedSettings&) { m_Device.Counters(7, 0, 0); }},
        {"maximum length", [this](CCachedSettings&) { m_Device.MaxLength(20000); }},
        {"hardware switch", [](CCachedSettings& settings) { settings.m_abyHWSwitches[HWSwitchBPD] = 0; }},
        {"background fill", [](CCachedSettings& settings) { settings.m_abyBackgroundFill[0] = 0; }},
        {"driver version", [](CCachedSettings& settings) { settings.m_strDriverVersion = u"4, 1, 0, 7"; }},
        {"default firmware",
         [](CCachedSettings& settings) { settings.m_strDefaultFirmwareVersion = u"0.99"; }},
        {"resource",
         [](CCachedSettings& settings) {
             settings.SetSupportedSettingsResource(IDR_XML_SUPPORTED_SETTINGS_SRGB);
         }},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        ScopedDeviceValues restore;
        // Fills the cache from the unchanged inputs. Without this entry, the reset below could be
        // derived merely because there was nothing to serve.
        CCachedSettings primer(true);
        ASSERT_TRUE(primer.Reset());

        CCachedSettings changed(true);
        CCachedSettings uncached(false);
        // Both engines get the change before either is reset, so they derive from equal inputs and
        // their results can be compared.
        testCase.change(changed);
        testCase.change(uncached);
        ASSERT_TRUE(changed.Reset());
        ASSERT_TRUE(uncached.Reset());
        EXPECT_EQ(changed.m_iApplyCalls, 1);
        ExpectSameResult(changed, uncached);
        // Takes the seeded switch away, so that the next case starts from the unchanged registry.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kModelKey.c_str());
    }
}

TEST_F(ResetCacheTest, ATracedResetIsDerivedAfresh) {
    CCachedSettings primer(true);
    ASSERT_TRUE(primer.Reset());
    // The level rises only after the primer's reset, so a matching entry already exists and the
    // level is the one thing that differs.
    testing_support::SetFeatureLevels(m_Log.Log(), kEngineFeature, 7, 0);
    CCachedSettings traced(true);
    ASSERT_TRUE(traced.Reset());
    EXPECT_EQ(traced.m_iApplyCalls, 1);
    EXPECT_TRUE(Logged(u"ApplyNvData Entered."));
}

} // namespace
} // namespace settings_tests
