// The registrar: a registration script written machine-wide or per user, and unregistered back to
// exactly the registry that was there before; malformed scripts refused without a change.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/advapi32/registry/registry_text.h"
#include "platform/atl/registrar.h"
#include "platform/ole32/com_errors.h"
#include "testing/com/ComTestSupport.h"
#include "testing/platform/RegistryRead.h"
#include "testing/platform/RegistrySeed.h"

namespace {

using com_tests::DumpRegistry;

// Runs whole scripts through CRegObject and judges them by their effect on the registry. Most
// tests take a text dump of the registry first, act, and compare a second dump, which catches
// leftovers and lost keys that checks on single keys would miss. The fixture registers two
// scripts, this one and the class script, with replacement variables supplied by AddVariables; the
// tests outside the fixture use a registrar of their own. The malformed and random scripts check
// that a refusal leaves the registry as it was.
constexpr char16_t kAppIdScript[] = uR"(HKCR
{
    NoRemove AppID
    {
        '%APPID%' = s '%SERVER_NAME%'
        '%SERVER_NAME%.DLL'
        {
            val AppID = s '%APPID%'
        }
    }
})";

// Mixes the three key rules. The program identifiers carry no rule and belong to the script, CLSID
// is shared with other servers and must be kept, and the class key below it is replaced whole.
// Variables appear quoted, unquoted and in the middle of a name, and the two numbers cover
// hexadecimal and decimal notation.
constexpr char16_t kClassScript[] = uR"(HKCR
{
    RegTest%SHORT_NAME%.Server.1 = s 'RegTest%SHORT_NAME% Class'
    {
        CLSID = s '%CLSID%'
    }
    RegTest%SHORT_NAME%.Server = s 'RegTest%SHORT_NAME% Class'
    {
        CLSID = s '%CLSID%'
        CurVer = s 'RegTest%SHORT_NAME%.Server.1'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'RegTest%SHORT_NAME% Class'
        {
            ProgID = s 'RegTest%SHORT_NAME%.Server.1'
            VersionIndependentProgID = s 'RegTest%SHORT_NAME%.Server'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
                val Revision = d '0x10'
                val Order = d '42'
            }
            'TypeLib' = s '%TLB_ID%'
            'Implemented Categories'
            {
                '%CATEGORY%'
            }
        }
    }
})";

constexpr char16_t kClass[] = u"{7C0F51A2-0B9E-4C57-8E3D-2A6B14F09C31}";
constexpr char16_t kAppId[] = u"{7C0F51A3-0B9E-4C57-8E3D-2A6B14F09C31}";

void AddVariables(CRegObject& registrar) {
    registrar.AddReplacement(u"APPID", kAppId);
    registrar.AddReplacement(u"SERVER_NAME", u"regtest");
    registrar.AddReplacement(u"SHORT_NAME", u"QX1");
    registrar.AddReplacement(u"CLSID", kClass);
    // Holds blanks and backslashes. Both are fine in a value, while a backslash in a key name
    // would make the script malformed.
    registrar.AddReplacement(u"MODULE", u"C:\\Program Files\\Reg Test\\regtest.dll");
    registrar.AddReplacement(u"TLB_ID", u"{7C0F51A4-0B9E-4C57-8E3D-2A6B14F09C31}");
    registrar.AddReplacement(u"CATEGORY", u"{7C0F51A5-0B9E-4C57-8E3D-2A6B14F09C31}");
}

// Reads the default value when name is null. Failure gives a marker text instead of an empty
// string, so a missing value cannot pass for an empty one.
std::u16string ReadText(HKEY root, const std::u16string& key, const char16_t* name = nullptr) {
    std::u16string text;
    return platform::ReadRegistryString(root, key.c_str(), name, text) == ERROR_SUCCESS ? text : u"(missing)";
}

DWORD ReadDword(HKEY root, const std::u16string& key, const char16_t* name) {
    HKEY opened = nullptr;
    // The marker for a missing key or value or a wrong type; no test script writes this number.
    DWORD value = 0xDEAD;
    DWORD size = sizeof(value);
    DWORD type = 0;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD) {
            // The query may already have filled value with data of another type, so the marker is
            // put back.
            value = 0xDEAD;
        }
        RegCloseKey(opened);
    }
    return value;
}

