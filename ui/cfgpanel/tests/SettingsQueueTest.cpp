// The pending-change queue: changes close together go out as one SET_CURRENT of the whole
// document, and a queue that could not send tries again, a bounded number of times.
#include "PanelTestSupport.h"
#include "interfaces/SettingsDocumentPaths.h"

namespace cfgpanel_tests {
namespace {

using testing_support::FakeKRNHAL;

const std::u16string kDogEarLength =
    settings_paths::SensorSetting(settings_paths::kFoldedCorner, settings_paths::kDogEarLengthValue);
// Without a predicate this path matches every value of the enumeration; a test appends one such as
// [.="Normal"] to pick a single value.
const std::u16string kPaperHandling =
    settings_paths::Anywhere(settings_paths::kPaperHandling) + u"/Enum/Value";
const std::u16string kExitSpeed =
    settings_paths::Anywhere(settings_paths::kExitSpeedControl) + u"/Enum/Value";

class SettingsQueue : public ::testing::Test {
protected:
    // Attaching the module may already call the HAL, so the recorded calls are cleared afterwards
    // and each test counts only its own.
    SettingsQueue() : m_HAL(111) {
        m_Module.setModule_Instance(m_HAL.Dispatch());
        m_HAL->ClearCalls();
    }

    // Puts an entry straight into the module's list and restarts the timer, with no page control
    // involved. An empty attribute name sets the node's text, any other name sets that attribute.
    void Queue(const std::u16string& strXPath, const char* pszAttribute, const char* pszValue) {
        m_Module.m_PendingChanges.append(SettingChange{QString::fromStdU16String(strXPath),
                                                       QString::fromLatin1(pszAttribute),
                                                       QString::fromLatin1(pszValue)});
        m_Module.RestartSettingsTimer(CNHScannerQTModuleBase::kSettingsDelayMs);
    }

    // The single-shot timer's firing: it is no longer active while the slot runs.
    void Fire() {
        // Without the stop, the timer started by Queue would still be active after the slot, and a
        // test could not tell a retry from a leftover.
        m_Module.m_SettingsTimer.stop();
        m_Module.OnSettingsChangedTimer();
    }

    // Counts attempts, so a SET_CURRENT the HAL refused is included.
    size_t Sent() const { return m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT).size(); }

    // Declared first so that the application exists before the module's widgets and timer and is
    // destroyed after them.
    WithPanelApplication m_Application;
    FakeHAL m_HAL;
    ModuleProbe m_Module;
};

TEST_F(SettingsQueue, ChangesCloseTogetherGoOutAsOneDocument) {
    Queue(kDogEarLength, "", "500");
    // Changing the current value takes two entries: one clears the mark on the old value, the
    // other sets it on the new one.
    Queue(std::u16string(kPaperHandling) + u"[.=\"Normal\"]", "IsCurrent", "false");
    Queue(std::u16string(kPaperHandling) + u"[.=\"Fragile\"]", "IsCurrent", "true");
    Queue(kDogEarLength, "", "700"); // the later value of one node wins
    EXPECT_TRUE(m_Module.m_SettingsTimer.isActive());
    EXPECT_EQ(m_Module.m_SettingsTimer.interval(), 500);
    EXPECT_TRUE(m_Module.m_SettingsTimer.isSingleShot());

    Fire(); // as the timer would, 500 ms after the last change
    // Four entries cost one fetch and one send: the document is fetched, the entries are applied
    // in queue order, so 700 replaces 500, and the result goes out whole.
    EXPECT_EQ(m_HAL->CallsOf(KRNHAL_CC_GET_SUPPORTED).size(), 1u);
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(m_Module.m_iChangedSignals, 1);
    EXPECT_TRUE(m_Module.m_PendingChanges.isEmpty());
    const std::u16string strSupported = m_HAL->Supported();
    EXPECT_EQ(TextAt(strSupported, kDogEarLength), u"700");
    EXPECT_EQ(TextAt(strSupported, std::u16string(kPaperHandling) + u"[@IsCurrent=\"true\"]"), u"Fragile");
    // The whole document travelled.
    EXPECT_EQ(CountAt(m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT)[0].strXMLIn, u"/Scanner/DocumentSources"), 1);
}

