// Arbitrary bytes as the board's scene file. Registering the scene must never fault; a scene it
// accepts is built, with every template, in a world of its own.
#include "board/MainGameScene.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/World.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    // A resources folder of this process: the scene under test beside the shipped assets it names.
    static const fs::path root = [] {
        Engine::Log::SetStderrEnabled(false);
        const fs::path dir = fs::temp_directory_path() / ("corvane-fuzz-scene-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(CORVANE_RESOURCE_DIR, dir, fs::copy_options::recursive);
        // Kept where static destruction cannot reach it before the clean-up runs.
        static const std::string* const folder = new std::string(dir.string());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*folder, ec);
        });
        return dir;
    }();
    std::ofstream(root / "Scenes/MainGame.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Engine::Resources::SetRoot(root);
    Engine::World world;
    Engine::LoadError error;
    (void)MainGameScene::Register(world, &error);
    return 0;
}
