// Stored key/value settings of the player's device: strings, integers and floats under text keys,
// kept as one JSON object in DataDirectory()/settings.json. Every Set and DeleteKey rewrites the
// file at once, atomically, so nothing is lost when the game is killed.
//
// The file is read on first use and again whenever the data directory changes. A file that
// cannot be used whole (not JSON, not an object, a value of another kind) is logged with the file
// and the key, the usable keys are kept, the original is copied aside (Storage::BackupFile) and
// the file is rewritten with what was kept. Getting a key that is missing or holds another kind
// gives the default. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

class Settings {
public:
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    // JSON has no NaN or infinity: such a value is logged and not stored.
    static void SetFloat(std::string_view key, float value);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    // Writes the file now; false (and a log line) when it could not be written.
    static bool Save();
    // Forgets what was read so the next use reads the file again.
    static void Reload();
    // For tools that must neither depend on nor change the device (corvane-sim): from now on every
    // key has its default until set, nothing is read or written, and no data directory is made.
    static void KeepInMemory();
    static std::filesystem::path FilePath();
};

}  // namespace Engine
