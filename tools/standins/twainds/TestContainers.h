// Capability containers of the test data source: the answers it builds for MSG_GET,
// MSG_GETCURRENT and MSG_GETDEFAULT, and the MSG_SET containers it reads, with the conversion
// between the capability's inches or dots per inch and the current units.
#pragma once

#include <string>
#include <vector>

#include "interfaces/Twain.h"
#include "tools/standins/twainds/TestCapabilities.h"
#include "tools/standins/twainds/TestMemory.h"

namespace test_twainds {

// What a MSG_SET container asks for.
struct TestSetRequest {
    std::vector<double> values; // in inches or dots per inch for length and resolution caps
    std::string text;           // a text item
    std::string detail;         // the container as the transcript shows it
};

// A new container in `capability.hContainer` and its kind in `ConType`. Returns the condition
// code: 0, or TWCC_LOWMEMORY when no block could be had.
TW_UINT16 BuildContainer(const TestMemory& memory, const TestCapability& capability, TW_UINT16 msg,
                         double unitsPerInch, TW_CAPABILITY& answer);

// Reads the container of a MSG_SET. Returns the condition code: 0, or TWCC_BADVALUE for a missing
// container, a container or item type that the capability does not take, or too many items.
TW_UINT16 ReadSetContainer(const TestMemory& memory, const TW_CAPABILITY& request,
                           const TestCapability& capability, double unitsPerInch, TestSetRequest& out);

} // namespace test_twainds
