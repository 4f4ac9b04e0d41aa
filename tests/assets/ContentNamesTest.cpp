// Names that would choose a path are refused everywhere a name comes in: the catalogue a server
// sends, the content folder the backend serves and the built-in addresses the game resolves; and the
// content build and CLI speak for themselves.
#include "ContentFixture.h"

#include "assets/ContentCatalog.h"
#include "assets/ContentObjects.h"
#include "assets/Sha256.h"

#include <cstdlib>
#include <sys/wait.h>

namespace {

using namespace Morrow::Addressables;

// The digest of the one-byte text "x" serves as a well-formed bundle name, so an entry built with
// it is wrong only in the member a case changes.
const std::string kSha = Sha256::OfBytes("x");

// The arguments are pasted into the JSON without escaping, so a caller escapes for C++ and for
// JSON: "scenery\\\\sky" reaches the parser as scenery\\sky and is read as an address with one
// backslash. The sha256 member stays kSha whatever bundle is passed.
std::string Catalog(const std::string& address, const std::string& bundle, const std::string& label = "scenery") {
    return R"({"version":1,"entries":[{"address":")" + address + R"(","type":"text","labels":[")" + label +
           R"("],"bundle":")" + bundle + R"(","size":1,"sha256":")" + kSha + R"("}]})";
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. Field is the start of the message expected right after the file name.
struct BadCatalog {
    const char* Name;
    std::string Text;
    const char* Field;
};

// GoogleTest finds this by argument lookup and prints the short name where it would otherwise dump
// the whole struct.
void PrintTo(const BadCatalog& c, std::ostream* os) { *os << c.Name; }

class BadCatalogTest : public ::testing::TestWithParam<BadCatalog> {};

TEST_P(BadCatalogTest, IsRefusedWholeNamingTheField) {
    std::string error;
    EXPECT_FALSE(ContentCatalog::Parse(GetParam().Text, "catalog.json", error));
    // File name and field are searched for as one string, so an error that mentions the field
    // elsewhere in its text does not pass.
    EXPECT_NE(error.find(std::string("catalog.json: ") + GetParam().Field), std::string::npos) << error;
}

// The first six cases change one argument of Catalog each. BundleNotItsHash passes a well-formed
// digest, that of "y", while sha256 stays that of "x", so only the disagreement between the two
// can be the reason. The last three write their own text, because Catalog fixes the version and
// the size.
INSTANTIATE_TEST_SUITE_P(
    Names, BadCatalogTest,
    ::testing::Values(BadCatalog{"AddressWithParent", Catalog("../save", kSha), "entries[0].address"},
                      BadCatalog{"AddressWithSeparator", Catalog("scenery/sky", kSha), "entries[0].address"},
                      BadCatalog{"AddressWithBackslash", Catalog("scenery\\\\sky", kSha), "entries[0].address"},
                      BadCatalog{"BundleWithParent", Catalog("sky", "../../corvane-save.json"), "entries[0].bundle"},
                      BadCatalog{"BundleNotItsHash", Catalog("sky", Sha256::OfBytes("y")), "entries[0].bundle"},
                      BadCatalog{"LabelWithSeparator", Catalog("sky", kSha, "a/b"), "entries[0].labels[0]"},
                      BadCatalog{"WrongVersion", R"({"version":9,"entries":[]})", "version"},
                      BadCatalog{"NotJson", "{", "malformed"},
                      BadCatalog{"SizeNegative", R"({"version":1,"entries":[{"address":"a","type":"text","labels":[],"bundle":")" +
                                                     kSha + R"(","size":-1,"sha256":")" + kSha + R"("}]})",
                                 "entries[0].size"}),
    [](const ::testing::TestParamInfo<BadCatalog>& p) { return std::string(p.param.Name); });

TEST(ContentNamesTest, BuiltInAddressesMayNotLeaveTheResources) {
    // Besides climbing out with "..", an absolute path, a backslash, an empty segment and an empty
    // name are each a problem of their own.
    for (const char* bad : {"../corvane-save", "LevelConfig/../../x", "/etc/passwd", "a\\b", "a//b", ""})
        EXPECT_FALSE(BuiltInAddressProblem(bad).empty()) << bad;
    // Single slashes between names are allowed here, unlike in a catalogue address, where
    // "scenery/sky" is refused.
    for (const char* good : {"remote_config_defaults", "LevelConfig/Level1", "Prefabs/Car4"})
        EXPECT_TRUE(BuiltInAddressProblem(good).empty()) << good;
    TestSupport::HeadlessWorld hw;
    // The same rule is checked through the public load call: the refusal comes back as a completed
    // handle with a null asset and a reason, not as an exception.
    auto handle = Addressables::LoadAssetAsync<TextAsset>("../../etc/passwd");
    EXPECT_EQ(handle.WaitForCompletion(), nullptr);
    EXPECT_NE(handle.OperationException().find("leaves its folder"), std::string::npos) << handle.OperationException();
    // The handle is released before the reset, so this test holds nothing when the shared state is
    // cleared.
    handle.Release();
    Addressables::Reset();
}

