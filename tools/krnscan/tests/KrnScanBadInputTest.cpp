// The program under a user's mistakes in what it reads: a settings file that is missing, empty,
// no regular file, binary, too large, of the wrong root or encoding, nested too deep; a value out
// of range; a temporary folder that is not there. Each is one line on standard error and a
// documented exit code, through the HAL and with --direct, before anything is started, locked or
// written. The files the driver itself writes, up to the limits, are taken.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/SupportedSettingsResources.h"
#include "platform/core/host_environment.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/stack/ProgramRun.h"
#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/SettingsFile.h"

namespace krnscan {
namespace {

// Real time a run may take: a refusal comes at once, a small job within seconds. Before these
// inputs were checked first, a FIFO blocked the program for good and a short sheet for 101 s.
constexpr auto kRunLimit = std::chrono::seconds(60);

// A settings document that holds one setting and nothing else.
constexpr char kSmallDocument[] =
    "<Scanner><WIA><Enum><Value IsCurrent=\"true\">FALSE</Value></Enum></WIA></Scanner>";

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The document padded with a comment in front to exactly the size.
std::string PaddedTo(std::size_t size, const std::string& document) {
    const std::size_t frame = std::string("<!---->").size();
    return "<!--" + std::string(size - document.size() - frame, 'x') + "-->" + document;
}

// Elements nested that deep, with a setting at the top.
std::string NestedDocument(std::size_t depth) {
    std::string text = "<Scanner><WIA><Enum><Value IsCurrent=\"true\">FALSE</Value></Enum></WIA>";
    for (std::size_t level = 1; level < depth; ++level) {
        text += "<Group>";
    }
    for (std::size_t level = 1; level < depth; ++level) {
        text += "</Group>";
    }
    return text + "</Scanner>";
}

// The driver's supported-settings document 110 as the build writes it, which the test program
// carries as the driver does: UTF-16 with a byte-order mark.
std::string DriverDocumentBytes() {
    const HRSRC found =
        FindResourceW(nullptr, MAKEINTRESOURCEW(krn_interfaces::kStandardSettingsResource), u"XML");
    const void* data = found != nullptr ? LockResource(LoadResource(nullptr, found)) : nullptr;
    return data != nullptr ? std::string(static_cast<const char*>(data), SizeofResource(nullptr, found))
                           : std::string();
}

class KrnScanBadInputTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-input"};
    void SetUp() override {
        folder = m_scratch.Path();
        previous = platform::HostVariable("TMPDIR");
    }
    void TearDown() override { platform::SetHostVariable("TMPDIR", previous ? previous->c_str() : nullptr); }

    // A simulated scan of one sheet at the instant pace, its prefix made under temporary.
    test_programs::ProgramRun Scan(std::vector<std::string> arguments, const std::filesystem::path& place,
                                   const std::filesystem::path& temporary) {
        arguments.insert(arguments.end(), {"--simulate", "--sim-fast", "--sheets", "1", "--output",
                                           (place / "scans").string()});
        platform::SetHostVariable("TMPDIR", temporary.c_str());
        test_programs::ProgramRun run =
            test_programs::RunProgram(KRN_KRNSCAN, std::move(arguments), place, kRunLimit);
        platform::SetHostVariable("TMPDIR", previous ? previous->c_str() : nullptr);
        return run;
    }

