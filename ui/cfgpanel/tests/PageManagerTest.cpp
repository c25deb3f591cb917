// The page manager on its own, in a process whose Qt application it did not make, over a fake
// HAL: the page indexes it refuses, the page names, which page of two with one index goes
// first, the HAL's refused open and its close with the last page.
#include "platform/user32/window_records.h"
#include "platform/win32.h"
#include "testing/hal/FakeKRNHAL.h"
#include "testing/platform/FreshPrefix.h"
#include "ui/cfgpanel/propsheet/HWPropPageManager.h"

#include <QCoreApplication>

#include <memory>

#include "PanelTestSupport.h"

namespace cfgpanel_tests {
namespace {

using testing_support::FakeKRNHAL;

constexpr char16_t kHALClass[] = u"{161364FC-EA69-458C-8C65-1BE1C3468EB9}";

// The HAL objects it makes are the test's fake.
class FakeHALPageManager : public CHWPropPageManager {
public:
    FakeKRNHAL* pFake = nullptr;
    int iObjectsMade = 0;

protected:
    HRESULT CreateHALObject(const CLSID&, IKRNHALPtr& pHAL) override {
        if (pFake == nullptr) {
            return REGDB_E_CLASSNOTREG;
        }
        ++iObjectsMade;
        pHAL.Attach(pFake, true);
        return S_OK;
    }
};

class PageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PanelApplication();
        m_pPrefix = std::make_unique<platform_tests::FreshPrefix>();
        m_hSheet = platform::CreateWindowRecord(nullptr, 0, RECT{0, 0, 2000, 1500}, true, nullptr);
    }
    void TearDown() override {
        while (m_Manager.OpenPageCount() > 0) {
            m_Manager.DestroyPage(2);
        }
        platform::DestroyWindowRecord(m_hSheet);
        if (m_Manager.pFake != nullptr) {
            m_Manager.pFake->Release();
        }
    }

    HWND PageWindow() {
        return platform::CreateWindowRecord(m_hSheet, 0, RECT{10, 30, 400, 300}, false, nullptr);
    }

    // A page without a HAL: the object's class text does not parse.
    int Create(int iPageIndex, HWND hPageWnd) {
        return m_Manager.CreatePage(iPageIndex, nullptr, hPageWnd, nullptr, u"not a class", u"", nullptr);
    }

    std::unique_ptr<platform_tests::FreshPrefix> m_pPrefix;
    FakeHALPageManager m_Manager;
    HWND m_hSheet = nullptr;
};

TEST_F(PageManagerTest, IndexesOutsideThePagesAreRefused) {
    HWND hPage = PageWindow();
    for (int iIndex : {-1, 3, 1000}) {
        EXPECT_EQ(Create(iIndex, hPage), 0) << iIndex;
        BSTR bstrName = reinterpret_cast<BSTR>(0x1);
        EXPECT_EQ(m_Manager.GetPageName(iIndex, &bstrName), 0) << iIndex;
        EXPECT_EQ(bstrName, reinterpret_cast<BSTR>(0x1)) << "nothing is stored";
    }
    EXPECT_EQ(m_Manager.OpenPageCount(), 0);
    EXPECT_EQ(GetDlgItem(hPage, 0), nullptr) << "no Qt widget was placed";
    EXPECT_FALSE(m_Manager.OwnsApplication());
    m_Manager.DestroyPage(-1); // without a page: nothing happens
    EXPECT_EQ(m_Manager.ApplyChanges(-1), 1);
}

TEST_F(PageManagerTest, NamesOfThePages) {
    const char16_t* names[] = {u"Device settings", u"Driver settings", u"HW IP"};
    for (int i = 0; i < 3; ++i) {
        BSTR bstrName = nullptr;
        ASSERT_EQ(m_Manager.GetPageName(i, &bstrName), 1);
        EXPECT_EQ(std::u16string(bstrName, SysStringLen(bstrName)), names[i]);
        SysFreeString(bstrName);
    }
    EXPECT_EQ(m_Manager.GetPageCount(), 3);
}

TEST_F(PageManagerTest, APageWithoutAHALIsMadeAndTheFirstOfTwoGoesFirst) {
    HWND hFirst = PageWindow();
    HWND hSecond = PageWindow();
    ASSERT_EQ(Create(2, hFirst), 1);
    ASSERT_EQ(Create(2, hSecond), 1);
    EXPECT_FALSE(m_Manager.HoldsHAL());
    EXPECT_NE(GetDlgItem(hFirst, 0), nullptr);
    EXPECT_TRUE(IsWindowVisible(hFirst)); // the page window is shown round the page
    m_Manager.DestroyPage(2);
    EXPECT_EQ(m_Manager.OpenPageCount(), 1);
    EXPECT_EQ(GetDlgItem(hFirst, 0), nullptr);
    EXPECT_NE(GetDlgItem(hSecond, 0), nullptr);
    // The application was the process's own: it stays when the last page goes.
    m_Manager.DestroyPage(2);
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}

} // namespace
} // namespace cfgpanel_tests

namespace cfgpanel_tests {
namespace {

TEST_F(PageManagerTest, ARefusedOpenMakesNoPageAndTheLastPageClosesTheSharedHAL) {
    m_Manager.pFake = FakeKRNHAL::Create();
    FakeKRNHAL& fake = *m_Manager.pFake;
    fake.AnswerWith(KRNHAL_CC_OPEN, KRNHAL_E_BUSY); // a positive status, still a refusal
    HWND hPage = PageWindow();
    EXPECT_EQ(m_Manager.CreatePage(2, nullptr, hPage, nullptr, kHALClass, kHALClass, nullptr), 0);
    EXPECT_FALSE(m_Manager.HoldsHAL());
    EXPECT_EQ(GetDlgItem(hPage, 0), nullptr);
    EXPECT_TRUE(fake.CallsOf(KRNHAL_CC_CLOSE).empty());

    // The next page tries again; a later one shares the HAL.
    ASSERT_EQ(m_Manager.CreatePage(2, nullptr, hPage, nullptr, kHALClass, kHALClass, nullptr), 1);
    ASSERT_EQ(m_Manager.CreatePage(2, nullptr, PageWindow(), nullptr, kHALClass, kHALClass, nullptr), 1);
    EXPECT_EQ(m_Manager.iObjectsMade, 2);
    const std::vector<testing_support::FakeHALCall> opens = fake.CallsOf(KRNHAL_CC_OPEN);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens.back().strXMLIn, std::u16string(u"<HAL_CLSID>\r\n\t") + kHALClass + u"\r\n</HAL_CLSID>");

    m_Manager.DestroyPage(2);
    EXPECT_TRUE(m_Manager.HoldsHAL());
    EXPECT_TRUE(fake.CallsOf(KRNHAL_CC_CLOSE).empty());
    fake.ClearCalls();
    m_Manager.DestroyPage(2);
    EXPECT_FALSE(m_Manager.HoldsHAL());
    // Unlock, then close, whatever either answers.
    ASSERT_GE(fake.Calls().size(), 2u);
    EXPECT_EQ(fake.Calls()[fake.Calls().size() - 2].kind, testing_support::FakeHALCall::Unlock);
    EXPECT_EQ(fake.Calls().back().lCode, KRNHAL_CC_CLOSE);
}

} // namespace
} // namespace cfgpanel_tests