// A registry as an installed system has it: the classes roots, with other servers' keys in them.
class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::SeedString(HKEY_LOCAL_MACHINE,
                                    u"Software\\Classes\\CLSID\\{00000000-1111-2222-3333-444444444444}", u"",
                                    u"Other Class");
        testing_support::SeedKey(HKEY_LOCAL_MACHINE,
                                 u"Software\\Classes\\AppID\\{00000000-1111-2222-3333-555555555555}");
        // The scripts mark CLSID and AppID with NoRemove, so unregistering leaves them in place.
        // If they did not exist beforehand, a per-user registration would create them and the
        // registry could not return to its earlier state.
        testing_support::SeedKey(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID");
        testing_support::SeedKey(HKEY_CURRENT_USER, u"Software\\Classes\\AppID");
        AddVariables(m_registrar);
    }

    // Stops at the first failure, so the class script is not run when the AppID script was
    // refused.
    HRESULT RegisterBoth() {
        const HRESULT hr = m_registrar.StringRegister(kAppIdScript);
        return FAILED(hr) ? hr : m_registrar.StringRegister(kClassScript);
    }
    // Undoes the scripts in the reverse order and runs both even if the first fails, then reports
    // the first failure.
    HRESULT UnregisterBoth() {
        const HRESULT hr = m_registrar.StringUnregister(kClassScript);
        const HRESULT appId = m_registrar.StringUnregister(kAppIdScript);
        return FAILED(hr) ? hr : appId;
    }

    CRegObject m_registrar;
};

TEST_F(RegistrarTest, MachineWideRegistrationIsUndoneExactly) {
    const std::string before = DumpRegistry();
    ASSERT_EQ(RegisterBoth(), S_OK);

    const std::u16string classKey = std::u16string(u"Software\\Classes\\CLSID\\") + kClass;
    // HKCR writes are expected under Software\Classes of the local machine here, so the test reads
    // that place directly; reading through HKCR would not tell which hive holds the key.
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, classKey), u"RegTestQX1 Class");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, classKey + u"\\ProgID"), u"RegTestQX1.Server.1");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, classKey + u"\\InprocServer32"),
              u"C:\\Program Files\\Reg Test\\regtest.dll");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, classKey + u"\\InprocServer32", u"ThreadingModel"), u"Both");
    // The script gives '0x10' for Revision, which is 16, and '42' for Order, which is read as
    // decimal.
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, classKey + u"\\InprocServer32", u"Revision"), 16u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, classKey + u"\\InprocServer32", u"Order"), 42u);
    EXPECT_TRUE(testing_support::HasKey(HKEY_LOCAL_MACHINE, classKey + u"\\Programmable"));
    EXPECT_TRUE(testing_support::HasKey(
        HKEY_LOCAL_MACHINE, classKey + u"\\Implemented Categories\\{7C0F51A5-0B9E-4C57-8E3D-2A6B14F09C31}"));
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"RegTestQX1.Server\\CurVer"), u"RegTestQX1.Server.1");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, std::u16string(u"AppID\\") + kAppId), u"regtest");
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, u"AppID\\regtest.DLL", u"AppID"), kAppId);
    EXPECT_FALSE(
        testing_support::HasKey(HKEY_CURRENT_USER, std::u16string(u"Software\\Classes\\CLSID\\") + kClass));

    ASSERT_EQ(UnregisterBoth(), S_OK);
    EXPECT_EQ(DumpRegistry(), before);
    // Unregistering what is not registered finds nothing to do.
    EXPECT_EQ(UnregisterBoth(), S_OK);
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(RegistrarTest, PerUserRegistrationGoesToTheUsersClassesAndIsUndoneExactly) {
    const std::string before = DumpRegistry();
    // Has to be set before registering and stay set for unregistering, since it decides which hive
    // the HKCR root stands for in both directions.
    m_registrar.SetPerUserRegistration(true);
    ASSERT_EQ(RegisterBoth(), S_OK);

    const std::u16string classKey = std::u16string(u"Software\\Classes\\CLSID\\") + kClass;
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, classKey + u"\\VersionIndependentProgID"), u"RegTestQX1.Server");
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, u"Software\\Classes\\AppID\\regtest.DLL", u"AppID"), kAppId);
    EXPECT_FALSE(testing_support::HasKey(HKEY_LOCAL_MACHINE, classKey));
    // The merged view shows the user's class.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, std::u16string(u"CLSID\\") + kClass), u"RegTestQX1 Class");

    ASSERT_EQ(UnregisterBoth(), S_OK);
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(RegistrarTest, ForceRemoveReplacesAKeyAndOtherKeysKeepForeignSubkeys) {
    // Puts a leftover subkey below the class key, which the script marks ForceRemove, and a
    // foreign one below RegTestQX1.Server, which has no rule. The first must vanish on
    // registration and the second must survive even unregistration.
    testing_support::SeedString(HKEY_CLASSES_ROOT, std::u16string(u"CLSID\\") + kClass + u"\\Stale", u"",
                                u"old");
    testing_support::SeedKey(HKEY_CLASSES_ROOT, u"RegTestQX1.Server\\Foreign");
    ASSERT_EQ(RegisterBoth(), S_OK);
    EXPECT_FALSE(
        testing_support::HasKey(HKEY_CLASSES_ROOT, std::u16string(u"CLSID\\") + kClass + u"\\Stale"));

    ASSERT_EQ(UnregisterBoth(), S_OK);
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, std::u16string(u"CLSID\\") + kClass));
    // The script's own subkey is gone although its parent has to stay for the sake of Foreign.
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"RegTestQX1.Server\\CLSID"));
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"RegTestQX1.Server\\Foreign"));
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-1111-2222-3333-444444444444}"));
}

