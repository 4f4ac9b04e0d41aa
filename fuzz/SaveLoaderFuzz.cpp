// Arbitrary bytes as a save file. The loader must never crash, and whatever it accepts as a record
// must be written in a form that reads back cleanly and writes the very same text again:
// parse -> write -> parse -> write, both writes byte-equal, the second parse without a problem or a
// member the game does not write. A mismatch aborts with both texts.
#include "app/Domain/GameData.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Game::Domain;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& first, const std::string& second) {
    std::fprintf(stderr, "save round trip broken: %s\n--- first write\n%s\n--- second\n%s\n", what, first.c_str(),
                 second.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    // A fixed time of loading keeps runs reproducible.
    const SaveClock::time_point loaded = SaveClock::from_time_t(1'798'000'000);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const GameSaveParse first = ParseGameSave(text, loaded);
    if (first.Result != GameSaveParse::Outcome::Record) return 0;
    const std::string written = WriteGameSave(first.Data);

    const GameSaveParse second = ParseGameSave(written, loaded);
    if (second.Result != GameSaveParse::Outcome::Record) Fail(second.Error.c_str(), written, "");
    if (!second.Problems.empty()) Fail(second.Problems.front().c_str(), written, "");
    // What the game writes is exactly the members it reads: a rewrite never triggers a backup.
    if (second.Mismatch()) Fail("the written save lacks or adds members", written, "");
    const std::string rewritten = WriteGameSave(second.Data);
    if (rewritten != written) Fail("the second write differs", written, rewritten);
    return 0;
}
