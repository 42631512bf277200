// An open SQLite connection and what it holds. See connection.cpp.
#pragma once

#include <chrono>

#include "platform/files/descriptor.h"
#include "platform/runtime/object.h"

struct sqlite3;

namespace platform {

// An open SQLite connection, shared by its database object and the record sets made on it: it
// closes when the last of them lets it go, after their statements are finalised.
class Connection : public Object {
 public:
  // Takes the connection, the descriptor of the database's folder through which SQLite reaches
  // the file, and the private folder that holds the copy it reads (empty when it reads the
  // database in place), which goes with it.
  Connection(sqlite3* handle, Descriptor folder, String privateFolder);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* Handle() const noexcept { return handle_; }
  // The descriptor that holds a read lock on the database file, released after SQLite lets the
  // file go.
  void KeepLock(Descriptor hold) noexcept { hold_ = std::move(hold); }
  // The database is read in place behind the guard against a -wal that appears; `reason` is
  // what a read refused by the guard says.
  void GuardAgainstChange(String reason) { changeReason_ = std::move(reason); }
  // True when SQLite read only a part of the schema (the rest in a syntax or with a meaning it
  // does not know, or past a damaged page), or only as much of the file as there is: what it
  // took in is then looked at more closely before it is believed.
  bool ReadInPart() const noexcept { return readInPart_; }
  void SetReadInPart() noexcept { readInPart_ = true; }
  // True once a read was refused because the database changed under the guard.
  bool Changed() const;
  // Why SQLite failed with `code`, in French: that the database changed, when it did.
  String Why(int code) const;

 private:
  sqlite3* handle_;
  Descriptor folder_;
  Descriptor hold_;
  String privateFolder_;
  String changeReason_;
  bool readInPart_ = false;
};

// One wait while another program holds the database or is opening it (retry 0 for the first):
// the lock-retry hook is told, and the wait goes on for `step` until the lock wait has passed
// since the first try. False once it has.
bool WaitAgainForLock(int retry, std::chrono::steady_clock::time_point& firstTry,
                      std::chrono::steady_clock::duration step);

}  // namespace platform
