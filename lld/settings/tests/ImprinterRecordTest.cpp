// The imprinter records: the conversion of an imprinter item, the expansion of its text template
// and the console user name that the template's user field prints.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "SettingsFixture.h"
#include "lld/settings/conversion/ImprinterConversion.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/user_names.h"
#include "platform/text/unicode.h"
#include "platform/wtsapi32/wtsapi.h"
#include "support/utilities/TextRoutines.h"

namespace settings_tests {
namespace {

// Date and counter fields are not printed as text by the expansion. They become this byte and a
// code byte, and a counter adds eight characters.
constexpr char ESC = 0x1B;

// Takes std::string parts, whose lengths are known, so the zero byte in Esc(0x00) survives.
// Joining C strings would end at it.
std::string Bytes(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        out += part;
    }
    return out;
}

std::string Esc(char code) {
    // The braces make a string of these two characters. With parentheses it would be 27 copies of
    // code, since ESC would be taken as the count.
    return std::string{ESC, code};
}

// The expected value of the {Mach} field, fetched from the system at run time because it differs
// between machines. MYCOMPUTER stands in when the call fails.
std::string ComputerName() {
    char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD dwSize = sizeof(szName);
    return GetComputerNameA(szName, &dwSize) ? std::string(szName) : std::string("MYCOMPUTER");
}

std::u16string ProcessUserName() {
    WCHAR szName[UNLEN + 1] = {};
    // The size is counted in characters here. sizeof(szName) would claim a larger buffer than
    // there is, as a WCHAR takes more than one byte.
    DWORD dwSize = UNLEN + 1;
    return GetUserNameW(szName, &dwSize) ? std::u16string(szName) : std::u16string(u"USER");
}

// Sets the prefix's console session and user (nullopt removes the value) and removes both after
// the test.
class ImprinterTest : public SettingsTest {
protected:
    // Gives {FN} and {User} known values. The session value is removed at the start, and the
    // console user still counts without it.
    void SetUp() override {
        SettingsTest::SetUp();
        m_Settings.m_strProductName = u"QL-8872 Scanner";
        SetConsole(std::nullopt, u"Operator");
    }
    // The values live in the registry and would outlast the test, so later code that asks for the
    // console user would see Operator.
    void TearDown() override { SetConsole(std::nullopt, std::nullopt); }

    // A missing argument deletes the value instead of writing it. The results of these calls are
    // dropped on purpose: deleting a value that is not there reports an error, and that is the
    // normal case in SetUp. A failed ASSERT leaves this helper but does not end the test that
    // called it.
    static void SetConsole(std::optional<DWORD> session, std::optional<std::u16string> user) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::kConsoleSessionKey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        session ? RegSetValueExW(key, u"SessionId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*session),
                                 sizeof(DWORD))
                : RegDeleteValueW(key, u"SessionId");
        // The size is in bytes and includes the terminating zero: for Operator, 9 characters times
        // sizeof(WCHAR).
        user ? RegSetValueExW(key, u"UserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(user->c_str()),
                              static_cast<DWORD>((user->size() + 1) * sizeof(WCHAR)))
             : RegDeleteValueW(key, u"UserName");
        RegCloseKey(key);
    }

    struct Expansion {
        bool bResult = false;
        std::string text; // the first length bytes
        std::vector<BYTE> all;
    };

