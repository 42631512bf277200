/*
 * Helpers the tests share for folders, files and SQLite databases. TempDir, Unprivileged and
 * TemporaryFolderAt are scope guards: each changes something in its constructor (a new folder, the
 * effective user, TMPDIR) and puts it back or removes it in its destructor. The database helpers
 * build files from SQL, leave a write-ahead log behind, dump a database's schema, rows and
 * integrity as comparable lines, list the pages of a table's tree and overwrite a page. The file
 * helpers sort what they list, so comparisons do not depend on directory order.
 */
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace fixtures {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "quorvane-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so after success the pattern holds the path of
  // the folder it created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write permission that a test took away, so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  // The iterator never yields the root itself.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

namespace {
constexpr uid_t kNobody = 65534;
}

Unprivileged::Unprivileged(const fs::path& tree) {
  // Only root can change owners and the effective user; otherwise nothing changes and the
  // destructor does nothing.
  if (::geteuid() != 0) return;
  std::error_code ignored;
  ::lchown(tree.c_str(), kNobody, kNobody);
  for (auto it = fs::recursive_directory_iterator(tree, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    ::lchown(it->path().c_str(), kNobody, kNobody);
  // The group is changed first, while the process is still root; once the user is dropped, setegid
  // would fail.
  if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
    ADD_FAILURE() << "cannot take the user nobody: " << std::strerror(errno);
    ::setegid(0);
    return;
  }
  dropped_ = true;
}

Unprivileged::~Unprivileged() {
  if (!dropped_) return;
  // Reversed order: root must be the user again before the group can change.
  if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();  // the rest of the tests would be wrong
}

TemporaryFolderAt::TemporaryFolderAt(const fs::path& folder) {
  const char* old = std::getenv("TMPDIR");
  // had_ tells an unset TMPDIR from an empty one, so the destructor can unset it rather than set
  // it empty.
  had_ = old != nullptr;
  old_ = old ? old : "";
  ::setenv("TMPDIR", folder.c_str(), 1);
}

TemporaryFolderAt::~TemporaryFolderAt() {
  if (had_)
    ::setenv("TMPDIR", old_.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

void MakeDatabase(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, and the database is closed before the
  // assertion can return.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

namespace {
// Columns are joined with "|", a NULL shows as "NULL"; a statement that fails to prepare gives one
// row starting with "error: ", which DatabaseContent looks for.
std::vector<std::string> Query(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    rows.push_back("error: " + std::string(sqlite3_errmsg(db)));
    return rows;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  return rows;
}
}  // namespace

// With automatic checkpoints off, committed changes stay in the -wal file instead of reaching the
// main file. The caller owns the returned handle and must close it.
sqlite3* OpenWalWriter(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  char* error = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, ("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;" + sql).c_str(), nullptr, nullptr,
                   &error) != SQLITE_OK)
    ADD_FAILURE() << "cannot write " << file << ": " << (error ? error : sqlite3_errmsg(db));
  sqlite3_free(error);
  return db;
}

// Both files are copied while the writer is still open, so the copy holds its data only in its
// WAL. For a.sqlite the origin is .origine-a.sqlite, removed once the writer is closed.
void MakeLeftOverWal(const fs::path& file, const std::string& sql) {
  const fs::path origin = file.parent_path() / (".origine-" + file.filename().string());
  sqlite3* writer = OpenWalWriter(origin, sql);
  fs::copy_file(origin, file);
  fs::copy_file(origin.string() + "-wal", file.string() + "-wal");
  sqlite3_close(writer);
  fs::remove(origin);
}

std::vector<std::string> DatabaseContent(const fs::path& file) {
  sqlite3* db = nullptr;
  std::vector<std::string> lines;
  // Without SQLITE_OPEN_CREATE, a missing file gives "cannot open" instead of a new empty
  // database.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"cannot open"};
  }
  lines = Query(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid");
  for (const std::string& table : Query(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid")) {
    std::string quoted = "\"";
    // Double quotes inside a name are doubled, so a"b becomes "a""b".
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    std::vector<std::string> rows = Query(db, "SELECT rowid, * FROM " + quoted);
    // A WITHOUT ROWID table rejects the rowid query, so its rows are read without it.
    if (!rows.empty() && rows[0].starts_with("error: ")) rows = Query(db, "SELECT * FROM " + quoted);  // no rowid
    for (const std::string& row : rows) lines.push_back(table + ": " + row);
  }
  const std::vector<std::string> integrity = Query(db, "PRAGMA integrity_check");
  lines.push_back("integrity: " + (integrity.empty() ? std::string("none") : integrity[0]));
  sqlite3_close(db);
  return lines;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // A final newline adds no empty line: "a\n\nb" gives "a", "", "b", and "a\n" gives "a".
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  // The same seed always gives the same bytes.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  // Only regular files that are not symlinks are kept, by path relative to the folder, sorted by
  // that path.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !entry.is_symlink())
      files.emplace_back(fs::relative(entry.path(), folder).string(), ReadFile(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<TreePage> TreePages(const fs::path& file, const std::string& name) {
  sqlite3* db = nullptr;
  std::vector<TreePage> pages;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // The dbstat table lists each page of the named tree; ordering by path puts the root first,
    // overflow pages are left out, and the third column is 1 for a leaf.
    sqlite3_prepare_v2(db,
                       "SELECT pageno, path, pagetype = 'leaf' FROM dbstat"
                       " WHERE name = ?1 AND pagetype <> 'overflow' ORDER BY path",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
      pages.push_back({static_cast<std::size_t>(sqlite3_column_int64(statement, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                       sqlite3_column_int(statement, 2) != 0});
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  // No pages at all means the name is wrong or dbstat is not available.
  EXPECT_FALSE(pages.empty()) << "no pages of " << name << " in " << file;
  return pages;
}

void DamagePage(const fs::path& file, std::size_t number, std::size_t pageSize) {
  std::string bytes = ReadFile(file);
  ASSERT_GE(number, 1u);
  ASSERT_GE(bytes.size(), number * pageSize);
  // Pages count from 1: page 2 of 4096 bytes covers bytes 4096 to 8191, all set to 0xff.
  bytes.replace((number - 1) * pageSize, pageSize, pageSize, '\xff');
  WriteFile(file, bytes);
}

}  // namespace fixtures
