// The two privilege tests for each administrator kind, and what the Drivers page shows each.
#include <unistd.h>

#include <QCheckBox>

#include "PanelTestSupport.h"
#include "testing/platform/AdministratorPins.h"

namespace cfgpanel_tests {
namespace {

using platform::AdministratorKind;
using testing_support::PinLine;
using testing_support::WriteAdministratorPins;

// Administrator pins live outside the fixture and outlast a test, so TearDown writes the user's
// Elevated line again, this time without a line for the process.
class Privileges : public ::testing::Test {
protected:
    void SetUp() override { PanelApplication(); }
    void TearDown() override {
        WriteAdministratorPins(PinLine("user", ::getuid(), AdministratorKind::Elevated));
    }

    // The user's line stays Elevated for every kind; the process line carries the kind under test
    // and has to outweigh it, or the Filtered and Standard rows would read as elevated.
    static void PinThisProcess(AdministratorKind kind) {
        WriteAdministratorPins(PinLine("user", ::getuid(), AdministratorKind::Elevated) +
                               PinLine("process", static_cast<unsigned long>(::getpid()), kind));
    }
};

TEST_F(Privileges, EachAdministratorKindAndTheDriversPageItGets) {
    // Elevation alone decides whether the options are enabled; membership only picks the tip.
    // Filtered is the row that tells the two apart: not elevated but a member, so its options are
    // off and the tip points to the Control Panel.
    const struct {
        AdministratorKind kind;
        BOOL bElevated;
        BOOL bMember;
        const char* pszTip; // null: the options stay enabled
    } cases[] = {
        {AdministratorKind::Elevated, TRUE, TRUE, nullptr},
        {AdministratorKind::Filtered, FALSE, TRUE,
         "This option can only be changed when the scanner properties windows are opened from the Windows "
         "Control Panel."},
        {AdministratorKind::Standard, FALSE, FALSE,
         "You need administrative privileges to change this setting."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::AdministratorKindName(c.kind));
        // The pin comes before the probe is built, because the options are checked as construction
        // left them, with no refresh in between.
        PinThisProcess(c.kind);
        ModuleProbe drivers(1);
        EXPECT_EQ(drivers.IsElevatedAdmin(), c.bElevated);
        EXPECT_EQ(drivers.IsAdminGroupMember(), c.bMember);

        const QList<QWidget*> options = {
            drivers.m_DriversUi.m_chkDriversLock, drivers.m_DriversUi.m_cbxDriversProfile,
            drivers.m_DriversUi.m_chkDriversTWAINAutoXfer, drivers.m_DriversUi.m_chkDriversWIA1,
            drivers.m_DriversUi.m_chkDriversTWAINUnsupportedErr};
        for (QWidget* pOption : options) {
            EXPECT_EQ(pOption->isEnabled(), c.pszTip == nullptr) << pOption->objectName().toStdString();
            // An enabled option's tip is not compared, only its state.
            if (c.pszTip != nullptr) {
                EXPECT_EQ(pOption->toolTip(), QString::fromLatin1(c.pszTip));
            }
        }
        // Hidden whatever the rights.
        EXPECT_TRUE(drivers.m_DriversUi.m_chkDriversTWAINFailOpenNotPresent->isHidden());
    }
}

} // namespace
} // namespace cfgpanel_tests