    // Expands into a buffer larger than the text, so a write past the 72 bytes shows.
    Expansion Expand(const std::string& strTemplate, int iCounter1 = 0, int iStep = 0, int iCounter2 = 0,
                     int iCounter3 = 0) {
        Expansion result;
        result.all.assign(IMPRINTER_TEXT_LENGTH + 8, 0xCC);
        BYTE byLength = 0xEE;
        // The order differs from Expand's own parameters: here the step follows the three
        // counters, while Expand takes it right after the first one.
        result.bResult = m_Settings.ExpandImprinterText(iCounter1, iCounter2, iCounter3, iStep,
                                                        strTemplate.c_str(), result.all.data(), &byLength);
        // Length and text are examined after success alone. A failed expansion leaves text empty,
        // but the bytes behind the buffer are checked in both cases.
        if (result.bResult) {
            result.text.assign(reinterpret_cast<const char*>(result.all.data()), byLength);
            for (std::size_t i = byLength; i < IMPRINTER_TEXT_LENGTH; ++i) {
                EXPECT_EQ(result.all[i], 0) << "text byte " << i << " is not zero-filled";
            }
        }
        for (std::size_t i = IMPRINTER_TEXT_LENGTH; i < result.all.size(); ++i) {
            EXPECT_EQ(result.all[i], 0xCC) << "written past the text at " << i;
        }
        return result;
    }

    CTestSettings m_Settings;
};

TEST_F(ImprinterTest, TemplateFieldsExpand) {
    const std::string A62(62, 'A');
    const std::string A61(61, 'A');
    // One literal and six counters: a template of 31 bytes that expands to 61.
    std::string strSixCounters = "A";
    // {#0b} is 5 bytes in the template and 10 in the result, so six of them turn 31 bytes into 61.
    // The counters are needed to come near the end of the text with a template that itself stays
    // within 72 bytes.
    std::string strSixCountersText = "A";
    for (int i = 0; i < 6; ++i) {
        strSixCounters += "{#0b}";
        strSixCountersText += Esc(0x01) + "00000000";
    }
    // A counter prints as seven digits and one step digit: counter 42 with step 3 is 0000042 and
    // 3, so 00000423. The codes are 0x00 and 0x01 for the first counter, 0x04 and 0x05 for the
    // second and third. A field is taken only when it ends at 71 bytes or less: a counter at 61
    // ends at 71, one at 62 would end at 72. The same holds for a two-byte date at 69 and 70. A
    // field that does not fit stops the expansion, so the Z or B behind it is missing; literals
    // may fill byte 72.
    const struct {
        const char* name;
        std::string tmpl;
        int iCounter1, iStep, iCounter2, iCounter3;
        std::string expected;
    } cases[] = {
        {"counter and date", "Batch {#0b} {YY/MM/DD}", 1, 1, 0, 0,
         Bytes({"Batch ", Esc(0x01), "00000011", " ", Esc(0x10)})},
        {"three counters", "{#_b}{#0b2}{#0b3}", 5, 3, 42, 1234567,
         Bytes({Esc(0x00), "00000053", Esc(0x04), "00000423", Esc(0x05), "12345673"})},
        {"dates and times", "{YYYY/MM/DD}{MM/DD/YY}{DD MMM., YYYY}{HH:mm}{HH:mm:ss}", 0, 0, 0, 0,
         Bytes({Esc(0x11), Esc(0x12), Esc(0x13), Esc(0x20), Esc(0x21)})},
        {"unknown field", "{Unknown}", 0, 0, 0, 0, "{Unknown}"},
        {"unclosed field", "abc{def", 0, 0, 0, 0, "abc"},
        {"nested brace and stray close", "}x{a{b}y", 0, 0, 0, 0, "}x{a{b}y"},
        {"names", "{FN}/{User}", 0, 0, 0, 0, "QL-8872 Scanner/Operator"},
        {"computer", "{Mach}", 0, 0, 0, 0, ComputerName()},
        {"field names are case-sensitive", "{user}", 0, 0, 0, 0, "{user}"},
        {"counter fits at 61", A61 + "{#0b}", 7, 2, 0, 0, A61 + Esc(0x01) + "00000072"},
        {"counter at 62 ends the expansion", A62 + "{#0b}Z", 7, 2, 0, 0, A62},
        {"date fits at 69", strSixCounters + "AAAAAAAA{HH:mm}", 0, 0, 0, 0,
         strSixCountersText + "AAAAAAAA" + Esc(0x20)},
        {"date at 70 ends the expansion", strSixCounters + "AAAAAAAAA{HH:mm}Z", 0, 0, 0, 0,
         strSixCountersText + "AAAAAAAAA"},
        {"copied field fits to 71", A62 + "{Unknown}", 0, 0, 0, 0, A62 + "{Unknown}"},
        {"copied field past 71 ends the expansion", std::string(63, 'A') + "{Unknown}", 0, 0, 0, 0,
         std::string(63, 'A')},
        {"name past 71 ends the expansion", std::string(57, 'A') + "{FN}B", 0, 0, 0, 0, std::string(57, 'A')},
        {"72 literal bytes", std::string(72, 'L'), 0, 0, 0, 0, std::string(72, 'L')},
        // The counter keeps its eight characters: the low seven digits and a step of at most 9.
        {"counter beyond seven digits", "{#0b}", 123456789, 12, 0, 0, Esc(0x01) + "34567899"},
        {"negative counter", "{#0b}", -5, -1, 0, 0, Esc(0x01) + "00000000"},
    };
    for (const auto& c : cases) {
        // Expand also checks the zero fill and the bytes behind the text, so these cases cover
        // both without asking for it.
        const Expansion result = Expand(c.tmpl, c.iCounter1, c.iStep, c.iCounter2, c.iCounter3);
        EXPECT_TRUE(result.bResult) << c.name;
        EXPECT_EQ(result.text, c.expected) << c.name;
    }
}

