// Task memory and global memory blocks: fixed handles are addresses, movable ones are not.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel32/global_memory.h"
#include "platform/ole32/task_memory.h"
#include "platform/winapi/errors.h"

namespace {

// Exercises the global block functions and the task allocator through their public calls, checking
// addresses, contents, lock results and last-error values. The tests share no state: each makes
// its own blocks and frees them. The global tests contrast a fixed block, whose handle can be read
// directly, with a movable one, which must be locked to get an address.
TEST(GlobalMemoryTest, FixedBlockHandleIsItsAddress) {
    HGLOBAL block = GlobalAlloc(GPTR, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_EQ(GlobalSize(block), 16u);
    const auto* bytes = static_cast<const BYTE*>(block);
    // GPTR asks for zeroed memory, so the bytes must read 0 before anything is written.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(bytes[i], 0);
    }
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, MovableBlockIsReachedOnlyThroughItsLocks) {
    HGLOBAL block = GlobalAlloc(GHND, 8);
    ASSERT_NE(block, nullptr);
    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, block);
    EXPECT_EQ(first, second);
    std::memcpy(first, "12345678", 8);
    EXPECT_EQ(GlobalSize(block), 8u);

    // Two locks are held, so the first unlock leaves one and returns TRUE. The second reaches zero
    // and returns FALSE with NO_ERROR; only the last error tells it from the third, which has no
    // lock to release.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_NE(GetLastError(), NO_ERROR);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "12345678", 8), 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, UnknownHandlesAndFlagsAreRefused) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
    ASSERT_EQ(GlobalFree(block), nullptr);
    // A freed handle names nothing any more.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
    int local = 0;
    EXPECT_EQ(GlobalSize(&local), 0u);
    EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TaskMemoryTest, AllocatesReallocatesAndFrees) {
    auto* block = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    // Growing may move the block, so the result replaces the old pointer; only the first four
    // bytes have known contents.
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
    // A zero-byte request still yields a pointer that has to be freed.
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    CoTaskMemFree(empty);
}

} // namespace
