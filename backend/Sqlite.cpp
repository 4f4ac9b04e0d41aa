/*
 * Wraps SQLite connections and prepared statements in owners that release their handles on
 * destruction and can be moved. A Database is opened on a file or in memory, and Prepare then
 * hands out Statements over its connection. A Statement is bound, stepped and read, then Reset
 * before it is used again. Errors in stepping collect in a flag that lasts until Reset, so binds
 * can be chained and the outcome checked once at the end.
 */
#include "backend/Sqlite.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Sql {

// A failed prepare leaves the handle null: later binds do nothing and the first Step reports
// failure, so a caller may skip checking here.
Statement::Statement(sqlite3* db, std::string_view sql, std::string* error) : _db(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &_stmt, nullptr) != SQLITE_OK) {
        if (error) *error = sqlite3_errmsg(db);
        _stmt = nullptr;
    }
}

Statement::Statement(Statement&& o) noexcept
    : _db(std::exchange(o._db, nullptr)), _stmt(std::exchange(o._stmt, nullptr)), _failed(o._failed) {}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        if (_stmt) sqlite3_finalize(_stmt);
        _db = std::exchange(o._db, nullptr);
        _stmt = std::exchange(o._stmt, nullptr);
        _failed = o._failed;
    }
    return *this;
}

Statement::~Statement() {
    if (_stmt) sqlite3_finalize(_stmt);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (_stmt) sqlite3_bind_int64(_stmt, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not live until Step.
    if (_stmt) sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (_stmt) sqlite3_bind_null(_stmt, index);
    return *this;
}

// False means either no more rows or an error; only _failed tells them apart. A query with two
// rows gives true, true, false.
bool Statement::Step() {
    if (!_stmt) {
        _failed = true;
        return false;
    }
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) _failed = true;
    return false;
}

// Steps to the end, discarding rows. An error left from an earlier Step still makes this false
// until Reset.
bool Statement::Run() {
    while (Step()) {
    }
    return !_failed;
}

void Statement::Reset() {
    if (!_stmt) return;
    sqlite3_reset(_stmt);
    // sqlite3_reset keeps bound values, so they are cleared separately; a parameter not bound
    // again is then NULL, not the previous run's value.
    sqlite3_clear_bindings(_stmt);
    _failed = false;
}

std::int64_t Statement::Int(int column) const { return _stmt ? sqlite3_column_int64(_stmt, column) : 0; }

std::string Statement::Text(int column) const {
    if (!_stmt) return {};
    const auto* p = sqlite3_column_text(_stmt, column);
    // Asked after the text, so the length matches the UTF-8 form just produced, and embedded zero
    // bytes survive.
    const int n = sqlite3_column_bytes(_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool Statement::IsNull(int column) const { return !_stmt || sqlite3_column_type(_stmt, column) == SQLITE_NULL; }

Database::Database(Database&& o) noexcept : _db(std::exchange(o._db, nullptr)) {}

Database& Database::operator=(Database&& o) noexcept {
    if (this != &o) {
        Close();
        _db = std::exchange(o._db, nullptr);
    }
    return *this;
}

Database::~Database() { Close(); }

bool Database::Open(const std::filesystem::path& file, std::string* error, bool fullSync) {
    Close();
    // Made (or kept) owner-only before SQLite opens it: its journal and WAL take the same mode.
    if (const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); fd >= 0) {
        struct stat st {};
        // Drops group and other bits only: 0644 & 0700 gives 0600.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
        ::close(fd);
    }
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message; read it before Close
        // releases it.
        if (error) *error = file.string() + ": " + (_db ? sqlite3_errmsg(_db) : "cannot open");
        Close();
        return false;
    }
    if (!Configure(error, fullSync)) {
        if (error) *error = file.string() + ": " + *error;
        Close();
        return false;
    }
    return true;
}

bool Database::OpenMemory(std::string* error) {
    Close();
    if (sqlite3_open(":memory:", &_db) != SQLITE_OK) {
        if (error) *error = "cannot open an in-memory database";
        Close();
        return false;
    }
    return true;
}

bool Database::Configure(std::string* error, bool fullSync) {
    sqlite3_busy_timeout(_db, 2000);
    // A file that is not a database fails here, on its first read.
    return Exec("PRAGMA journal_mode=WAL", error) &&
           Exec(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", error);
}

void Database::Close() {
    // The v2 close defers the release until the last statement is finalized, so Statements may
    // outlive their Database.
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

bool Database::Exec(std::string_view sql, std::string* error) {
    if (!_db) {
        if (error) *error = "database is not open";
        return false;
    }
    char* message = nullptr;
    // sqlite3_exec needs a terminated string, which a view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(_db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        if (error) *error = message ? message : "unknown error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

Statement Database::Prepare(std::string_view sql, std::string* error) {
    if (!_db) {
        if (error) *error = "database is not open";
        return {};
    }
    return Statement(_db, sql, error);
}

std::string Database::LastError() const { return _db ? sqlite3_errmsg(_db) : "database is not open"; }

bool Database::Full() const {
    if (!_db) return false;
    // The low byte is the primary code: SQLITE_IOERR_WRITE, 778, becomes 10, SQLITE_IOERR. Ask
    // right after the failure, before another call on the connection replaces the code.
    const int code = sqlite3_extended_errcode(_db) & 0xff;
    return code == SQLITE_FULL || (code == SQLITE_IOERR && (sqlite3_system_errno(_db) == ENOSPC || sqlite3_system_errno(_db) == EDQUOT));
}

std::int64_t Database::Changes() const { return _db ? sqlite3_changes64(_db) : 0; }

}  // namespace Sql