TEST_F(ImprinterTest, LiteralsNeverWritePastTheText) {
    // Six counters after one literal reach 61, a seventh 71, one literal fills the 72nd byte; the
    // literals after it have no room.
    std::string strTemplate = "X";
    for (int i = 0; i < 7; ++i) {
        strTemplate += "{#0b}";
    }
    strTemplate += "LMNOP";
    const Expansion result = Expand(strTemplate, 1, 1);
    ASSERT_TRUE(result.bResult);
    ASSERT_EQ(result.text.size(), IMPRINTER_TEXT_LENGTH);
    // The length alone would not tell which literal came last. L is the first one after the
    // seventh counter, so M to P were dropped and did not overwrite it.
    EXPECT_EQ(result.text.back(), 'L');
}

TEST_F(ImprinterTest, TemplateLongerThanTheTextFails) {
    // The limit applies to the template's own length, before expansion: 73 literals fail, where 72
    // are accepted in the cases above.
    EXPECT_FALSE(Expand(std::string(73, 'L')).bResult);
    BYTE abyText[IMPRINTER_TEXT_LENGTH];
    BYTE byLength = 0;
    // Called directly because Expand passes the c_str() of a string, which is never null.
    EXPECT_FALSE(m_Settings.ExpandImprinterText(0, 0, 0, 0, nullptr, abyText, &byLength));
}

TEST_F(ImprinterTest, ConsoleUserFallsBackToTheProcessUserThenUser) {
    EXPECT_EQ(GetConsoleUserName(), u"Operator");
    SetConsole(0xFFFFFFFF, u"Operator"); // no console session
    EXPECT_EQ(GetConsoleUserName(), ProcessUserName());
    // Removing the session value as well leaves the empty name as the sole reason for the
    // fallback.
    SetConsole(std::nullopt, u""); // nobody logged on at the console
    EXPECT_EQ(GetConsoleUserName(), ProcessUserName());
    // The field asks for the name when it is expanded, so it follows the registry change made
    // after SetUp and gives the same fallback.
    EXPECT_EQ(Expand("{User}").text, WideToAnsi(ProcessUserName()));
}

// The markup of a plain value. The value goes in unchanged, so tests can also pass text that is
// negative or not a number.
std::string Range(const std::string& strName, const std::string& strValue) {
    return "<" + strName + "><Range><Value>" + strValue + "</Value></Range></" + strName + ">";
}