TEST(ContentNamesTest, TheBackendServesOnlyContentFileNames) {
    Backend::ServiceBackend backend;
    std::string error;
    ASSERT_TRUE(backend.OpenInMemory(Backend::Scenario::EverythingAnswers(), error));
    const auto dir = TestSupport::MakeTempDir("served");
    std::ofstream(dir / "catalog.json") << "{}";
    // This file really exists one level above the served folder, so a path that climbed out would
    // find it and answer 200 instead of 404.
    std::ofstream(dir.parent_path() / "secret") << "no";
    backend.SetContentDirectory(dir);
    // %2F is an encoded slash, so the second path would climb out just like the first if it were
    // decoded and then joined to the folder.
    for (const char* path : {"/content/../secret", "/content/..%2Fsecret", "/content/", "/content/a/b", "/content/secret"}) {
        Backend::Request r;
        r.Method = "GET";
        r.Path = path;
        EXPECT_EQ(backend.Handle(r).Answer.Status, 404) << path;
    }
    // A good name from the same folder is answered, which shows that the refusals above are not
    // caused by a content folder that was never set.
    Backend::Request ok;
    ok.Method = "GET";
    ok.Path = "/content/catalog.json";
    EXPECT_EQ(backend.Handle(ok).Answer.Status, 200);
}

TEST(ContentNamesTest, AScenarioWithABadContentSectionNamesTheField) {
    std::string error;
    // The message must give the index as well as the list, so that one bad rule among several can
    // be found.
    EXPECT_FALSE(Backend::Scenario::Parse(nlohmann::json::parse(R"({"content":{"cut":[{"file":"*","after_bytes":-3}]}})"), error));
    EXPECT_NE(error.find("content.cut[0]"), std::string::npos) << error;
    EXPECT_FALSE(Backend::Scenario::Parse(nlohmann::json::parse(R"({"content":{"not_found":[1]}})"), error));
    EXPECT_NE(error.find("content.not_found[0]"), std::string::npos) << error;
}

// The command line against a backend process: build, precheck, download, verify.
class ContentCliTest : public AssetsTest::ContentFixture {
protected:
    // Exit stays -1 for a command that did not end by exiting, which no expected code equals.
    struct Ran {
        int Exit = -1;
        std::string Out;
    };
    // The arguments go to the shell as they stand, so callers quote their paths. Each run
    // truncates the same log, so Out holds the output of that run alone.
    Ran Cli(const std::string& args) {
        const auto log = root / "cli.txt";
        // The log is redirected before 2>&1, which sends error messages to the same file; in the
        // other order they would miss it.
        const std::string cmd = TestSupport::ShellQuote(CORVANE_CONTENT_PATH) + " " + args + " > " +
                                TestSupport::ShellQuote(log.string()) + " 2>&1";
        const int rc = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so the code has to be unpacked
        // before it can be compared with 1 or 2.
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, TestSupport::ReadAll(log)};
    }
    // The leading space lets this follow a label directly. It reads the server's address, so the
    // server must exist by then; the build command runs without it.
    std::string Label() { return " --services " + server->Url() + " --data-dir " + TestSupport::ShellQuote(data.string()); }
};

