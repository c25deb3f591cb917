// The module's own operations: units, pictures, the host's pokes and help links, the HAL it is
// handed, and Qt's event loop during a message-pumping wait.
#include <QPixmap>
#include <QTimer>

#include <cmath>

#include "PanelTestSupport.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/sync/events.h"
#include "support/utilities/MessageWait.h"

namespace cfgpanel_tests {
namespace {

// The connections that leave a sender for a slot, as Qt's own dump lists them.
QStringList g_DumpLines;

int ConnectionsTo(QObject* pSender, const char* pszSlot) {
    g_DumpLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& strLine) { g_DumpLines.append(strLine); });
    pSender->dumpObjectInfo();
    qInstallMessageHandler(previous);
    return static_cast<int>(g_DumpLines.join(QLatin1Char('\n')).count(QString::fromLatin1(pszSlot)));
}

// Qt's warnings while a test builds pages, recorded in place of being printed.
QStringList g_QtWarnings;

TEST(Module, EveryPageIsBuiltWithoutAQtWarning) {
    PanelApplication();
    g_QtWarnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& strLine) {
            if (type != QtDebugMsg && type != QtInfoMsg) {
                g_QtWarnings.append(strLine);
            }
        });
    {
        // The plug-in mode's three forms, and each property-sheet page with its own form.
        ModuleProbe plugIn;
        ModuleProbe configuration(0);
        ModuleProbe drivers(1);
        ModuleProbe processing(2);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_QtWarnings.isEmpty()) << g_QtWarnings.join(QLatin1Char('\n')).toStdString();
}

