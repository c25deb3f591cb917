// The capabilities that the test data source negotiates: each with its item type, its current,
// default and allowed values, and the container that MSG_GET answers with. Values are kept as
// numbers in inches and dots per inch; the container code converts them to the current units.
#pragma once

#include <string>
#include <vector>

#include "interfaces/Twain.h"
#include "tools/standins/twainds/TestDataSourceConfig.h"

namespace test_twainds {

enum class CapUnits { None, Length, Resolution };
enum class CapForm { Enumeration, Range, OneValue, Array };

struct TestCapability {
    TW_UINT16 cap = 0;
    TW_UINT16 itemType = TWTY_UINT16;
    CapForm form = CapForm::Enumeration;
    CapUnits units = CapUnits::None;
    bool readOnly = false;
    std::vector<double> current; // one value; an array capability may hold none or several
    std::vector<double> defaults;
    std::vector<double> allowed; // enumeration and array forms; also checked for a one-value form
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    std::vector<std::string> texts; // a text capability: the allowed texts; current[0] is an index
};

class TestCapabilities {
public:
    TestCapabilities();

    void Apply(const std::vector<TestCapSetting>& settings);
    TestCapability* Find(TW_UINT16 cap);
    void ResetAll();
    // The first current value (0 when there is none).
    double Current(TW_UINT16 cap) const;
    void SetCurrent(TW_UINT16 cap, double value);
    // Whether the value lies in the allowed values or range.
    static bool Allows(const TestCapability& capability, double value);
    // Units per inch for a length (and inches per unit for a resolution) in the current units.
    double UnitsPerInch() const;

private:
    std::vector<TestCapability> m_caps;
};

} // namespace test_twainds
