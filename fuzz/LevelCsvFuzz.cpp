// Arbitrary bytes as an authoring sheet. The import must never fault, and every level it hands out
// passes the checks the game makes when it loads a level.
#include "engine/Log.h"
#include "tools/corvane-levels/LevelCsv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    static const bool quiet = (Engine::Log::SetStderrEnabled(false), true);
    (void)quiet;
    const CsvImport imported =
        ImportLevelCsv({CsvSource{"sheet.csv", std::string(reinterpret_cast<const char*>(data), size)}});
    for (const auto& [number, level] : imported.Levels)
        if (!level || !level->Validate().empty()) std::abort();
    return 0;
}