TEST(Module, UnitConversions) {
    PanelApplication();
    ModuleProbe module;
    EXPECT_DOUBLE_EQ(module.fromMils(1000, RulerCentimeters), 2.54);
    EXPECT_DOUBLE_EQ(module.fromMils(1000, RulerMillimeters), 25.4);
    EXPECT_DOUBLE_EQ(module.fromMils(2147483648u, RulerInches), 2147483.648) << "taken as unsigned";
    const struct {
        double dValue;
        RulerUnits units;
        ULONG ulMils;
    } cases[] = {
        {1.5, RulerInches, 1500},
        {0.9999, RulerInches, 999}, // truncated, not rounded
        {1.0, RulerPixels, 1000},
        {0.3, RulerInches, 300}, // 299.99999... is a rounding error, not 299
        {2.54, RulerCentimeters, 1000},
        {6.4, RulerCentimeters, 2519},
        {-1.0, RulerInches, 0}, // clamped to what the unsigned result holds
        {1e12, RulerInches, 0xFFFFFFFFu},
        {std::nan(""), RulerMillimeters, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(module.toMils(c.dValue, c.units), c.ulMils) << c.dValue;
    }
    EXPECT_EQ(module.toString(RulerMillimeters), QStringLiteral("mm"));
    EXPECT_EQ(module.toString(static_cast<RulerUnits>(7)), QString());
}

TEST(Module, PicturesByIndex) {
    PanelApplication();
    ModuleProbe module;
    const QPixmap scanner(QStringLiteral(":/images/Scanner.png"));
    ASSERT_FALSE(scanner.isNull());
    for (unsigned int uIndex : {0u, 7u}) {
        std::unique_ptr<QPixmap> pPicture(module.getImage(uIndex));
        EXPECT_EQ(pPicture->toImage(), scanner.toImage()) << uIndex;
    }
    std::unique_ptr<QPixmap> pCalibrate(module.getImage(5));
    EXPECT_TRUE(pCalibrate->isNull());
    std::unique_ptr<QPixmap> pIcon(module.getImage(2));
    EXPECT_FALSE(pIcon->isNull());
}

TEST(Module, PokeMatchesTheDisplayNameExactly) {
    PanelApplication();
    ModuleProbe module;
    module.pokeScanner(QStringLiteral("tavro quillmar 8872"));
    module.pokeScanner(QStringLiteral("Tavro Quillmar 8872"));
    EXPECT_EQ(module.mapText(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_FALSE(module.getStyleSheet().isEmpty());
    EXPECT_TRUE(module.getStyleSheet().startsWith(QStringLiteral("{border-bottom: 2px solid #E67600;")));
    EXPECT_EQ(module.getFontFileName(), QStringLiteral("DejaVuSans-Bold.ttf"));
}

TEST(Module, HelpLinksAskTheHostForTheirTopics) {
    PanelApplication();
    ModuleProbe module;
    emit module.FindAs<QLabel>("m_lnkScnrDocHelp")->linkActivated(QStringLiteral("panel_doc_scnr_help"));
    module.slotOnLinkActivated(QStringLiteral("panel_img_scnr_help"));
    module.slotOnLinkActivated(QStringLiteral("elsewhere"));
    ASSERT_EQ(module.m_HelpTopics.size(), 2u);
    EXPECT_EQ(module.m_HelpTopics[0],
              std::make_pair(QStringLiteral("Scanner_Help_CSH.htm"), QStringLiteral("docset_scanner_panel")));
    EXPECT_EQ(module.m_HelpTopics[1].second, QStringLiteral("imageen_scanner_panel"));
}

// As written every HAL handed over added one more connection: the reminder ran as many times a
// tick as the host had set the HAL.
TEST(Module, TheMaintenanceTickRunsOnceHoweverOftenAHALIsHandedOver) {
    PanelApplication();
    FakeHAL first;
    FakeHAL second;
    ModuleProbe module;
    module.setModule_Instance(first.Dispatch());
    module.setModule_Instance(second.Dispatch());
    module.setModule_Instance(first.Dispatch());
    auto* pTimer = module.findChild<QTimer*>(QStringLiteral("m_tmrMaintenance"));
    ASSERT_NE(pTimer, nullptr);
    EXPECT_TRUE(pTimer->isActive());
    EXPECT_EQ(pTimer->interval(), 1000);
    EXPECT_EQ(ConnectionsTo(pTimer, "slotTimerElapsed"), 1);
}

TEST(Module, TheHALIsAskedForIKRNHALAndSwappedCleanly) {
    PanelApplication();
    FakeHAL hal;
    {
        ModuleProbe module;
        module.setModule_Instance(hal.Dispatch());
        hal->ClearCalls();
        BSTR strOut = nullptr;
        EXPECT_EQ(module.SendHALControl(KRNHAL_CC_INFO, nullptr, &strOut, nullptr, nullptr), S_OK);
        SysFreeString(strOut);
        module.setModule_Instance(nullptr);
        EXPECT_EQ(module.SendHALControl(KRNHAL_CC_INFO, nullptr, nullptr, nullptr, nullptr), E_NOINTERFACE);
        module.setModule_Instance(hal.Dispatch());
    }
    // The module let go of its reference: ours is the last.
    hal->AddRef();
    EXPECT_EQ(hal->Release(), 1u);
}

TEST(Module, PropertyPageRefreshLeavesTheFormsItHasNot) {
    PanelApplication();
    FakeHAL hal;
    ModuleProbe drivers(1);
    drivers.setModule_Instance(hal.Dispatch());
    hal->ClearCalls();
    drivers.notifyChanged();
    EXPECT_FALSE(drivers.IsConfigFormBuilt());
    EXPECT_FALSE(drivers.IsDocFormBuilt());
    // Only the units' fetch reached the HAL.
    EXPECT_EQ(hal->Calls().size(), hal->CallsOf(KRNHAL_CC_GET_SUPPORTED).size());
}

// A message-pumping wait (the firmware updater's) keeps the panel alive: Qt's timers and events
// run while it waits, and one of them may end the wait.
TEST(Module, AMessagePumpingWaitRunsQtsEventLoop) {
    PanelApplication();
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    {
        ModuleProbe module;
        int iRan = 0;
        QTimer::singleShot(0, [&] {
            ++iRan;
            SetEvent(hEvent);
        });
        EXPECT_EQ(WaitWithMessageLoop(hEvent, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(iRan, 1);
    }
    // Without a module the hook is gone: a queued event waits for Qt's own loop.
    ResetEvent(hEvent);
    bool bRan = false;
    QTimer::singleShot(0, [&] { bRan = true; });
    EXPECT_EQ(WaitWithMessageLoop(hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(bRan);
    QApplication::processEvents();
    EXPECT_TRUE(bRan);
    CloseHandle(hEvent);
}

} // namespace
} // namespace cfgpanel_tests
