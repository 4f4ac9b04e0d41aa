// Arbitrary bytes as the device's settings file. Reading must never fault; whatever is kept must be
// written back as a file that reads again without complaint and holds the same values.
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Storage.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    // In memory where the system has it: every run writes and syncs the file twice.
    static const fs::path dir = [] {
        Engine::Log::SetStderrEnabled(false);
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path d = base / ("corvane-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(d);
        Engine::Storage::SetDataDirectory(d);
        // Kept where static destruction cannot reach it before the clean-up runs.
        static const std::string* const folder = new std::string(d.string());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*folder, ec);
        });
        return d;
    }();
    // Backups of damaged inputs go, so the folder stays small over millions of runs.
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    std::ofstream(dir / "settings.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Engine::Settings::Reload();
    const std::string text = Engine::Settings::GetString("text");
    const int number = Engine::Settings::GetInt("number", 7);
    const float amount = Engine::Settings::GetFloat("amount", 0.5f);
    Engine::Settings::SetInt("written", 1);
    // The rewritten file reads back to the same values.
    Engine::Settings::Reload();
    if (Engine::Settings::GetString("text") != text || Engine::Settings::GetInt("number", 7) != number ||
        Engine::Settings::GetFloat("amount", 0.5f) != amount || Engine::Settings::GetInt("written") != 1)
        std::abort();
    return 0;
}
