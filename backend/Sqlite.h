// A thin owner of SQLite connections and statements for the service backend and the game's
// durable queues. Errors come back as text, never as exceptions; every statement is prepared with
// bound parameters (no outside text is ever spliced into SQL).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Sql {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql, std::string* error);
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return _stmt != nullptr; }
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindNull(int index);
    // True while a row is available; false at the end or on error (see Failed()).
    bool Step();
    // Runs to the end; false on error.
    bool Run();
    void Reset();
    bool Failed() const { return _failed; }
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* _db = nullptr;
    sqlite3_stmt* _stmt = nullptr;
    bool _failed = false;
};

class Database {
public:
    Database() = default;
    Database(Database&& o) noexcept;
    Database& operator=(Database&& o) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens (creating, readable by its owner only) the file in write-ahead-log mode; false with `error` when it cannot be opened
    // or is not a database. Full synchronous commits reach the disk before they return; without
    // them a commit survives the process being killed but not the machine losing power.
    bool Open(const std::filesystem::path& file, std::string* error, bool fullSync = true);
    // An in-memory database (tools that keep nothing).
    bool OpenMemory(std::string* error);
    void Close();
    bool IsOpen() const { return _db != nullptr; }

    bool Exec(std::string_view sql, std::string* error = nullptr);
    Statement Prepare(std::string_view sql, std::string* error = nullptr);
    std::string LastError() const;
    // The last failure was the disk (or its quota) being full.
    bool Full() const;
    std::int64_t Changes() const;

private:
    bool Configure(std::string* error, bool fullSync);
    sqlite3* _db = nullptr;
};

// Begins a transaction; rolls back unless Commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db) : _db(db) { _open = _db.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (_open) _db.Exec("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Begun() const { return _open; }
    bool Commit() {
        if (!_open) return false;
        _open = false;
        return _db.Exec("COMMIT");
    }

private:
    Database& _db;
    bool _open = false;
};

}  // namespace Sql
