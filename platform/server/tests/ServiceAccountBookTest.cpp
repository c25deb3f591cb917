// The server's book of service accounts keeps what it read of its file, and must still see every
// change of the file that it did not make itself: one replaced by another writer, one removed,
// and one that lost the rights that make it trusted.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/core/prefix.h"
#include "platform/server/service_account_book.h"
#include "testing/platform/FreshPrefix.h"

namespace {

using platform::server::ServiceAccountBook;

std::string BookFile() {
    return platform::PrefixFile("service-accounts");
}

TEST(ServiceAccountBookTest, SeesWhatAnotherWriterChanged) {
    platform_tests::FreshPrefix prefix;
    ServiceAccountBook book;
    ASSERT_TRUE(book.Note(u"FirstService", 1000));
    EXPECT_EQ(book.Find(u"firstservice"), 1000u);

    ServiceAccountBook other;
    ASSERT_TRUE(other.Note(u"SecondService", 1001));
    ASSERT_TRUE(other.Forget(u"FirstService"));
    EXPECT_EQ(book.Find(u"SecondService"), 1001u) << "the file was replaced by another book";
    EXPECT_FALSE(book.Find(u"FirstService"));

    // Written in place, as only the server's own account could.
    {
        std::ofstream file(BookFile(), std::ios::trunc);
        file << "1002\tthirdservice\n";
    }
    EXPECT_EQ(book.Find(u"ThirdService"), 1002u);
    EXPECT_FALSE(book.Find(u"SecondService"));

    ASSERT_EQ(0, std::remove(BookFile().c_str()));
    EXPECT_FALSE(book.Find(u"ThirdService")) << "a removed book notes nobody";
}

TEST(ServiceAccountBookTest, DistrustsAFileOthersMayWriteOnceItWasRead) {
    platform_tests::FreshPrefix prefix;
    ServiceAccountBook book;
    ASSERT_TRUE(book.Note(u"KeptService", ::geteuid()));
    ASSERT_TRUE(book.Find(u"KeptService"));

    ASSERT_EQ(0, ::chmod(BookFile().c_str(), 0622));
    EXPECT_FALSE(book.Find(u"KeptService"));
    ASSERT_EQ(0, ::chmod(BookFile().c_str(), 0600));
    EXPECT_EQ(book.Find(u"KeptService"), ::geteuid());
}

} // namespace