TEST(RegistrarVariablesTest, FirstDefinitionWinsWithoutRegardToCaseAndValuesStayWhole) {
    CRegObject registrar;
    EXPECT_EQ(registrar.AddReplacement(u"Module", u"C:\\first\\it's {odd} = s.dll"), S_OK);
    // A repeated name is accepted with S_OK but has no effect; the reads below still find the
    // first path.
    EXPECT_EQ(registrar.AddReplacement(u"MODULE", u"C:\\second.dll"), S_OK);
    EXPECT_EQ(registrar.AddReplacement(u"", u"x"), E_INVALIDARG);
    EXPECT_EQ(registrar.AddReplacement(nullptr, u"x"), E_INVALIDARG);
    // Both kinds of doubling meet here: '' becomes one quote when the script is split, and %%
    // becomes one percent sign when variables are filled in. The unquoted %MODULE% is a single
    // word, so its value arrives complete with its quote, blanks, braces and equals sign.
    constexpr char16_t kScript[] = uR"(HKCU
{
    'RegistrarVariables' = s 'it''s 100%% %module%'
    {
        val Path = s %MODULE%
    }
})";
    ASSERT_EQ(registrar.StringRegister(kScript), S_OK);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, u"RegistrarVariables"), u"it's 100% C:\\first\\it's {odd} = s.dll");
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, u"RegistrarVariables", u"Path"), u"C:\\first\\it's {odd} = s.dll");
    ASSERT_EQ(registrar.StringUnregister(kScript), S_OK);
    EXPECT_FALSE(testing_support::HasKey(HKEY_CURRENT_USER, u"RegistrarVariables"));

    EXPECT_EQ(registrar.ClearReplacements(), S_OK);
    // The same script now names an undefined variable and is refused while being read, before any
    // key is created.
    EXPECT_EQ(registrar.StringRegister(kScript), DISP_E_EXCEPTION);
    EXPECT_FALSE(testing_support::HasKey(HKEY_CURRENT_USER, u"RegistrarVariables"));
}