    std::filesystem::path folder;
    std::optional<std::string> previous;
};

// What a case's run must give.
struct Refusal {
    std::vector<std::string> arguments;
    int exitCode;
    std::string line;
    // The run's temporary folder, when not one that is there.
    std::optional<std::filesystem::path> temporary;
};

// Lays the case's input into its folder.
using RefusalCase = std::pair<const char*, std::function<Refusal(const std::filesystem::path& place)>>;

// The settings file of a case, laid by write, and the line that refuses it (after its name).
std::function<Refusal(const std::filesystem::path&)>
SettingsCase(const std::function<void(const std::filesystem::path&)>& write, const std::string& reason) {
    return [write, reason](const std::filesystem::path& place) {
        const std::filesystem::path file = place / "settings.xml";
        write(file);
        return Refusal{
            {"--settings", file.string()}, 1, "the settings file " + file.string() + " " + reason, {}};
    };
}

std::function<void(const std::filesystem::path&)> Bytes(const std::string& bytes) {
    return [bytes](const std::filesystem::path& file) { Write(file, bytes); };
}

TEST_F(KrnScanBadInputTest, EachBadInputIsOneLineAndAnExitCodeBeforeAnythingStarts) {
    const std::string tooShort = "the scanner takes sheets of 2130 to 100000 (1/1000 inch)";
    const RefusalCase cases[] = {
        {"missing",
         [](const std::filesystem::path& place) {
             const std::string file = (place / "none.xml").string();
             return Refusal{{"--settings", file},
                            1,
                            "cannot read the settings file " + file + ": No such file or directory",
                            {}};
         }},
        {"empty", SettingsCase(Bytes(""), "is empty")},
        {"directory",
         SettingsCase([](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
                      "is a directory, not a file")},
        {"FIFO", SettingsCase([](const std::filesystem::path& file) { ::mkfifo(file.c_str(), 0600); },
                              "is a FIFO, not a file")},
        {"device",
         [](const std::filesystem::path&) {
             return Refusal{
                 {"--settings", "/dev/null"}, 1, "the settings file /dev/null is a device, not a file", {}};
         }},
        {"binary", SettingsCase(Bytes(std::string("\x7F"
                                                  "ELF\x02\x01\x01\x00\xFF\x90",
                                                  10)),
                                "is neither UTF-8 nor UTF-16 text: byte 8 is no part of a UTF-8 character")},
        {"too large",
         SettingsCase(Bytes(PaddedTo(kMaxSettingsFileBytes + 1, kSmallDocument)),
                      "is too large: 1048577 bytes, more than the 1048576 bytes (1 MiB) it may hold")},
        {"no XML", SettingsCase(Bytes("scan everything\n"),
                                "cannot be read as XML: Start tag expected, '<' not found (line 1)")},
        {"a document type",
         SettingsCase(Bytes("<!DOCTYPE Scanner [<!ENTITY v \"FALSE\">]>\n"
                            "<Scanner><WIA><Enum><Value>&v;</Value></Enum></WIA></Scanner>"),
                      "cannot be read as XML: DTD is prohibited. (line 1)")},
        {"foreign root", SettingsCase(Bytes("<Foo><Bar/></Foo>"),
                                      "is no settings document: its root element is <Foo>, not <Scanner>")},
        {"another device's root",
         SettingsCase(Bytes("<Printer><Enum><Value>A4</Value></Enum></Printer>"),
                      "is no settings document: its root element is <Printer>, not <Scanner>")},
        {"no setting",
         SettingsCase(Bytes("<Scanner/>"), "holds no setting: its <Scanner> has no Enum, List, Range, "
                                           "Frame, tone table or matrix the driver could apply")},
        {"another encoding",
         SettingsCase(Bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Scanner><WIA><Enum><Value>\xC9"
                            "</Value></Enum></WIA></Scanner>"),
                      "declares the encoding \"ISO-8859-1\": a settings document is UTF-8 or UTF-16")},
        {"undeclared Latin-1",
         SettingsCase(Bytes("<Scanner><WIA><Enum><Value>\xC9</Value></Enum></WIA></Scanner>"),
                      "is neither UTF-8 nor UTF-16 text: byte 27 is no part of a UTF-8 character")},
        {"deep nesting", SettingsCase(Bytes(NestedDocument(kMaxSettingsDepth + 1)),
                                      "nests elements more than 64 deep: no settings document does")},
        {"a sheet shorter than the scanner takes",
         [&](const std::filesystem::path&) {
             return Refusal{{"--page-length", "1"}, 2, "bad value \"1\" for --page-length: " + tooShort, {}};
         }},
        {"a sheet longer than the scanner takes",
         [&](const std::filesystem::path&) {
             return Refusal{
                 {"--page-length", "100001"}, 2, "bad value \"100001\" for --page-length: " + tooShort, {}};
         }},
        {"a simulator command over two lines",
         [](const std::filesystem::path&) {
             return Refusal{{"--sim-command", "sheet 1\njam"},
                            2,
                            "bad value \"sheet 1\\njam\" for --sim-command: a command is one line, without "
                            "control characters",
                            {}};
         }},
        {"no temporary folder",
         [](const std::filesystem::path& place) {
             const std::filesystem::path gone = place / "gone";
             return Refusal{{},
                            1,
                            "no temporary folder for the prefix: TMPDIR names \"" + gone.string() +
                                "\": No such file or directory",
                            gone};
         }},
        {"a file for a temporary folder",
         [](const std::filesystem::path& place) {
             const std::filesystem::path file = place / "file";
             Write(file, "");
             return Refusal{{},
                            1,
                            "no temporary folder for the prefix: TMPDIR names \"" + file.string() +
                                "\": Not a directory",
                            file};
         }},
    };
    const std::pair<const char*, std::vector<std::string>> ways[] = {{"hal", {}}, {"direct", {"--direct"}}};
    int index = 0;
    for (const auto& [name, lay] : cases) {
        for (const auto& [way, wayOptions] : ways) {
            SCOPED_TRACE(std::string(name) + ", " + way);
            const std::filesystem::path place = folder / std::to_string(index++);
            std::filesystem::create_directories(place / "tmp");
            Refusal refusal = lay(place);
            refusal.arguments.insert(refusal.arguments.end(), wayOptions.begin(), wayOptions.end());
            const test_programs::ProgramRun run =
                Scan(refusal.arguments, place, refusal.temporary.value_or(place / "tmp"));
            EXPECT_EQ(run.exitCode, refusal.exitCode);
            EXPECT_EQ(run.err,
                      "krnscan: " + refusal.line + "\n" + (refusal.exitCode == 2 ? UsageText() : ""));
            EXPECT_EQ(run.out, "");
            // Every process and lock of a run lives in the prefix it makes in its temporary folder.
            EXPECT_TRUE(std::filesystem::is_empty(place / "tmp")) << "a prefix was made";
            EXPECT_FALSE(std::filesystem::exists(place / "scans")) << "the output folder was made";
            if (refusal.temporary) {
                EXPECT_FALSE(std::filesystem::is_directory(*refusal.temporary))
                    << "the temporary folder was made";
            }
        }
    }
}

TEST_F(KrnScanBadInputTest, TheDriversOwnDocumentsAndInputsAtTheLimitsAreTaken) {
    const std::string driverDocument = DriverDocumentBytes();
    ASSERT_EQ(driverDocument.rfind("\xFF\xFE", 0), 0u) << "the driver's document is not UTF-16 with a mark";
    const std::string driverDocumentUtf8 = platform::Utf16ToUtf8(std::u16string(
        reinterpret_cast<const char16_t*>(driverDocument.data() + 2), (driverDocument.size() - 2) / 2));
    const std::pair<const char*, std::function<std::vector<std::string>(const std::filesystem::path&)>>
        cases[] = {
            {"the driver's document as the build writes it",
             [&](const std::filesystem::path& place) {
                 Write(place / "settings.xml", driverDocument);
                 return std::vector<std::string>{"--settings", (place / "settings.xml").string()};
             }},
            {"the driver's document as UTF-8, as large as a settings file may be",
             [&](const std::filesystem::path& place) {
                 Write(place / "settings.xml", PaddedTo(kMaxSettingsFileBytes, driverDocumentUtf8));
                 return std::vector<std::string>{"--settings", (place / "settings.xml").string()};
             }},
            {"a document nested as deep as may be",
             [](const std::filesystem::path& place) {
                 Write(place / "settings.xml", NestedDocument(kMaxSettingsDepth));
                 return std::vector<std::string>{"--settings", (place / "settings.xml").string()};
             }},
            {"the shortest sheet the scanner takes",
             [](const std::filesystem::path&) {
                 return std::vector<std::string>{"--page-length", "2130"};
             }},
        };
    int index = 0;
    for (const auto& [name, lay] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path place = folder / std::to_string(index++);
        std::filesystem::create_directories(place / "tmp");
        const test_programs::ProgramRun run = Scan(lay(place), place, place / "tmp");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("krnscan: scanned 1 sheet"), std::string::npos) << run.out;
    }
}

} // namespace
} // namespace krnscan
