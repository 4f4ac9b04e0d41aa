#include "engine/Storage.h"

#include "engine/Log.h"

#include <SDL_error.h>
#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace Engine::Storage {
namespace {

// The --data-dir flag; the only state of this file.
fs::path& DirectoryOverride() {
    static fs::path directory;
    return directory;
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

fs::path WithoutTrailingSeparator(const fs::path& path) {
    // Stopping at one character keeps the root "/" intact, while "/data//" becomes "/data".
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

fs::path DirectoryOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    // A bare name such as "settings.json" has an empty parent, which can be neither opened nor
    // listed; "." names the same place.
    return parent.empty() ? fs::path(".") : parent;
}

fs::path ChosenDirectory() {
    if (!DirectoryOverride().empty()) return DirectoryOverride();
    if (const char* env = std::getenv("CORVANE_DATA_DIR"); env && *env) return fs::path(env);
    if (char* pref = SDL_GetPrefPath("Corvane", "Corvane")) {
        const fs::path directory(pref);
        // SDL allocates this string for the caller to free; `directory` already holds its own
        // copy.
        SDL_free(pref);
        return directory;
    }
    Log::Error(std::string("Storage: the platform gives no application data directory (") + SDL_GetError() +
               "); using the working directory");
    std::error_code ec;
    return fs::current_path(ec);
}

// Writes every byte, resuming after interruptions and short writes.
int WriteAll(const int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // An interrupted call wrote nothing, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return errno;
        }
        // A write may accept fewer bytes than offered: after 4096 of 10000, the loop continues
        // with the remaining 5904.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Makes a rename or a new name in `directory` survive a power cut.
int SyncDirectory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // File systems without directory sync say EINVAL; their renames are as durable as they get.
    if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
    ::close(fd);
    return error;
}

// The player's files are the player's alone, and always readable and writable by their owner: a
// save of mode 000 would otherwise make every start a new game.
mode_t ModeFor(const fs::path&) { return 0600; }

// Gives the finished temporary file `temporary` the name `target` unless that name is taken
// (EEXIST then). The name appears with the whole content or not at all.
int RenameNoReplace(const std::string& temporary, const fs::path& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second name, then the temporary one goes.
    if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    return 0;
}

std::string LocalStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, n);
}

// For "settings.json" this gives ".settings.json.tmp-". WriteFileAtomically creates names with it
// and RemoveStaleTemporaryFiles searches for them, so both must keep using this function.
std::string TemporaryPrefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

}  // namespace

void SetDataDirectory(const fs::path& directory) { DirectoryOverride() = directory; }

fs::path DataDirectory() {
    const fs::path directory = WithoutTrailingSeparator(ChosenDirectory());
    std::error_code ec;
    // Made for its owner only: the save, the settings and the session token live here.
    if (fs::create_directories(directory, ec)) fs::permissions(directory, fs::perms::owner_all, ec);
    if (ec) Log::Error("Storage: cannot create the data directory " + Quoted(directory) + ": " + ec.message());
    return directory;
}

WriteResult WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    // A path such as "saves/" has no last component, so there is no file to rename onto.
    if (path.filename().empty()) return {"cannot write " + Quoted(path) + ": not a file name"};
    const fs::path directory = DirectoryOf(path);
    std::string temporary = (directory / (TemporaryPrefix(path) + "XXXXXX")).string();
    // mkostemp replaces the six X characters inside `temporary`, which from then on holds the real
    // name that the rename and the clean-up use.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {"cannot create a temporary file beside " + Quoted(path) + ": " + ErrnoText(error)};
    }

    // `open` tells whether fd still has to be closed; once close has been called, even with an
    // error, it must not be called again. The error comes in as an argument, so it was read before
    // close and unlink could change errno.
    auto fail = [&](const char* step, const int error, const bool open) {
        if (open) ::close(fd);
        ::unlink(temporary.c_str());
        return WriteResult{"cannot write " + Quoted(path) + " (" + std::string(step) + "): " + ErrnoText(error)};
    };
    // mkostemp creates the file readable and writable by its owner only, so the final mode is set
    // before the rename puts it under the target's name.
    if (::fchmod(fd, ModeFor(path)) != 0) return fail("permissions", errno, true);
    if (const int error = WriteAll(fd, bytes)) return fail("write", error, true);
    // The data must be on disk before the rename, or a power cut could leave the target's name on
    // an empty or partial file.
    if (::fsync(fd) != 0) return fail("fsync", errno, true);
    if (::close(fd) != 0) return fail("close", errno, false);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("rename", errno, false);
    if (const int error = SyncDirectory(directory)) {
        // The new content is already in place here and there is no temporary file to remove; the
        // error says only that the rename might not outlast a power cut.
        return {"wrote " + Quoted(path) + " but cannot sync its directory: " + ErrnoText(error)};
    }
    return {};
}

