// The authoring sheet, exported as CSV, to level assets: the format is docs/LEVEL_CSV.md. Every
// mistake is reported with its file, row (the file's line number, from 1) and column, and a level
// with any mistake is left out of the result, so a half-right level is never written.
#pragma once

#include "board/LevelConfig.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CsvSource {
    std::string Name;  // as shown in messages, usually the path
    std::string Text;
};

struct CsvImportOptions {
    std::optional<std::string> SheetId;   // overrides the file's "# spreadsheet:" comment
    std::optional<std::string> SheetGid;  // overrides "# gid:"
};

struct CsvImport {
    // The levels without errors, by level number, ready to be written.
    std::map<int, std::shared_ptr<LevelConfig>> Levels;
    // "levels.csv:14: column Color (E): 'Purpel' is not a colour ..."
    std::vector<std::string> Errors;
    // Level numbers that had errors and were left out.
    std::vector<int> Refused;
};

CsvImport ImportLevelCsv(const std::vector<CsvSource>& sources, const CsvImportOptions& options = {});

// One CSV line split into cells (RFC 4180 quoting; a quoted cell may span lines). Exposed for tests.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, std::vector<int>* lineNumbers = nullptr);
