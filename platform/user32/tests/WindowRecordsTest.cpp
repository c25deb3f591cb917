// Window records: places in the parent's client coordinates, screen rectangles through the
// parent chain, the moves and sizes of SetWindowPos, point mapping, the update lock and the
// procedure that answers SendMessageW.
#include <gtest/gtest.h>

#include "platform/user32/property_sheet.h"
#include "platform/user32/system_metrics.h"
#include "platform/user32/window_records.h"
#include "platform/user32/window_updates.h"
#include "platform/winapi/errors.h"

namespace {

void ExpectRect(HWND window, LONG left, LONG top, LONG right, LONG bottom) {
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right, right);
    EXPECT_EQ(rect.bottom, bottom);
}

// A sheet on the screen, a tab control in it, a page over the tab, a button.
class WindowRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hSheet = platform::CreateWindowRecord(nullptr, 0, RECT{100, 50, 500, 350}, true, &SheetProcedure);
        m_hTab = platform::CreateWindowRecord(m_hSheet, ID_PROPSHEET_TABCONTROL, RECT{7, 7, 393, 300}, true,
                                              nullptr);
        m_hPage = platform::CreateWindowRecord(m_hSheet, 0, RECT{11, 28, 389, 296}, false, nullptr);
        m_hOK = platform::CreateWindowRecord(m_hSheet, IDOK, RECT{200, 310, 275, 333}, true, nullptr);
        ASSERT_NE(m_hOK, nullptr);
    }
    void TearDown() override { platform::DestroyWindowRecord(m_hSheet); }

    static LRESULT SheetProcedure(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
        return uMsg == PSM_GETTABCONTROL ? 0x1234 : static_cast<LRESULT>(wParam);
    }

    HWND m_hSheet = nullptr;
    HWND m_hTab = nullptr;
    HWND m_hPage = nullptr;
    HWND m_hOK = nullptr;
};

TEST_F(WindowRecordsTest, TreeAndScreenRectangles) {
    EXPECT_EQ(GetParent(m_hPage), m_hSheet);
    EXPECT_EQ(GetParent(m_hSheet), nullptr);
    EXPECT_EQ(GetDlgItem(m_hSheet, IDOK), m_hOK);
    EXPECT_EQ(GetDlgItem(m_hSheet, IDHELP), nullptr);
    EXPECT_EQ(GetLastError(), 1421u);
    ExpectRect(m_hSheet, 100, 50, 500, 350);
    ExpectRect(m_hPage, 111, 78, 489, 346);
    HWND hChild = platform::CreateWindowRecord(m_hPage, 0, RECT{6, 6, 16, 16}, true, nullptr);
    ExpectRect(hChild, 117, 84, 127, 94);
    EXPECT_FALSE(IsWindowVisible(m_hPage));
    EXPECT_EQ(platform::CreateWindowRecord(reinterpret_cast<HWND>(0x77), 0, RECT{}, true, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowRecordsTest, SetWindowPosKeepsWhatItsFlagsKeep) {
    const struct {
        int x, y, cx, cy;
        UINT flags;
        RECT expected; // on the screen
    } cases[] = {
        {0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER, {111, 78, 161, 118}},
        {20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {120, 80, 170, 120}},
        {1, 2, 3, 4, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, {120, 80, 170, 120}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetWindowPos(m_hPage, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        ExpectRect(m_hPage, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
    EXPECT_TRUE(IsWindowVisible(m_hPage));
    EXPECT_FALSE(SetWindowPos(m_hPage, nullptr, 0, 0, -1, 5, SWP_NOMOVE));
    // Moving the sheet moves what is in it.
    ASSERT_TRUE(SetWindowPos(m_hSheet, nullptr, 0, 0, 0, 0, SWP_NOSIZE));
    ExpectRect(m_hOK, 200, 310, 275, 333);
}

TEST_F(WindowRecordsTest, PointsMapBetweenClientAreasAndTheScreen) {
    POINT pagePoint{0, 0};
    const int iOffsets = MapWindowPoints(m_hPage, m_hTab, &pagePoint, 1);
    EXPECT_EQ(pagePoint.x, 4);
    EXPECT_EQ(pagePoint.y, 21);
    EXPECT_EQ(iOffsets, 4 | (21 << 16));
    POINT screen{300, 400};
    ASSERT_TRUE(ScreenToClient(m_hSheet, &screen));
    EXPECT_EQ(screen.x, 200);
    EXPECT_EQ(screen.y, 350);
    ASSERT_TRUE(ClientToScreen(m_hSheet, &screen));
    EXPECT_EQ(screen.x, 300);
    POINT toScreen{1, 1};
    MapWindowPoints(m_hTab, nullptr, &toScreen, 1);
    EXPECT_EQ(toScreen.x, 108);
    EXPECT_EQ(toScreen.y, 58);
    EXPECT_EQ(MapWindowPoints(reinterpret_cast<HWND>(0x77), nullptr, &toScreen, 1), 0);
}

TEST_F(WindowRecordsTest, MessagesLockAndInvalidation) {
    EXPECT_EQ(SendMessageW(m_hSheet, PSM_GETTABCONTROL, 0, 0), 0x1234);
    EXPECT_EQ(SendMessageW(m_hSheet, PSM_CHANGED, 9, 0), 9);
    EXPECT_EQ(SendMessageW(m_hTab, PSM_CHANGED, 9, 0), 0); // no procedure

    ASSERT_TRUE(LockWindowUpdate(m_hSheet));
    EXPECT_EQ(platform::LockedWindow(), m_hSheet);
    EXPECT_FALSE(LockWindowUpdate(m_hTab)); // one window at a time
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    EXPECT_EQ(platform::LockedWindow(), nullptr);

    const unsigned before = platform::WindowInvalidations(m_hSheet);
    EXPECT_TRUE(InvalidateRect(m_hSheet, nullptr, TRUE));
    EXPECT_EQ(platform::WindowInvalidations(m_hSheet), before + 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
    EXPECT_EQ(GetSystemMetrics(999), 0);

    EXPECT_TRUE(EnableWindow(m_hOK, FALSE) == FALSE);
    EXPECT_FALSE(IsWindowEnabled(m_hOK));
}

TEST_F(WindowRecordsTest, ListenerFollowsMovesAndDestroyTakesTheSubtree) {
    struct Seen {
        int iCalls = 0;
        RECT last{};
    } seen;
    platform::SetWindowRecordListener(
        m_hPage,
        [](void* pContext, HWND hWindow) {
            auto* pSeen = static_cast<Seen*>(pContext);
            ++pSeen->iCalls;
            GetWindowRect(hWindow, &pSeen->last); // the record reads back inside the notice
        },
        &seen);
    SetWindowPos(m_hPage, nullptr, 6, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(seen.iCalls, 1);
    EXPECT_EQ(seen.last.left, 106);

    HWND hChild = platform::CreateWindowRecord(m_hPage, 0, RECT{0, 0, 1, 1}, true, nullptr);
    ASSERT_TRUE(platform::DestroyWindowRecord(m_hPage));
    EXPECT_FALSE(IsWindow(m_hPage));
    EXPECT_FALSE(IsWindow(hChild));
    EXPECT_TRUE(IsWindow(m_hTab));
}

} // namespace