TEST(RegistrarMalformedTest, MalformedScriptsFailWithoutWriting) {
    // Each script has one kind of error. In the first, the quotes pair up as 'Unterminated = s ',
    // then the word x, then a text that never closes. The number 4294967296 is one more than a
    // DWORD can hold, and '100% sure' has a percent sign that starts no complete variable. In the
    // last, the block with Good is correct, yet it must not be written because a later block
    // fails.
    const char16_t* const scripts[] = {
        u"HKCU { 'Unterminated = s 'x' }",
        u"HKCU { Open { }",
        u"HKCU { Key = s 'x' ",
        u"HKXX { Key }",
        u"{ Key }",
        u"HKCU Key",
        u"HKCU { Delete Key }",
        u"HKCU { Key = b '0102' }",
        u"HKCU { Key = s }",
        u"HKCU { Key = }",
        u"HKCU { val Name 'x' }",
        u"HKCU { val = s 'x' }",
        u"HKCU { Key = d '4294967296' }",
        u"HKCU { Key = d '12ab' }",
        u"HKCU { 'A\\B' }",
        u"HKCU { '' }",
        u"HKCU { Key = s '%UNDEFINED%' }",
        u"HKCU { Key = s '100% sure' }",
        u"HKCU { Key } }",
        u"HKCU { Good } HKCU { Bad = }",
    };
    CRegObject registrar;
    const std::string before = DumpRegistry();
    for (const char16_t* script : scripts) {
        EXPECT_EQ(registrar.StringRegister(script), DISP_E_EXCEPTION) << platform::Utf16ToUtf8(script);
        // Unregistering reads the script by the same rules, so a malformed one must not delete
        // anything either.
        EXPECT_EQ(registrar.StringUnregister(script), DISP_E_EXCEPTION) << platform::Utf16ToUtf8(script);
    }
    EXPECT_EQ(DumpRegistry(), before);

    // Builds 41 nested blocks, the root's and 40 keys, against a limit of 32. The braces balance,
    // so the depth is the reason for the refusal.
    std::u16string deep = u"HKCU {";
    for (int i = 0; i < 40; ++i) {
        deep += u" K {";
    }
    for (int i = 0; i < 40; ++i) {
        deep += u" }";
    }
    deep += u" }";
    EXPECT_EQ(registrar.StringRegister(deep.c_str()), DISP_E_EXCEPTION);
    EXPECT_EQ(registrar.StringRegister(nullptr), E_INVALIDARG);
    // An empty script has no root blocks, so it succeeds with nothing to do, unlike a null one.
    EXPECT_EQ(registrar.StringRegister(u""), S_OK);
    EXPECT_EQ(DumpRegistry(), before);
}

TEST(RegistrarMalformedTest, ArbitraryTokenSoupNeverCrashesAndUndoesWhatItWrote) {
    // Whole phrases mostly, so that a fair share of the soup parses, and a few broken pieces.
    const char16_t* const pieces[] = {
        u"Key",         u"'x'",    u"= s 'v'", u"= d '7'", u"{", u"}", u"{ Sub }", u"val V = s 'q'",
        u"ForceRemove", u"'y''z'", u"%V%",     u"{G}",     u"'", u"%", u"="};
    CRegObject registrar;
    registrar.AddReplacement(u"V", u"v");
    // Soup has to exist before the dump is taken: the scripts mark it NoRemove, so a Soup created
    // by the first registration would stay behind and break the comparison.
    testing_support::SeedKey(HKEY_CURRENT_USER, u"Soup");
    const std::string before = DumpRegistry();
    // The fixed seed repeats the same scripts on every run with a given standard library, so a
    // failing round can be reproduced from the printed script.
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    int registeredScripts = 0;
    for (int round = 0; round < 400; ++round) {
        std::u16string script = u"HKCU { NoRemove Soup { ";
        for (int i = 0; i < 6; ++i) {
            // A piece may be a lone closing brace, which ends the Soup block early; if a later
            // piece opens another, the script can still parse, with keys written directly under
            // HKCU.
            script += pieces[pick(random)];
            script += u" ";
        }
        script += u" } }";
        const HRESULT registered = registrar.StringRegister(script.c_str());
        // Refusal is a valid outcome, but no other error code is. The assertion ends the test at
        // once, because later rounds would compare against a registry that may already have
        // changed.
        ASSERT_TRUE(registered == S_OK || registered == DISP_E_EXCEPTION) << platform::Utf16ToUtf8(script);
        if (registered == S_OK) {
            ++registeredScripts;
            ASSERT_EQ(registrar.StringUnregister(script.c_str()), S_OK) << platform::Utf16ToUtf8(script);
            // Without NoRemove every key of the soup is the script's own, so none may stay.
            ASSERT_EQ(DumpRegistry(), before) << platform::Utf16ToUtf8(script);
        }
    }
    // The soup exercises registration too, not only the parser's refusals.
    EXPECT_GT(registeredScripts, 10);
}

} // namespace