TEST_F(ContentCliTest, PrecheckDownloadAndVerifyALabel) {
    ASSERT_EQ(Cli("build " + TestSupport::ShellQuote(std::string(CORVANE_SOURCE_DIR) + "/content") + " --out " +
                  TestSupport::ShellQuote(out.string()))
                  .Exit,
              0);
    std::string error;
    const auto text = TestSupport::ReadAll(out / "catalog.json");
    const auto catalog = ContentCatalog::Parse(text, "catalog.json", error);
    ASSERT_TRUE(catalog) << error;
    EXPECT_FALSE(catalog->BundlesOf("scenery").empty());
    for (const auto& e : catalog->Entries) EXPECT_EQ(e.Labels, std::vector<std::string>{"scenery"}) << "the optional label only";
    // The sum of the catalogue's sizes is the figure precheck must print while nothing is cached.
    std::int64_t total = 0;
    for (const auto* e : catalog->BundlesOf("scenery")) total += e->Size;

    Serve();
    const Ran before = Cli("precheck scenery" + Label());
    EXPECT_EQ(before.Exit, 0);
    // The whole output is compared, standard error included, so any extra line fails the test.
    EXPECT_EQ(before.Out, "download needed: " + std::to_string(total) + " bytes\n");
    EXPECT_EQ(Cli("download scenery" + Label()).Exit, 0);
    EXPECT_EQ(Cli("precheck scenery" + Label()).Out, "up to date\n");
    EXPECT_EQ(Cli("verify scenery" + Label()).Exit, 0);

    const std::string damaged = catalog->BundlesOf("scenery").front()->Bundle;
    // Opening for both reading and writing keeps the file's content. One byte at offset 5 is
    // overwritten, so the length stays the same and a size check alone could not notice.
    std::fstream f(data / "content" / damaged, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5);
    f.put('?');
    // Closing flushes the byte to disk before the other process reads the file.
    f.close();
    const Ran verify = Cli("verify scenery" + Label());
    EXPECT_EQ(verify.Exit, 1);
    EXPECT_NE(verify.Out.find("mismatch: " + damaged), std::string::npos) << verify.Out;
    // download mends it
    EXPECT_EQ(Cli("download scenery" + Label()).Exit, 0);
    EXPECT_EQ(Cli("verify scenery" + Label()).Exit, 0);

    Rescenario(R"({"content": {"not_found": ["*"]}})");
    // The cache is emptied as well, since a label that is already up to date would give download
    // nothing to ask for.
    std::filesystem::remove_all(data);
    const Ran missing = Cli("download scenery" + Label());
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Out.find("HTTP 404"), std::string::npos) << missing.Out;
    // Nothing cached: verify says how many are missing and fails.
    const Ran none = Cli("verify scenery" + Label());
    EXPECT_EQ(none.Exit, 1);
    // With three bundles the line would read: 0 of 3 bundles of 'scenery' cached, 3 not cached.
    EXPECT_NE(none.Out.find("0 of " + std::to_string(catalog->BundlesOf("scenery").size()) + " bundles of 'scenery' cached, " +
                            std::to_string(catalog->BundlesOf("scenery").size()) + " not cached"),
              std::string::npos)
        << none.Out;
    // A label that cannot be a name ends with 2, apart from the 1 of a download or verification
    // that failed.
    EXPECT_EQ(Cli("download ../x" + Label()).Exit, 2);
}

}  // namespace

namespace {

// Malformed bundles are refused whole with the member named, never thrown or half built.
TEST(ContentFilesTest, MalformedObjectTreesAndClipsNameTheMember) {
    using namespace Morrow::Addressables;
    std::string error;
    // The property is a number where a name is needed, and the error must give the full path down
    // through clip and step.
    EXPECT_FALSE(AnimatorController::Parse("c", R"({"clips":[{"name":"Bob","steps":[{"property":0.8}]}]})", "bob.json", error));
    EXPECT_NE(error.find("bob.json: clips[0].steps[0].property"), std::string::npos) << error;
    EXPECT_FALSE(AnimatorController::Parse("c", R"({"clips":[{"name":"Bob","steps":[{"property":"scale","to":[1,2,3],"duration":1e9}]}]})",
                                           "bob.json", error));
    EXPECT_NE(error.find("duration"), std::string::npos) << error;
    EXPECT_EQ(ParseContentTemplate("t", R"({"components":[{"type":"Rocket"}]})", "sign.json", error), nullptr);
    EXPECT_NE(error.find("sign.json: (root).components[0].type"), std::string::npos) << error;
    EXPECT_EQ(ParseContentTemplate("t", R"({"position":[1,2]})", "sign.json", error), nullptr);
    EXPECT_NE(error.find("(root).position"), std::string::npos) << error;
    EXPECT_FALSE(ParseContentScene(R"({"objects":{}})", "park.json", error));
    EXPECT_NE(error.find("park.json: objects"), std::string::npos) << error;
    // The root object is left open, twenty nested children are opened inside it, and then all are
    // closed in turn. The text is well-formed JSON with 21 levels of objects, so only the depth
    // limit of 16 can refuse it.
    std::string deep = R"({"name":"a")";
    for (int i = 0; i < 20; ++i) deep += R"(,"children":[{"name":"a")";
    for (int i = 0; i < 20; ++i) deep += "}]";
    deep += "}";
    EXPECT_EQ(ParseContentTemplate("t", deep, "deep.json", error), nullptr);
    EXPECT_NE(error.find("deeper than 16"), std::string::npos) << error;
}

}  // namespace