ReadResult ReadFile(const fs::path& path, const std::size_t maxBytes) {
    ReadResult result;
    // Non-blocking, so a FIFO under the name is refused below instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        result.NotFound = error == ENOENT;
        result.Error = "cannot open " + Quoted(path) + ": " + ErrnoText(error);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        result.Error = "cannot read " + Quoted(path) + ": " + ErrnoText(error);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.Error = "cannot read " + Quoted(path) + ": " +
                       (S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : std::string("not a regular file"));
        return result;
    }
    const auto tooLarge = [&] {
        result.Error = "cannot read " + Quoted(path) + ": larger than " + std::to_string(maxBytes) + " bytes";
        result.Bytes.clear();
    };
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        tooLarge();
        return result;
    }
    result.Bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            result.Error = "cannot read " + Quoted(path) + ": " + ErrnoText(error);
            result.Bytes.clear();
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (result.Bytes.size() + static_cast<size_t>(n) > maxBytes) {
            tooLarge();
            break;
        }
        result.Bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return result;
}

BackupResult BackupFile(const fs::path& path) {
    // A file too large to copy, or not a regular file, is kept by a second name below.
    const ReadResult original = ReadFile(path);
    if (original.NotFound) return {{}, "no file to back up at " + Quoted(path)};
    const fs::path directory = DirectoryOf(path);
    std::string temporary;
    if (original.Ok()) {
        // The copy is finished under a temporary name, which the next start removes if a kill
        // interrupts this; only a whole copy ever gets a backup's name.
        temporary = (directory / (TemporaryPrefix(path) + "XXXXXX")).string();
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            return {{}, "cannot create a temporary file beside " + Quoted(path) + ": " + ErrnoText(error)};
        }
        int error = ::fchmod(fd, ModeFor(path)) != 0 ? errno : 0;
        if (!error) error = WriteAll(fd, original.Bytes);
        if (!error && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && !error) error = errno;
        if (error) {
            ::unlink(temporary.c_str());
            return {{}, "cannot write a backup of " + Quoted(path) + ": " + ErrnoText(error)};
        }
    }
    const std::string stem = path.string() + ".bad-" + LocalStamp() + "-";
    for (int n = 1; n <= 1000; ++n) {
        const fs::path candidate(stem + std::to_string(n));
        if (original.Ok()) {
            if (const int error = RenameNoReplace(temporary, candidate)) {
                if (error == EEXIST) continue;
                ::unlink(temporary.c_str());
                return {{}, "cannot name the backup " + Quoted(candidate) + ": " + ErrnoText(error)};
            }
        } else if (::link(path.c_str(), candidate.c_str()) != 0) {
            const int error = errno;
            if (error == EEXIST) continue;
            return {{}, original.Error + "; cannot link it to " + Quoted(candidate) + " either: " + ErrnoText(error)};
        }
        // The rewrite that follows a backup syncs the same directory, which also makes this name
        // durable; a failure here loses nothing.
        (void)SyncDirectory(directory);
        return {candidate, {}};
    }
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return {{}, "too many backups of " + Quoted(path) + " in one second"};
}

std::size_t RemoveStaleTemporaryFiles(const fs::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    const size_t length = prefix.size() + 6;  // the six characters mkostemp fills in
    std::size_t removed = 0;
    std::error_code ec;
    // If the directory cannot be opened, the iterator equals the end iterator, the body does not
    // run and the result is 0.
    for (const auto& entry : fs::directory_iterator(DirectoryOf(target), ec)) {
        const std::string name = entry.path().filename().string();
        // Both length and prefix must match, so a longer name that merely starts the same way is
        // left alone.
        if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0) continue;
        // Each entry has its own error code, so one file that cannot be removed does not stop the
        // others.
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) ++removed;
    }
    return removed;
}

}  // namespace Engine::Storage
