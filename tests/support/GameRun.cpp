/*
 * Runs shell commands and reads back what they left on disk: the captured output, or one integer
 * from a SQLite database.
 */
#include "support/GameRun.h"

#include "support/HeadlessWorld.h"

#include <sqlite3.h>

#include <cstdlib>
#include <sys/wait.h>

namespace TestSupport {

Ran RunLogged(const std::string& command, const std::filesystem::path& log) {
    const std::string cmd = command + " > " + ShellQuote(log.string()) + " 2>&1";
    const int rc = std::system(cmd.c_str());
    Ran r;
    // system() returns a wait status, so the exit code has to be unpacked from it.
    r.Exit = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.Log = ReadAll(log);
    return r;
}

int QueryInt(const std::filesystem::path& db, const char* sql) {
    sqlite3* h = nullptr;
    int out = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int(st, 0);
        // The statement must go before the connection, since sqlite3_close refuses while one is
        // still open.
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

}  // namespace TestSupport
