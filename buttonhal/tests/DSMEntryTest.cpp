// The entry the data source calls back through: what it refuses, and how it finds its session.
#include <gtest/gtest.h>

#include <cstring>

#include "buttonhal/TWAINSession.h"
#include "buttonhal/TWAINSessionTable.h"

namespace {

// Drives the callback entry directly, without a data source, and checks the session states around
// it. The entry takes a signal either as the message itself or inside a callback record, and finds
// the session by the destination's id in a shared table. A session therefore needs its identity
// set and its table entry made before a signal can reach it. Calls made in the wrong state are
// refused with a status and leave the session usable.
TEST(DSMEntry, RefusesWhatIsNoReadySignalAndIgnoresUnknownSessions) {
    TW_IDENTITY origin{};
    TW_IDENTITY dest{};
    // No session is entered under this id, so the calls below show refusals that come from the
    // arguments alone.
    dest.Id = 0x7FFFFFF0;
    EXPECT_EQ(CTWAINSession::DSMEntry(nullptr, &dest, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_FAILURE);
    EXPECT_EQ(CTWAINSession::DSMEntry(&origin, nullptr, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_FAILURE);
    TW_CALLBACK callback{};
    callback.Message = MSG_XFERREADY;
    EXPECT_EQ(
        CTWAINSession::DSMEntry(&origin, &dest, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback),
        TWRC_FAILURE);
    EXPECT_EQ(CTWAINSession::DSMEntry(&origin, &dest, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK, nullptr),
              TWRC_FAILURE);
    EXPECT_EQ(CTWAINSession::DSMEntry(&origin, &dest, DG_CONTROL, DAT_IDENTITY, MSG_GET, nullptr),
              TWRC_FAILURE);
    // A well-formed signal whose id has no session is still answered with success, unlike the
    // malformed calls above.
    EXPECT_EQ(CTWAINSession::DSMEntry(&origin, &dest, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_SUCCESS);
}

TEST(DSMEntry, ReachesItsSessionThroughTheTable) {
    CTWAINSession session;
    TW_IDENTITY app{};
    ASSERT_EQ(session.SetApplicationIdentity(app, 0x7FFFFFF1), 0u);
    TWAINSessionTable::Insert(0x7FFFFFF1, &session);
    TW_IDENTITY origin{};
    TW_IDENTITY dest{};
    dest.Id = 0x7FFFFFF1;
    TW_CALLBACK callback{};
    // Here the message travels in the callback record; the transfer signal further down is passed
    // as the message argument instead.
    callback.Message = MSG_CLOSEDSREQ;
    EXPECT_EQ(
        CTWAINSession::DSMEntry(&origin, &dest, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK, &callback),
        TWRC_SUCCESS);
    EXPECT_EQ(session.LastDSMessage(), MSG_CLOSEDSREQ);
    EXPECT_EQ(session.State(), 3);
    EXPECT_EQ(CTWAINSession::DSMEntry(&origin, &dest, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_SUCCESS);
    EXPECT_EQ(session.LastDSMessage(), MSG_XFERREADY);
    // The ready signal takes the session from state 3 straight to 6, although no data source was
    // opened.
    EXPECT_EQ(session.State(), 6);
    // The table holds a plain pointer to a local session, so the entry must go before the session
    // does.
    EXPECT_EQ(TWAINSessionTable::Erase(0x7FFFFFF1), &session);
}

TEST(TWAINSessionStates, OperationsOutsideTheirStateAreRefused) {
    CTWAINSession session;
    EXPECT_EQ(session.ComposeResult(TWRC_FAILURE), 0xB0001u) << "not open: no status is asked";
    // A cancel passes through unchanged; the failure above is turned into the session's own code.
    EXPECT_EQ(session.ComposeResult(TWRC_CANCEL), TWRC_CANCEL);
    TW_IMAGEINFO info;
    // The fill pattern makes sure that a zero read afterwards was written by the call.
    std::memset(&info, 0xAB, sizeof(info));
    EXPECT_EQ(session.GetImageInfo(&info), 0xB0001u);
    EXPECT_EQ(info.ImageWidth, 0) << "zeroed also when refused";
    EXPECT_EQ(session.CloseDataSource(), 0xB0001u);
    // Unloading with nothing loaded succeeds, whereas closing with nothing open is refused.
    EXPECT_EQ(session.UnloadDataSource(), 0u);
    EXPECT_EQ(session.OpenDataSource(u""), 0xB0001u);
    TW_IDENTITY app{};
    ASSERT_EQ(session.SetApplicationIdentity(app, 5), 0u);
    // A second identity is refused while the first is set.
    EXPECT_EQ(session.SetApplicationIdentity(app, 6), 0xB0001u);
    EXPECT_EQ(session.OpenDataSource(u"C:\\nowhere\\missing.ds"), 0xB0001u);
    // The failed load leaves the session in state 3, from which the identity can still be cleared.
    EXPECT_EQ(session.State(), 3);
    EXPECT_EQ(session.ClearApplicationIdentity(), 0u);
    EXPECT_EQ(session.State(), 2);
}

} // namespace