TEST_F(SettingsQueue, AnAttributeGoesToEveryMatchAndMissesAreDropped) {
    // The path has no predicate and matches two nodes, so both get the attribute; the entry that
    // matches nothing does not hold up the send.
    Queue(kExitSpeed, "Probe", "1");
    Queue(u"/.//NoSuchItem/Enum/Value", "IsCurrent", "true");
    Fire();
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(CountAt(m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT)[0].strXMLIn, kExitSpeed + u"[@Probe=\"1\"]"), 2);
}

// Entries that match nothing are dropped rather than kept for a retry, so the list empties and the
// timer stays idle.
TEST_F(SettingsQueue, NothingIsSentWhenEveryEntryMisses) {
    Queue(u"/.//NoSuchItem/Range/Value", "", "1");
    Queue(u"/.//Neither/Enum/Value", "IsCurrent", "true");
    Fire();
    EXPECT_EQ(Sent(), 0u);
    EXPECT_EQ(m_Module.m_iChangedSignals, 0);
    EXPECT_TRUE(m_Module.m_PendingChanges.isEmpty());
    EXPECT_FALSE(m_Module.m_SettingsTimer.isActive());
}

// As written the entries waited for the user's next change; the last change of a session never
// reached the scanner.
TEST_F(SettingsQueue, AFailedFetchKeepsTheChangesAndTriesAgain) {
    Queue(kDogEarLength, "", "900");
    // Without a count the refusal covers one call, so the second Fire gets its document.
    m_HAL->AnswerWith(KRNHAL_CC_GET_SUPPORTED, KRNHAL_E_BUSY);
    Fire();
    EXPECT_EQ(Sent(), 0u);
    EXPECT_EQ(m_Module.m_PendingChanges.size(), 1);
    EXPECT_TRUE(m_Module.m_SettingsTimer.isActive()) << "tries again";
    EXPECT_EQ(m_Module.m_SettingsTimer.interval(), 500);

    Fire();
    EXPECT_EQ(Sent(), 1u);
    EXPECT_EQ(TextAt(m_HAL->Supported(), kDogEarLength), u"900");
}

// Here the fetch succeeds and the send is refused. The changed signal waits for a successful send:
// after two attempts Sent is 2 but the signal count is 1.
TEST_F(SettingsQueue, AFailedSendPutsTheChangesBackAndTriesAgain) {
    Queue(kDogEarLength, "", "1100");
    m_HAL->AnswerWith(KRNHAL_CC_SET_CURRENT, KRNHAL_E_BUSY);
    Fire();
    EXPECT_EQ(m_Module.m_iChangedSignals, 0);
    EXPECT_EQ(m_Module.m_PendingChanges.size(), 1);
    EXPECT_TRUE(m_Module.m_SettingsTimer.isActive());

    Fire();
    EXPECT_EQ(Sent(), 2u);
    EXPECT_EQ(m_Module.m_iChangedSignals, 1);
    EXPECT_EQ(TextAt(m_HAL->Supported(), kDogEarLength), u"1100");
}

TEST_F(SettingsQueue, TheTriesAreBoundedAndANewChangeStartsThemAfresh) {
    Queue(kDogEarLength, "", "1300");
    m_HAL->AnswerWith(KRNHAL_CC_GET_SUPPORTED, KRNHAL_E_LLD_FAILED, -1);
    int iTicks = 0;
    // The limit of 100 ends the loop even if the module kept rearming its timer.
    while (m_Module.m_SettingsTimer.isActive() && iTicks < 100) {
        Fire();
        ++iTicks;
    }
    // The first firing is not a retry, hence the one added to the maximum.
    EXPECT_EQ(iTicks, CNHScannerQTModuleBase::kMaxSettingsRetries + 1);
    EXPECT_EQ(m_Module.m_PendingChanges.size(), 1) << "kept for the next change";

    // The timer is idle by now with the 1300 entry still queued; the new entry goes in behind it,
    // and the restart arms the timer for both.
    Queue(kDogEarLength, "", "1400");
    EXPECT_TRUE(m_Module.m_SettingsTimer.isActive());
}

} // namespace
} // namespace cfgpanel_tests
