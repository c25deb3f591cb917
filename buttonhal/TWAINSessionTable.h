// The process-wide table from instance ID to session, through which the data source's callbacks
// find their session. Only the scan wrapper changes it, on the caller's thread; callbacks may
// look sessions up from any thread, under the table's lock, so a session is never destroyed while
// a callback uses it.
#pragma once

#include <cstdint>
#include <functional>

class CTWAINSession;

namespace TWAINSessionTable {

// The lowest ID from 1 upward that the table does not hold (0x7FFFFFFF when all below are taken).
int32_t LowestFreeId();
void Insert(int32_t id, CTWAINSession* pSession);
// Removes the entry and answers its session (null when there was none); the caller deletes it.
CTWAINSession* Erase(int32_t id);
// The session under the ID, for the caller's thread.
CTWAINSession* Find(int32_t id);
// Runs the action with the session under the ID while the table is locked; false when none.
bool WithSession(int32_t id, const std::function<void(CTWAINSession&)>& action);

} // namespace TWAINSessionTable
