// Opening a database for one consistent read. See open.cpp.
#pragma once

#include <utility>

#include "platform/database/connection.h"
#include "platform/files/descriptor.h"
#include "platform/runtime/object.h"

namespace platform {

// What a path holds, as its first bytes tell.
struct Probe {
  enum class Kind { NotADatabase, Database, Unreadable };
  Kind kind = Kind::NotADatabase;
  int error = 0;           // Unreadable: the OS error number
  bool walHeader = false;  // Database: its header asks for a -wal
};
// Looks at the first bytes of a regular, non-empty file, without blocking, so that a named pipe
// cannot hang the run. Given `keep`, a database's descriptor is handed back there.
Probe ProbeFile(const String& path, Descriptor* keep = nullptr);

// A connection opened, or why none was.
struct Opened {
  enum class Outcome {
    Open,
    Failed,
    TryAgain,  // another program is opening the database at this moment
    Stopped,   // a stop request ended its private copy
  };
  Outcome outcome = Outcome::Failed;
  Ref<Connection> connection;  // Open
  int code = 0;                // Failed: SQLite's result code, when SQLite failed
  String reason;               // Failed: why, in French
  bool inPlace = true;         // Open: false when a private copy is read

  static Opened Open(Ref<Connection> connection) {
    Opened opened;
    opened.outcome = Outcome::Open;
    opened.connection = std::move(connection);
    return opened;
  }
  static Opened Failure(int code, String reason) {
    Opened opened;
    opened.code = code;
    opened.reason = std::move(reason);
    return opened;
  }
  static Opened TryAgain() {
    Opened opened;
    opened.outcome = Outcome::TryAgain;
    return opened;
  }
  static Opened Stopped() {
    Opened opened;
    opened.outcome = Outcome::Stopped;
    return opened;
  }
};

// Opens the file at `path` (its real path, no link at its end) with the URI options and flags,
// reads its schema and begins the one read transaction in which all of it is read. The private
// folder, if any, goes with the connection, or is removed when none is made.
Opened OpenDatabase(const String& path, const char* options, int flags, String privateFolder);

// What Connect finds at a path.
struct Reading {
  enum class Outcome { NotADatabase, Open, Unreadable, Stopped };
  Outcome outcome = Outcome::NotADatabase;
  Ref<Connection> connection;  // Open
  String reason;               // Unreadable: why, in French

  static Reading Open(Ref<Connection> connection) {
    Reading reading;
    reading.outcome = Outcome::Open;
    reading.connection = std::move(connection);
    return reading;
  }
  static Reading Stopped() {
    Reading reading;
    reading.outcome = Outcome::Stopped;
    return reading;
  }
  static Reading Unreadable(String reason) {
    Reading reading;
    reading.outcome = Outcome::Unreadable;
    reading.reason = std::move(reason);
    return reading;
  }
};
// Opens the database at `path` (its real path) for one consistent read.
Reading OpenForReading(const String& path);

}  // namespace platform
