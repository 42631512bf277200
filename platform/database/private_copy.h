// Private copies of databases in the temporary folder. See private_copy.cpp.
#pragma once

#include "platform/database/private_folder.h"
#include "platform/runtime/object.h"

namespace platform {

// A copy of a database in a private folder of the temporary folder.
struct PrivateCopy {
  String folder;                      // the private folder, empty when none was made
  String database;                    // the copy of the database file in it
  bool wal = false, journal = false;  // its -wal, its -journal was copied beside it
  bool stopped = false;               // a stop request ended the copy (failure is then set too)
  String failure;                     // why no copy could be made, in French; empty when it was
};

// Copies the database at `path`, from the descriptor `hold` open on it, and, when asked, those
// of its -wal and -journal that are there. On failure, or on a stop request, nothing is left
// behind.
PrivateCopy CopyPrivately(const String& path, int hold, bool withJournals);

}  // namespace platform
