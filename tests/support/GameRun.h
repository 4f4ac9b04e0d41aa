// Running the game from a test and reading what it left behind: the exit code and output of a shell
// command, and one number from a SQLite file the game or its backend wrote.
#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

struct Ran {
    int Exit = -1;  // -1 when the command did not exit normally
    std::string Log;
};

// Runs `command` through the shell with its standard output and error sent to `log`.
Ran RunLogged(const std::string& command, const std::filesystem::path& log);

// The first column of the first row `sql` answers in the database `db`, opened read-only; -1 when
// the database cannot be opened or the query answers no row.
int QueryInt(const std::filesystem::path& db, const char* sql);

}  // namespace TestSupport