std::string Enum(const std::string& strName, const std::string& strCurrent) {
    // A value of 999 that is not current comes first. Code that takes the first Value, without
    // looking at IsCurrent, would read 999 and fail the test.
    return "<" + strName + "><Enum><Value IsCurrent=\"false\">999</Value><Value IsCurrent=\"true\">" +
           strCurrent + "</Value></Enum></" + strName + ">";
}

// IsSet decides whether the conversion treats the item as selected. It is true by default, so a
// test names it when it wants an item that is present but switched off.
std::string Item(const std::string& strId, const std::string& strChildren, const char* pszIsSet = "true") {
    return "<Item Name=\"Imprinter\" ID=\"" + strId + "\" IsSet=\"" + pszIsSet + "\">" + strChildren +
           "</Item>";
}

std::u16string Document(const std::string& strItems) {
    return platform::Utf8ToUtf16("<Scanner><Imprinters><List>" + strItems + "</List></Imprinters></Scanner>");
}

class ImprinterConversionTest : public ImprinterTest {
protected:
    // Converts the item into a record prefilled with 0xAB, so that an untouched record shows.
    bool Convert(const std::u16string& strDocument, const WCHAR* pszId) {
        CDocument document(strDocument);
        EXPECT_TRUE(document.Loaded());
        std::memset(&m_Record, 0xAB, sizeof(m_Record));
        // Neither 0 nor 1, so a conversion that forgets to set the flag cannot pass as either
        // result.
        m_byEnabled = 0xEE;
        return m_Settings.ConvertXmlToImprinterSettings(&document.Store(), pszId, &m_byEnabled, &m_Record);
    }
    std::string Text() const {
        // byReserved_0x04[0] carries the length of the text. Reading up to a terminating zero
        // would be wrong, since a counter code may be 0x00 and a text of 72 bytes has no
        // terminator.
        return std::string(reinterpret_cast<const char*>(m_Record.byText), m_Record.byReserved_0x04[0]);
    }

    ImprinterRecord m_Record{};
    BYTE m_byEnabled = 0;
};

TEST_F(ImprinterConversionTest, FullItemGivesItsRecord) {
    const std::string strChildren =
        Enum("FontRotations", "90") + Enum("FontType", "1") + Range("ResetValue", "0") +
        Range("CounterDigits", "6") + Range("TopOffset", "1.0") + Range("CounterStart", "1") +
        Range("Level2CounterStart", "20") + Range("Level3CounterStart", "300") + Range("CounterStep", "1") +
        "<PrinterEscString>Batch {#0b} {YY/MM/DD} {#0b2}{#0b3}</PrinterEscString>";
    // The other imprinter's item comes first, so reading values outside the selected item shows.
    const std::u16string strDocument =
        Document(Item("BottomAfter", Range("CounterDigits", "3")) + Item("TopBefore", strChildren));
    ASSERT_TRUE(Convert(strDocument, u"TopBefore"));
    EXPECT_EQ(m_byEnabled, 1);
    EXPECT_EQ(m_Record.byStartPosition, 6); // (25.4 - 10) / 2.38 + 0.5 = 6.97
    EXPECT_EQ(m_Record.byOrientation, 0);
    EXPECT_EQ(m_Record.byCounterDigit, 6);
    EXPECT_EQ(m_Record.byFontAtr, IMPRINTER_FONT_NO_RESET);
    // 6 for "Batch ", 10 for the first counter, 1 blank, 2 for the date, 1 blank and twice 10 for
    // the other counters make 40.
    EXPECT_EQ(m_Record.byReserved_0x04[0], 40);
    EXPECT_EQ(m_Record.byReserved_0x04[1], 0);
    EXPECT_EQ(m_Record.byReserved_0x04[2], 0);
    EXPECT_EQ(Text(), Bytes({"Batch ", Esc(0x01), "00000011", " ", Esc(0x10), " ", Esc(0x04), "00000201",
                             Esc(0x05), "00003001"}));
    for (std::size_t i = m_Record.byReserved_0x04[0]; i < IMPRINTER_TEXT_LENGTH; ++i) {
        ASSERT_EQ(m_Record.byText[i], 0) << i;
    }

    // The same document asked for the other ID. The 3 shows that the ID picks the item and not its
    // place in the list.
    ASSERT_TRUE(Convert(strDocument, u"BottomAfter"));
    EXPECT_EQ(m_byEnabled, 1);
    EXPECT_EQ(m_Record.byCounterDigit, 3);
}

