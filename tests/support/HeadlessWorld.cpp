/*
 * Gives tests scratch directories, whole-file reads and shell quoting. Both directory makers
 * prefer CORVANE_TEST_TMP. MakeTempDirOthersCanEnter tries several roots, keeps the first that
 * passes OthersCanEnter and accepts a new folder, and otherwise falls back to MakeTempDir.
 */
#include "support/HeadlessWorld.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <vector>
#include <cstdlib>
#include <sys/stat.h>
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
    // For prefix "hint" in process 4120 the first two calls end in hint-4120-0 and hint-4120-1.
    // Process ids get reused, so a leftover of the same name is cleared first.
    const auto dir = root / (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

bool OthersCanEnter(const std::filesystem::path& path) {
    std::error_code ec;
    // Resolves symbolic links, so the loop checks the real parent folders.
    std::filesystem::path at = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    for (;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0) return false;
        // For /tmp/a the loop checks /tmp/a, /tmp and then /; the root is its own parent, so it
        // must end here.
        if (at == at.root_path()) return true;
        at = at.parent_path();
    }
}

std::filesystem::path MakeTempDirOthersCanEnter(const std::string& prefix) {
    std::vector<std::filesystem::path> roots;
    if (const char* env = std::getenv("CORVANE_TEST_TMP"); env && *env) roots.emplace_back(env);
    std::error_code ec;
    if (const auto system = std::filesystem::temp_directory_path(ec); !ec) roots.push_back(system);
    roots.emplace_back("/tmp");
    for (const auto& root : roots) {
        std::filesystem::create_directories(root, ec);
        if (!OthersCanEnter(root)) continue;
        std::string pattern = (root / (prefix + "-XXXXXX")).string();
        // mkdtemp writes the final name over the X's in `pattern` and creates the folder with mode
        // 0700, hence the chmod that follows.
        if (!::mkdtemp(pattern.data())) continue;
        ::chmod(pattern.c_str(), 0755);
        return pattern;
    }
    return MakeTempDir(prefix);  // nowhere better: the test finds out and says so
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so it closes, escapes and reopens:
    // it's becomes 'it'\''s'.
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace TestSupport
