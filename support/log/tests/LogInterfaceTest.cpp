// The log object interface: stable feature registration, level words that outlive the object, concurrent
// registration, byte and time-stamp formats, and the holder.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "platform/text/unicode.h"
#include "support/log/LogInterface.h"
#include "testing/support/FakeLogObject.h"

namespace {

using testing_support::FakeLogObject;

// Checks the log interface through a fake log object: registering features by name, the static
// formatting helpers, and the holder's ownership. Registration hands back a pointer to a level
// word kept per exact name, and the tests compare those pointers rather than the levels alone. The
// words are shared across log objects, so a level stored in one test is still there for a later
// one.
TEST(LogInterface, FeatureRegistrationIsStableAndCaseSensitive) {
    FakeLogObject log;
    LogLevelWord* first = log.RegisterFeature(u"USB Device");
    LogLevelWord* again = log.RegisterFeature(u"USB Device");
    LogLevelWord* otherCase = log.RegisterFeature(u"usb device");
    EXPECT_EQ(first, again);
    EXPECT_NE(first, otherCase);
    EXPECT_EQ(first->load(), 0u);

    const auto names = log.GetFeatureNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), u"USB Device"), 1);
    // The iterators come from the same list, so this compares positions: the name registered first
    // is listed first.
    EXPECT_LT(std::find(names.begin(), names.end(), u"USB Device"),
              std::find(names.begin(), names.end(), u"usb device"));
}

TEST(LogInterface, LevelWordsOutliveTheLogObject) {
    LogLevelWord* word = nullptr;
    {
        FakeLogObject log;
        // The word is used after its log object is gone, and a later object must find the same
        // word by name, with level 5 still in it.
        word = log.RegisterFeature(u"Outliving");
        word->store(5);
    }
    EXPECT_EQ(word->load(), 5u);
    FakeLogObject later;
    EXPECT_EQ(later.LookupFeature(u"Outliving"), word);
}

TEST(LogInterface, ConcurrentRegistrationGivesOneWordPerName) {
    FakeLogObject log;
    std::vector<std::thread> threads;
    std::vector<LogLevelWord*> words(8);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing it; each thread writes
        // its own element, so the vector needs no lock.
        threads.emplace_back([&, i] { words[i] = log.RegisterFeature(u"Shared"); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (auto* w : words) {
        EXPECT_EQ(w, words[0]);
    }
}

TEST(LogInterface, FormatBytes) {
    const BYTE bytes[12] = {0x01, 0xA0, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0x10, 0x11};
    struct Case {
        LONG count;
        std::u16string expected;
    } cases[] = {
        {0, u""},
        {-3, u""},
        {2, u"0x01,0xA0"},
        {10, u"0x01,0xA0,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0xFF"},
        {11, u"0x01,0xA0,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0xFF (...)"},
        {12, u"0x01,0xA0,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0xFF (...)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLogInterface::FormatBytes(bytes, c.count), c.expected) << c.count;
    }
}

TEST(LogInterface, TimeStampHasTheFixedForm) {
    const std::string stamp = platform::Utf16ToUtf8(CLogInterface::GetTimeStamp());
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})"))) << stamp;
}

TEST(LogInterface, TimeStampMillisecondsAreThreeDigits) {
    // The third field is the day of the week, so 6 is Saturday and the 4 after it is the day of
    // the month.
    const SYSTEMTIME time{2009, 7, 6, 4, 13, 5, 9, 7};
    EXPECT_EQ(FormatLogTimeStamp(time), u"2009-07-04 13:05:09:007");
}

TEST(LogInterface, FormatProducesWideText) {
    EXPECT_EQ(CLogInterface::Format(u"%s failed because %d", u"Open", 5), u"Open failed because 5");
}

TEST(LogInterface, HolderDeletesWhatItStillHoldsAtTheEnd) {
    // Static because a member function of a local class cannot use the enclosing function's
    // automatic variables.
    static bool destroyed = false;
    struct Probe : FakeLogObject {
        ~Probe() override { destroyed = true; }
    };
    {
        CLogInterfacePtr holder;
        holder.Set(new Probe);
    }
    EXPECT_TRUE(destroyed);

    CLogInterfacePtr holder;
    CLogObjectRef ref(&holder);
    EXPECT_EQ(ref.GetLog(), nullptr);
    FakeLogObject log;
    holder.Set(&log);
    EXPECT_EQ(ref.GetLog(), &log);
    // The log is on the stack and goes before the holder, so it must be taken out first or the
    // holder would delete it.
    holder.Set(nullptr);
    ref.Reset();
    EXPECT_EQ(ref.GetHolder(), nullptr);
}

} // namespace
