// Our file layer over SQLite's default one (its VFS). See vfs.cpp for its contract.
#pragma once

#include "platform/runtime/object.h"

struct sqlite3;

namespace platform::vfs {

// Registers the layer, once per process; true when it is there. Called at start-up, after the
// settings that SQLite takes only before it starts.
bool Register();
// The layer's name for sqlite3_open_v2, or nullptr when it could not be registered (SQLite's
// default then serves, without what the layer adds).
const char* Name();

// The URI parameter that asks for the guard against a -wal that appears (see vfs.cpp).
inline constexpr char kGuardParameter[] = "guard_against_wal";
// The URI parameter that says that the run holds the database with its own read lock on
// SQLite's shared bytes, which stands for SQLite's shared lock (see vfs.cpp).
inline constexpr char kHeldParameter[] = "held_for_reading";

// The path by which SQLite reaches `name` in the folder held open at descriptor `folder`: short,
// whatever the length of the real one.
String ShortPath(int folder, const String& name);

// Removals that SQLite asks for are carried out only in a folder registered here, held open at
// descriptor `folder`: a private folder of the run's own. Everywhere else they are refused.
void AllowRemovalsIn(int folder);
void ForbidRemovalsIn(int folder);

// True when a regular file stands at the path (through links): only such a file is a side file
// of SQLite's (-wal, -shm, -journal).
bool RegularFileAt(const String& path);

// True once the guard of the connection's database file has seen a -wal appear beside it.
bool GuardSawWal(sqlite3* handle);

}  // namespace platform::vfs
