// The game's persistent data directory and file writing that survives a crash at any moment.
//
// Every file the game keeps (the save, the settings) is replaced whole: the new bytes go to a
// temporary file beside the target, reach the disk, and are renamed over the target, so a reader
// sees either the old file or the new one, never a mix. A file that cannot be used any more is
// copied aside first (BackupFile) so that nothing the player had is lost without a trace.
// Main thread only. POSIX file system calls.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine::Storage {

// The directory that holds the save and the settings, without a trailing separator, created if
// missing. In order of precedence: SetDataDirectory() (the --data-dir flag), the environment
// variable CORVANE_DATA_DIR, the platform's per-user application directory for "Corvane". A
// directory it makes is its owner's only (0700).
std::filesystem::path DataDirectory();
// Overrides the data directory for the rest of the run; an empty path removes the override.
void SetDataDirectory(const std::filesystem::path& directory);

struct WriteResult {
    std::string Error;  // empty on success
    bool Ok() const { return Error.empty(); }
    explicit operator bool() const { return Ok(); }
};

// Replaces `path` with `bytes` atomically: temporary file in the same directory, write, fsync,
// rename over the target, fsync of the directory. On failure the target keeps its old content
// (or stays absent) and no temporary file is left behind. The file is its owner's alone (0600),
// whatever mode the file it replaces had.
WriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

struct ReadResult {
    std::string Bytes;
    std::string Error;  // empty when the whole file was read
    bool NotFound = false;
    bool Ok() const { return Error.empty(); }
};

// The most ReadFile reads unless told otherwise.
inline constexpr std::size_t DefaultMaxReadBytes = std::size_t{64} << 20;

// Reads the whole file at `path` when it is a regular file (after symbolic links) of at most
// `maxBytes` bytes. Anything else under that name (a directory, a FIFO, a device) is an error at
// once: the open never blocks and nothing endless is read.
ReadResult ReadFile(const std::filesystem::path& path, std::size_t maxBytes = DefaultMaxReadBytes);

struct BackupResult {
    std::filesystem::path Path;  // the copy; empty on failure
    std::string Error;
    explicit operator bool() const { return !Path.empty(); }
};

// Keeps the current content of `path` in a new file beside it, named
// "<name>.bad-<local yyyymmdd-hhmmss>-<n>" with the first free n from 1, so several can exist.
// The copy is written like every other file (temporary file, then a new name that never replaces
// another), so a kill leaves a whole backup or none, and is on disk when this returns. It gets the
// owner's read and write permission whatever the original had. A file that cannot be read is kept
// by a second hard link instead, which is as good a copy here because every write replaces files
// by renaming.
BackupResult BackupFile(const std::filesystem::path& path);

// Removes temporary files that an interrupted WriteFileAtomically(target) left beside `target`.
// Call only while nothing else writes that target (at start-up). Returns how many were removed.
std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& target);

}  // namespace Engine::Storage
