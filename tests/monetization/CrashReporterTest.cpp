// Crash reports: kept on disk first and sent once the backend answers, so an error that ends a
// routine, or an uncaught one that ends the process, reaches the backend from this session or the next.
#include "engine/JsonFile.h"
#include "engine/Task.h"
#include "monetization/CrashReporter.h"
#include "monetization/FirebaseManager.h"
#include "tests/monetization/ServiceFixture.h"

#include <stdexcept>
#include <thread>

namespace {

using Morrow::Firebase::CrashReporter;
using Morrow::Firebase::FirebaseManager;
using TestSupport::ServiceFixture;

// Waits a frame first, so the error is raised after `Forget` has let the task go and no caller is
// left to receive it.
Engine::Task<> BrokenRoutine() {
    co_await Engine::NextFrame();
    throw std::runtime_error("the routine broke");
}

// A directory that does not exist gives an empty list instead of an exception, and a file that
// cannot be parsed is left out. A count of one therefore also means that the report was written
// whole.
std::vector<nlohmann::json> ReportsOnDisk(const std::filesystem::path& dir) {
    std::vector<nlohmann::json> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const Engine::JsonFile f = Engine::ReadJsonFile(e.path());
        if (f) out.push_back(*f.Value);
    }
    return out;
}

class CrashReporterTest : public ServiceFixture {
protected:
    // Uses `EXPECT_TRUE` because GoogleTest's `ASSERT` macros cannot be used in a function that
    // returns a value. The callback is cleared since it refers to the local `done`.
    FirebaseManager* StartFirebase() {
        auto* fm = world.World().CreateGameObject("FirebaseManager")->AddComponent<FirebaseManager>();
        int done = 0;
        fm->OnInitSuccessCallbacks.push_back([&done] { ++done; });
        fm->Init();
        EXPECT_TRUE(RunUntil([&] { return done > 0; }));
        fm->OnInitSuccessCallbacks.clear();
        return fm;
    }
};

TEST_F(CrashReporterTest, ARoutineThatEndsWithAnErrorIsReportedWithItsBreadcrumbsOfflineAndSentLater) {
    auto& transport = InProcess();
    // Cut off before Firebase starts, so nothing can be delivered until the test allows it.
    transport.SetReachable(false);
    FirebaseManager* fm = StartFirebase();
    fm->WriteCustomLog("opened the shop");
    fm->SetCustomKey("level", "3");
    BrokenRoutine().Forget();
    world.Frames(5);
    // Unreachable: the report waits on disk, whole.
    const auto reports = ReportsOnDisk(dataDir / "crash-reports");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["fatal"], false);
    EXPECT_NE(reports[0]["message"].get<std::string>().find("the routine broke"), std::string::npos);
    EXPECT_EQ(reports[0]["logs"], nlohmann::json::array({"opened the shop"}));
    EXPECT_EQ(reports[0]["keys"]["level"], "3");
    // The report and the event queue must carry the same install id, or the backend could not
    // match them.
    EXPECT_EQ(reports[0]["install_id"], fm->Queue()->InstallId());
    EXPECT_EQ(backend->CrashReportCount(), 0);

    transport.SetReachable(true);
    // Coming back online sends nothing by itself in this test; the explicit call starts delivery.
    // A report stops being pending once it has been delivered.
    CrashReporter::Shared().SendPending();
    ASSERT_TRUE(RunUntil([] { return CrashReporter::Shared().PendingCount() == 0; }));
    EXPECT_EQ(backend->CrashReportCount(), 1);
    CrashReporter::Shared().SendPending();  // nothing left to send twice
    world.Frames(3);
    EXPECT_EQ(backend->CrashReportCount(), 1);
}

TEST_F(CrashReporterTest, AnUncaughtErrorEndsTheProcessWithAFatalReportThatTheNextSessionSends) {
    const auto dir = dataDir / "crash-reports";
    // The block runs in a child process, so the termination leaves the test itself alive. An
    // exception that leaves a thread's function calls `std::terminate`, which reaches the
    // installed handler. The directory is configured first, so the handler knows where to write.
    EXPECT_DEATH(
        {
            CrashReporter::Shared().Configure(dir, "install-1");
            CrashReporter::Shared().InstallTerminateHandler();
            std::thread([] { throw std::logic_error("nobody caught this"); }).join();
        },
        "Uncaught exception: nobody caught this");
    // Memory is not shared with the child, so the file on disk is the only thing that can carry
    // the report over to this process.
    const auto reports = ReportsOnDisk(dir);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["fatal"], true);
    EXPECT_EQ(reports[0]["install_id"], "install-1");

    // The next session: its set-up sends what the last one left.
    InProcess();
    // No call to `SendPending` here: starting Firebase must pick up the leftover report on its
    // own.
    StartFirebase();
    ASSERT_TRUE(RunUntil([] { return CrashReporter::Shared().PendingCount() == 0; }));
    EXPECT_EQ(backend->CrashReportCount(), 1);
}

#ifndef NDEBUG
// Built only where `NDEBUG` is not defined. With the backend reachable, the report is delivered
// without a separate request to send it.
TEST_F(CrashReporterTest, TheDebugBuildsCaughtErrorIsANonFatalReport) {
    InProcess();
    FirebaseManager* fm = StartFirebase();
    fm->LogCaughtException();
    ASSERT_TRUE(RunUntil([] { return CrashReporter::Shared().PendingCount() == 0; }));
    EXPECT_EQ(backend->CrashReportCount(), 1);
}
#endif

}  // namespace
