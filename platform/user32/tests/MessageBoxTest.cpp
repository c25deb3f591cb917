// Message boxes without a desktop: the default button's answer at once, and the box in the log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/advapi32/event_log.h"
#include "platform/user32/message_box.h"
#include "platform/winapi/errors.h"

namespace {

// Sends each combination of buttons and default through MessageBoxW and expects the default
// button's answer without any user. The log is read only after all the calls, so it can hold every
// box's record.
TEST(MessageBoxTest, AnswersWithTheDefaultButtonAndLogs) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK}, // past the last button: the first
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, MessageBoxW(nullptr, u"Could not open Service Manager", u"ZH_0003_1", c.type))
            << c.type;
    }
    // These type bits name no set of buttons, so the answer is 0 with an error.
    EXPECT_EQ(0, MessageBoxW(nullptr, u"x", u"y", 0x0F));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());

    std::ifstream file(platform::EventLogFile());
    std::stringstream text;
    text << file.rdbuf();
    // The id is the answer given: 1 for IDOK, and below 4 for IDRETRY, where MB_ICONERROR makes
    // the level ERROR.
    EXPECT_NE(std::string::npos,
              text.str().find(
                  "INFORMATION MessageBox category=0 id=1: ZH_0003_1: Could not open Service Manager\n"));
    EXPECT_NE(std::string::npos, text.str().find("ERROR MessageBox category=0 id=4: ZH_0003_1:"));
}

} // namespace
