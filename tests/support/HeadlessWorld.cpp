/*
 * Gives tests scratch directories named apart by process and by call, whole-file reads and shell
 * quoting; the one state shared between calls is an atomic counter.
 */
#include "support/HeadlessWorld.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <unistd.h>

namespace TestSupport {

std::filesystem::path MakeTempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    std::filesystem::path root;
    if (const char* env = std::getenv("CORVANE_TEST_TMP"); env && *env) {
        root = env;
    } else {
        root = std::filesystem::temp_directory_path() / "corvane-tests";
    }
    const auto dir = root / (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A later process can get the same id, so a directory left under this name is emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: a'b becomes 'a'\''b'.
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace TestSupport
