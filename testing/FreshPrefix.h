// A prefix of its own for one test, for state that would otherwise carry over from one test to
// the next in the same process (the device database above all).
#pragma once

#include <cstdlib>
#include <string>

#include "testing/TestPrefix.h"

namespace platform_tests {

class FreshPrefix {
public:
    FreshPrefix() {
        const char* previous = std::getenv("KRN_PREFIX");
        m_previous = previous != nullptr ? previous : "";
        m_prefix = testing_support::MakeFreshPrefix();
    }
    ~FreshPrefix() {
        ::setenv("KRN_PREFIX", m_previous.c_str(), 1);
        testing_support::RemovePrefix(m_prefix);
    }
    FreshPrefix(const FreshPrefix&) = delete;
    FreshPrefix& operator=(const FreshPrefix&) = delete;

private:
    std::string m_prefix;
    std::string m_previous;
};

} // namespace platform_tests