TEST_F(ImprinterConversionTest, MissingAndNegativeValuesTakeTheirDefaults) {
    const std::u16string strDocument = Document(
        Item("TopBefore", Range("CounterDigits", "-2") + Range("CounterStart", "-7") +
                              Range("CounterStep", "2") + "<PrinterEscString>{#0b}</PrinterEscString>") +
        Item("BottomAfter", ""));
    // Negative numbers are treated like missing ones: -2 digits give the default 1, and a start of
    // -7 gives 0, printed as seven zeros before the step digit 2.
    ASSERT_TRUE(Convert(strDocument, u"TopBefore"));
    EXPECT_EQ(m_Record.byCounterDigit, 1);
    EXPECT_EQ(Text(), Esc(0x01) + "00000002");

    ASSERT_TRUE(Convert(strDocument, u"BottomAfter"));
    // An item without children is still enabled, because IsSet alone decides that. Missing values
    // are logged and replaced by defaults, and the conversion succeeds.
    EXPECT_EQ(m_byEnabled, 1);
    EXPECT_EQ(m_Record.byStartPosition, 0); // "0.4" upright: (10.16 - 10) / 3.44 + 0.5 = 0.55
    EXPECT_EQ(m_Record.byOrientation, 2);
    EXPECT_EQ(m_Record.byCounterDigit, 1);
    EXPECT_EQ(m_Record.byFontAtr, IMPRINTER_FONT_DEFAULT);
    EXPECT_EQ(Text(), "Text format");
    for (const char16_t* pszValue :
         {u"FontRotations/Enum/Value[@IsCurrent=\"true\"]", u"FontType/Enum/Value[@IsCurrent=\"true\"]",
          u"ResetValue/Range/Value", u"CounterDigits/Range/Value", u"TopOffset/Range/Value",
          u"CounterStart/Range/Value", u"Level2CounterStart/Range/Value", u"Level3CounterStart/Range/Value",
          u"CounterStep/Range/Value", u"PrinterEscString"}) {
        // Each missing value is logged with its path below the item, so changing one of these
        // paths in the conversion also changes its message.
        EXPECT_TRUE(Logged(u"ConvertXmlToImprinterSettings cannot get " + std::u16string(pszValue)))
            << platform::Utf16ToUtf8(pszValue);
    }
}

