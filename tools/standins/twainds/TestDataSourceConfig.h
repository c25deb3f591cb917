// The job and the faults of the test data source, as its configuration file gives them
// (TestDataSourceControl.h describes the file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_twainds {

enum class ReadySignal { Message, Thread, None };

// One "Fail=" line. An empty optional matches anything.
struct TestFault {
    std::optional<std::uint32_t> dg;
    std::optional<std::uint16_t> dat;
    std::optional<std::uint16_t> msg;
    std::optional<std::uint16_t> cap;
    bool throws = false;
    std::uint16_t returnCode = 1;
    std::uint16_t conditionCode = 0;
    std::optional<std::uint32_t> only; // the N-th matching triplet alone
    std::uint32_t seen = 0;            // matching triplets so far
};

// One "Cap=" line: values as decimal numbers (a FIX32 value may have a fraction).
struct TestCapSetting {
    std::uint16_t cap = 0;
    double current = 0;
    std::vector<double> allowed;
    bool oneValue = false;
};

struct TestDataSourceConfig {
    std::uint32_t sheets = 1;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> lines;
    std::uint16_t bitDepth = 8;
    ReadySignal signal = ReadySignal::Message;
    bool signalByCallback = false;
    std::uint16_t readyMessage = 0x0101; // MSG_XFERREADY
    bool pendingUnknown = false;
    bool lengthUnknown = false;
    bool noDS2 = false;
    std::u16string transcriptPath; // Windows path; empty: no transcript
    std::vector<TestCapSetting> caps;
    std::vector<TestFault> faults;

    // Reads the file named by KRN_TESTDS_CONFIG; the defaults when the variable is not set or the
    // file cannot be read. Lines it does not understand are skipped.
    static TestDataSourceConfig Load();
    static TestDataSourceConfig Parse(std::string_view text);
};

} // namespace test_twainds
