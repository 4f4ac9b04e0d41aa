/*
 * Checks the file layer under the player's data: choosing the data folder, replacing a file as a
 * whole, reading with limits, backing up and clearing leftovers. Each test works in a temporary
 * folder of its own and compares the folder's listing as well as file contents, so a forgotten
 * temporary file shows up. The chosen data folder is state of the whole process, as are
 * environment variables, and both are put back after use. Permission cases depend on the user
 * running them, because root is not held back by mode bits.
 */
#include "engine/Storage.h"

#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
namespace Storage = Engine::Storage;

namespace {

// Writes in place, unlike the code under test, to set up a starting state. The temporary stream
// closes at the end of the statement, so the bytes are in the file before the next step.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Lists direct entries, dot files included, so a leftover temporary is seen. A set makes the
// comparison independent of the order in which the system lists them.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        // Copied into a string at once, since the pointer from getenv may no longer hold after
        // setenv.
        if (const char* old = std::getenv(name)) _old = old;
        // A null value means the variable is to be absent during the scope, which differs from
        // being set to an empty text.
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (_old) ::setenv(_name, _old->c_str(), 1);
        else ::unsetenv(_name);
    }

private:
    // Just the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* _name;
    std::optional<std::string> _old;
};

class StorageTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An override left in place would lead the next test in this process to a folder that is
        // about to be deleted.
        Storage::SetDataDirectory({});
        fs::remove_all(_dir);
    }
    const fs::path _dir = TestSupport::MakeTempDir("storage");
};

TEST_F(StorageTest, DataDirectoryPrefersFlagThenEnvironmentThenPlatformAndCreatesIt) {
    const ScopedEnv xdg("XDG_DATA_HOME", (_dir / "xdg").c_str());
    {
        // Unset for this block alone, so that the platform's folder gets its turn even if the
        // variable is set where the tests run.
        const ScopedEnv none("CORVANE_DATA_DIR", nullptr);
        const fs::path platform = Storage::DataDirectory();
        EXPECT_EQ(platform, _dir / "xdg" / "Corvane" / "Corvane");
        EXPECT_TRUE(fs::is_directory(platform));
    }
    const ScopedEnv env("CORVANE_DATA_DIR", (_dir / "env/").c_str());
    EXPECT_EQ(Storage::DataDirectory(), _dir / "env") << "no trailing separator";
    EXPECT_TRUE(fs::is_directory(_dir / "env"));

    Storage::SetDataDirectory(_dir / "flag" / "deep");
    EXPECT_EQ(Storage::DataDirectory(), _dir / "flag" / "deep");
    EXPECT_TRUE(fs::is_directory(_dir / "flag" / "deep"));

    // An empty path withdraws the override, and the environment variable, still set, decides
    // again.
    Storage::SetDataDirectory({});
    EXPECT_EQ(Storage::DataDirectory(), _dir / "env");
}

TEST_F(StorageTest, AtomicWriteReplacesTheWholeFileAndLeavesOnlyTheTarget) {
    const fs::path target = _dir / "save.json";
    ASSERT_TRUE(Storage::WriteFileAtomically(target, std::string(5000, 'x'))) << "first write";
    // The length is given because a string built from the literal alone would end at the nul: 5 +
    // 1 + 8 = 14 bytes. It is also far shorter than the 5000 bytes before it, so any remains of
    // the old content would show.
    const std::string bytes("short\0with nul", 14);
    const Storage::WriteResult second = Storage::WriteFileAtomically(target, bytes);
    ASSERT_TRUE(second.Ok()) << second.Error;

    EXPECT_EQ(TestSupport::ReadAll(target), bytes);
    EXPECT_EQ(Names(_dir), std::set<std::string>{"save.json"});
    const Storage::ReadResult read = Storage::ReadFile(target);
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.Bytes, bytes);
}

