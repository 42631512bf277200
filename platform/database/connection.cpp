// An open SQLite connection and what it holds.
//
// The connection owns, and lets go in this order when it closes: SQLite's handle (every
// statement made on it is finalised by then: the record sets hold the connection), the read
// lock on the database file (so that nothing seen beside the file changed hands while SQLite had
// it), the descriptor of the folder through which SQLite reached the file, and the private
// folder of the copy it read, if any. A private folder that cannot be removed is kept for the
// user to be told (TakeLeftoverCopies).
#include "platform/database/connection.h"

#include <sqlite3.h>

#include <functional>

#include "platform/database/database.h"
#include "platform/database/private_folder.h"
#include "platform/database/reasons.h"
#include "platform/database/vfs.h"
#include "platform/text/text.h"

namespace platform {

namespace {

std::chrono::milliseconds lockWait{2000};
std::function<void(int)> lockRetryHook;

}  // namespace

SeamScope SetLockWait(std::chrono::milliseconds wait) { return SeamScope(lockWait, wait); }
SeamScope SetLockRetryHookForTesting(std::function<void(int)> hook) {
  return SeamScope(lockRetryHook, std::move(hook));
}

bool WaitAgainForLock(int retry, std::chrono::steady_clock::time_point& firstTry,
                      std::chrono::steady_clock::duration step) {
  if (retry == 0) firstTry = MonotonicNow();
  if (lockRetryHook) lockRetryHook(retry + 1);
  if (MonotonicNow() - firstTry >= lockWait) return false;
  MonotonicSleep(step);
  return true;
}

Connection::Connection(sqlite3* handle, Descriptor folder, String privateFolder)
    : handle_(handle), folder_(std::move(folder)), privateFolder_(std::move(privateFolder)) {
  if (!privateFolder_.empty()) vfs::AllowRemovalsIn(folder_.Get());
}

Connection::~Connection() {
  sqlite3_close_v2(handle_);  // its statements are all finalised: the close is done at once
  if (!privateFolder_.empty()) vfs::ForbidRemovalsIn(folder_.Get());
  hold_.Reset();
  folder_.Reset();
  if (!privateFolder_.empty()) RemovePrivateFolder(privateFolder_);
}

bool Connection::Changed() const { return !changeReason_.empty() && vfs::GuardSawWal(handle_); }

String Connection::Why(int code) const { return Changed() ? changeReason_ : ReasonOf(handle_, code); }

}  // namespace platform
