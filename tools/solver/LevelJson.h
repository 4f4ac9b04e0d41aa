// Writes a level in the file format LevelConfig::FromJson reads (member names are the field names,
// enumerations their numbers, dictionaries lists of {"Key", "Value"} in their order), with two-space
// indentation and whole numbers without a decimal point, as the shipped level files are written.
#pragma once

#include "board/LevelConfig.h"

#include <nlohmann/json.hpp>

#include <string>

nlohmann::ordered_json LevelToJson(const LevelConfig& level);
std::string LevelToText(const LevelConfig& level);
// Writes atomically (a temporary file beside it, then renamed); false with `error` set on failure.
bool WriteLevelFile(const LevelConfig& level, const std::string& path, std::string* error = nullptr);