// The player's files are the player's alone: whatever mode the old file had (one that locked the
// owner out, one that let others read or write), the new one is 0600, and so is a new file.
TEST_F(StorageTest, AtomicWriteLeavesAFileOnlyItsOwnerMayReadOrWrite) {
    const fs::path target = _dir / "corvane-save.json";
    // An owner without root's rights cannot open 0444 for writing nor 0000 at all. Replacing the
    // file by a rename needs rights on the folder, not on the old file.
    for (const mode_t before : {0000, 0444, 0640, 0777, 0200}) {
        SCOPED_TRACE(before);
        Put(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), before), 0);
        ASSERT_TRUE(Storage::WriteFileAtomically(target, "new"));
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The wider mask takes in the set-user, set-group and sticky bits too, which must be
        // clear.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        fs::remove(target);
    }
    ASSERT_TRUE(Storage::WriteFileAtomically(target, "fresh"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file";
    // A data folder the game makes is its owner's only.
    const fs::path folder = _dir / "made" / "data";
    Storage::SetDataDirectory(folder);
    // Called for its effect: this is the step that has the folder made, along with its missing
    // parent.
    Storage::DataDirectory();
    Storage::SetDataDirectory({});
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StorageTest, BackupIsWholeReadableByItsOwnerAndLeavesNoTemporary) {
    const fs::path save = _dir / "corvane-save.json";
    const std::string original(100'000, 'z');
    Put(save, original);
    // Root can read a file of mode 0, other users need the read bit. Either way the owner's write
    // bit is missing, so a backup that simply took over the mode would fail the 0600 check below.
    ASSERT_EQ(::chmod(save.c_str(), ::geteuid() == 0 ? 0 : 0400), 0);
    const Storage::BackupResult backup = Storage::BackupFile(save);
    ASSERT_TRUE(backup) << backup.Error;
    EXPECT_EQ(Names(_dir), (std::set<std::string>{"corvane-save.json", backup.Path.filename().string()}));
    struct stat st {};
    ASSERT_EQ(::stat(backup.Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u);
    EXPECT_EQ(TestSupport::ReadAll(backup.Path), original);
}

// Anything but a regular file under the name is refused at once: nothing waits for a writer to a
// FIFO, nothing reads a device for ever, and a file beyond the limit is not read at all.
TEST_F(StorageTest, ReadRefusesWhatIsNoRegularFileAndFilesBeyondTheLimit) {
    const fs::path fifo = _dir / "fifo", device = _dir / "device", large = _dir / "large";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device);
    Put(large, std::string(4097, 'x'));
    for (const fs::path& path : {fifo, device}) {
        const Storage::ReadResult read = Storage::ReadFile(path);
        EXPECT_FALSE(read.Ok());
        // Both names exist, so a caller must not mistake them for a file that was never written.
        EXPECT_FALSE(read.NotFound);
        EXPECT_NE(read.Error.find("not a regular file"), std::string::npos) << read.Error;
    }
    // The limit is inclusive: 4097 bytes are refused at 4096 and read at 4097. A refused read
    // hands out no partial bytes.
    const Storage::ReadResult tooLarge = Storage::ReadFile(large, 4096);
    EXPECT_NE(tooLarge.Error.find("larger than 4096 bytes"), std::string::npos) << tooLarge.Error;
    EXPECT_TRUE(tooLarge.Bytes.empty());
    EXPECT_TRUE(Storage::ReadFile(large, 4097).Ok());
}

TEST_F(StorageTest, FailedWriteReportsAndLeavesTargetAndDirectoryAsTheyWere) {
    // A directory where the file should be: everything succeeds up to the rename.
    const fs::path occupied = _dir / "occupied";
    fs::create_directories(occupied / "inside");
    // A regular file where the directory should be: not even the temporary file can be made.
    Put(_dir / "plain", "keep me");
    for (const fs::path& target : {occupied, _dir / "plain" / "save.json"}) {
        SCOPED_TRACE(target.string());
        // Taken anew for each target, so the check compares the folder before and after this one
        // write.
        const auto before = Names(_dir);
        const Storage::WriteResult result = Storage::WriteFileAtomically(target, "new content");
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.Error.find(target.string()), std::string::npos) << result.Error;
        EXPECT_EQ(Names(_dir), before) << "no temporary file left behind";
    }
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_EQ(TestSupport::ReadAll(_dir / "plain"), "keep me");
}

TEST_F(StorageTest, ReadTellsMissingFromUnreadable) {
    const Storage::ReadResult missing = Storage::ReadFile(_dir / "absent");
    EXPECT_FALSE(missing.Ok());
    EXPECT_TRUE(missing.NotFound);

    // A folder exists but has no bytes to read. NotFound must stay false, or a caller would treat
    // something unreadable as a first start.
    const Storage::ReadResult directory = Storage::ReadFile(_dir);
    EXPECT_FALSE(directory.Ok());
    EXPECT_FALSE(directory.NotFound);
    EXPECT_TRUE(directory.Bytes.empty());
}

TEST_F(StorageTest, BackupsSitBesideTheFileWithDistinctNamesAndTheOriginalBytes) {
    const fs::path save = _dir / "corvane-save.json";
    const std::string original = "{\"Level\": 3,";  // truncated, as a damaged save would be
    Put(save, original);

    const Storage::BackupResult first = Storage::BackupFile(save);
    // Taken straight after the first, so the names have to differ even when the clock has hardly
    // moved.
    const Storage::BackupResult second = Storage::BackupFile(save);
    ASSERT_TRUE(first) << first.Error;
    ASSERT_TRUE(second) << second.Error;

    EXPECT_NE(first.Path, second.Path);
    const std::regex name(R"(corvane-save\.json\.bad-\d{8}-\d{6}-\d+)");
    for (const fs::path& backup : {first.Path, second.Path}) {
        EXPECT_EQ(backup.parent_path(), _dir);
        EXPECT_TRUE(std::regex_match(backup.filename().string(), name)) << backup;
        EXPECT_EQ(TestSupport::ReadAll(backup), original);
    }
    EXPECT_EQ(TestSupport::ReadAll(save), original) << "the original stays where it was";

    // With nothing to copy the result is false, and no exception is thrown.
    EXPECT_FALSE(Storage::BackupFile(_dir / "absent"));
}

// Root reads a file of mode 000 regardless, so as root the case runs in a child as "nobody".
TEST_F(StorageTest, BackupOfAFileThatCannotBeReadKeepsItByLink) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && !nobody) GTEST_SKIP() << "running as root and there is no user 'nobody' to switch to";
    if (::geteuid() == 0) {
        // The child will run as nobody and has to create files here. The owner is changed before
        // the fork, while this process still has the right to do so.
        ASSERT_EQ(::chown(_dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const fs::path save = _dir / "corvane-save.json";
    // Giving up root cannot be undone within a process, so a child does it and the parent keeps
    // its rights for the clean-up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code and leaves by _exit, so it never returns into
    // GoogleTest to run the remaining tests or the fixture's clean-up a second time.
    if (child == 0) {
        // The order matters: groups first, then the group id, the user id last. Once setuid has
        // succeeded, the process may no longer change the other two.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(10);
        Put(save, "locked");
        ::chmod(save.c_str(), 0);
        if (::open(save.c_str(), O_RDONLY) >= 0) ::_exit(12);  // this user can still read it
        const Storage::BackupResult backup = Storage::BackupFile(save);
        if (!backup) ::_exit(1);
        ::chmod(save.c_str(), 0600);
        // A hard link shares its content with the save, so the new text must arrive as a new file
        // under the old name. Writing into the old one would change the backup as well, and the
        // child would end with 3.
        if (!Storage::WriteFileAtomically(save, "replacement")) ::_exit(2);
        ::chmod(backup.Path.c_str(), 0600);
        ::_exit(TestSupport::ReadAll(backup.Path) == "locked" ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so the codes below mean something only after
    // this check.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 12) GTEST_SKIP() << "this user reads files of mode 000";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1 no backup, 2 no rewrite, 3 the backup is not the original, 10 no user switch";
}

TEST_F(StorageTest, StaleTemporariesOfOneTargetAreRemovedAndNothingElse) {
    const fs::path save = _dir / "corvane-save.json";
    Put(save, "{}");
    // Six characters follow "tmp-" here, and this is the one to go. "not-six" has seven, and the
    // settings file belongs to another target, so both must stay.
    Put(_dir / ".corvane-save.json.tmp-a1B2c3", "partial");
    Put(_dir / ".corvane-save.json.tmp-not-six", "someone else's");
    Put(_dir / ".settings.json.tmp-a1B2c3", "another target's");

    EXPECT_EQ(Storage::RemoveStaleTemporaryFiles(save), 1u);
    EXPECT_EQ(Names(_dir), (std::set<std::string>{"corvane-save.json", ".corvane-save.json.tmp-not-six",
                                                  ".settings.json.tmp-a1B2c3"}));
}

}  // namespace
