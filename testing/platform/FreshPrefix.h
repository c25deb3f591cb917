// A prefix of its own for one test, for state that would otherwise carry over from one test to
// the next in the same process (the device database above all).
#pragma once

#include <string>

#include "platform/core/prefix.h"
#include "testing/platform/TestPrefix.h"

namespace platform_tests {

class FreshPrefix {
public:
    FreshPrefix() : m_prefix(testing_support::MakeFreshPrefix(&m_previous)) {}
    ~FreshPrefix() {
        platform::SetPrefixFolder(m_previous);
        testing_support::RemovePrefix(m_prefix);
    }
    FreshPrefix(const FreshPrefix&) = delete;
    FreshPrefix& operator=(const FreshPrefix&) = delete;

private:
    std::string m_previous;
    std::string m_prefix;
};

} // namespace platform_tests