TEST_F(ImprinterConversionTest, RotationGivesOrientationAndStepLength) {
    // Rotations 0, 90, 180 and 270 give orientation 2, 0, 3 and 1. Rotations 0 and 180 divide by
    // 3.44, the others by 2.38. The offset is in inches: 2.0 is 50.8 mm, and 10 mm are subtracted
    // before the division. The result is cut to a whole number and kept within 0 to 255: an offset
    // of 0.1 gives (2.54 - 10) / 3.44 + 0.5 = -1.67 and becomes 0. A leading blank in the offset
    // is accepted, and text that is no number gives position 0.
    const struct {
        const char* rotation;
        const char* offset;
        BYTE orientation;
        BYTE position;
    } cases[] = {
        {"0", "2.0", 2, 12}, // (50.8 - 10) / 3.44 + 0.5 = 12.36
        {"180", "2.0", 3, 12},  {"180", "0.4", 3, 0},
        {"90", "2.0", 0, 17},                         // (50.8 - 10) / 2.38 + 0.5 = 17.64
        {"270", "2.0", 1, 17},  {"45", "2.0", 0, 17}, // not a quarter turn: orientation 0, the turned step
        {"-90", "2.0", 2, 12},                        // negative counts as missing, so upright
        {"0", "0.1", 2, 0},                           // before the first 10 mm
        {"0", " 2.0", 2, 12},   {"0", "junk", 2, 0},
        {"0", "1e300", 2, 255}, // clamped before the low byte is taken
    };
    for (const auto& c : cases) {
        const std::u16string strDocument =
            Document(Item("TopBefore", Enum("FontRotations", c.rotation) + Range("TopOffset", c.offset)));
        ASSERT_TRUE(Convert(strDocument, u"TopBefore"));
        EXPECT_EQ(m_Record.byOrientation, c.orientation) << c.rotation << " " << c.offset;
        EXPECT_EQ(m_Record.byStartPosition, c.position) << c.rotation << " " << c.offset;
    }
}

TEST_F(ImprinterConversionTest, FontAttributes) {
    // The two flags are independent. Font type 0 sets the default flag and a reset value of 0 sets
    // the no-reset flag. Any other reset value here, or none, leaves the second flag clear.
    const struct {
        std::string children;
        BYTE attributes;
    } cases[] = {
        {Enum("FontType", "0") + Range("ResetValue", "1"), IMPRINTER_FONT_DEFAULT},
        {Enum("FontType", "0") + Range("ResetValue", "0"), IMPRINTER_FONT_DEFAULT | IMPRINTER_FONT_NO_RESET},
        {Enum("FontType", "2") + Range("ResetValue", "5"), 0},
        {Enum("FontType", "2"), 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Convert(Document(Item("TopBefore", c.children)), u"TopBefore"));
        EXPECT_EQ(m_Record.byFontAtr, c.attributes) << c.children;
    }
}

TEST_F(ImprinterConversionTest, NoSelectedItemLeavesTheRecordAndDisables) {
    const std::u16string strDocument =
        Document(Item("TopBefore", "", "false") + Item("BottomAfter", Range("CounterDigits", "3")));
    // An item that is not set is no error: the call succeeds and reports disabled. BottomAfter is
    // set and has a digit count, so taking it in place of the requested item would show in the
    // record.
    ASSERT_TRUE(Convert(strDocument, u"TopBefore"));
    EXPECT_EQ(m_byEnabled, 0);
    ImprinterRecord untouched;
    std::memset(&untouched, 0xAB, sizeof(untouched));
    // The whole record is compared byte by byte. That works because both were filled with memset,
    // so padding bytes match as well.
    EXPECT_EQ(std::memcmp(&m_Record, &untouched, sizeof(m_Record)), 0);
}

TEST_F(ImprinterConversionTest, TemplateLongerThanTheTextFailsTheConversion) {
    const std::u16string strAccepted =
        Document(Item("TopBefore", "<PrinterEscString>" + std::string(72, 'L') + "</PrinterEscString>"));
    ASSERT_TRUE(Convert(strAccepted, u"TopBefore"));
    // The longest template that is accepted fills the text completely, and the length byte says 72
    // with no room for a terminator.
    EXPECT_EQ(m_Record.byReserved_0x04[0], 72);

    const std::u16string strTooLong =
        Document(Item("TopBefore", "<PrinterEscString>" + std::string(73, 'L') + "</PrinterEscString>"));
    // Unlike missing values, which have defaults, a template that is too long makes the whole
    // conversion return false. The message names the item, which tells the imprinters apart in the
    // log.
    EXPECT_FALSE(Convert(strTooLong, u"TopBefore"));
    EXPECT_TRUE(Logged(u"ConvertXmlToImprinterSettings failed to expand the imprinter text of TopBefore"));
}

} // namespace
} // namespace settings_tests
