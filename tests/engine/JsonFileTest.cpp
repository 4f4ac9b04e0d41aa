/*
 * Checks the JSON reader: how it reports bad text, what limits it holds and how it shortens values
 * for messages. Parsing a text or a file gives a result that converts to bool and carries either a
 * value or an error, so callers test it before using the value. Number checks throw instead, and
 * text from a server comes back as a discarded value when it cannot be used. Many cases pin the
 * length of a message, because the input may be huge or deeply nested.
 */
#include "engine/JsonFile.h"

#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Nested(2, "1") gives "[[1]]"; with nothing inside, the innermost array is empty.
std::string Nested(const int depth, const std::string& inside = "") {
    return std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

// One bad text and the message it must give. Name becomes part of the test's name, so it has to be
// unique and keep to characters GoogleTest accepts there.
struct Fault {
    const char* Name;
    std::string Text;
    const char* Error;  // the whole message, without the file
};

// GoogleTest finds this by argument-dependent look-up, so it must stay in the namespace of Fault.
// Failures then print the name instead of the raw bytes of the struct.
void PrintTo(const Fault& c, std::ostream* os) { *os << c.Name; }

class JsonFault : public ::testing::TestWithParam<Fault> {};

TEST_P(JsonFault, IsOneShortMessageNamingTheMember) {
    const Engine::JsonFile parsed = Engine::ParseJson(GetParam().Text, "Level3.json");
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parsed.Error, GetParam().Error);
    EXPECT_EQ(parsed.Text(), std::string("Level3.json: ") + GetParam().Error);
    EXPECT_LT(parsed.Error.size(), 400u);
}

// The path in front comes from where the parser stood: 1e400 is the Speed of the third element,
// hence CarDatas[2].Speed. The truncated text is 12 characters long, so its error is at column 13,
// and Level is still named because no later key was read. Empty text has no path at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonFault,
    ::testing::Values(Fault{"NumberBeyondDouble", R"({"CarDatas": [{}, {}, {"Speed": 1e400}]})",
                            "malformed JSON: CarDatas[2].Speed: number overflow parsing '1e400'"},
                      Fault{"Truncated", R"({"Level": 3,)",
                            "malformed JSON: Level: parse error at line 1, column 13: syntax error while parsing "
                            "object key - unexpected end of input; expected string literal"},
                      Fault{"Empty", "",
                            "malformed JSON: parse error at line 1, column 1: syntax error while parsing value - "
                            "unexpected end of input; expected '[', '{', or a literal"}),
    [](const ::testing::TestParamInfo<Fault>& c) { return std::string(c.param.Name); });

// The limit holds before anything deeper is built, so no walk over a value can run out of stack.
TEST(JsonFile, NestingDeeperThanTheLimitIsRefusedWhereItHappens) {
    // The second text is just one level too deep: two objects and 63 arrays make 65.
    for (const auto& [text, start] :
         {std::pair<std::string, std::string>{Nested(100'000), "malformed JSON: [0][0][0]"},
          {R"({"Tunnel": {"Size": )" + Nested(63) + "}}", "malformed JSON: Tunnel.Size[0][0]"}}) {
        const Engine::JsonFile parsed = Engine::ParseJson(text, "x.json");
        EXPECT_FALSE(parsed);
        // Sixty-four steps of "[0]" would take 192 characters by themselves, so the path has to be
        // cut, marked by the dots, for the message to stay under 200.
        EXPECT_TRUE(parsed.Error.starts_with(start)) << parsed.Error;
        EXPECT_TRUE(parsed.Error.ends_with("...: nesting deeper than 64 levels")) << parsed.Error;
        EXPECT_LT(parsed.Error.size(), 200u);
    }
}

TEST(JsonFile, AHugeBadTokenIsQuotedByItsStartOnly) {
    // The string is never closed, so the bad token is the whole mebibyte, and the parser's own
    // message would quote all of it.
    const Engine::JsonFile parsed = Engine::ParseJson("[\"" + std::string(1 << 20, 'x'), "x.json");
    EXPECT_TRUE(parsed.Error.starts_with("malformed JSON: [0]: parse error at line 1, column ")) << parsed.Error;
    EXPECT_LT(parsed.Error.size(), 300u);
}

TEST(JsonFile, NestingUpToTheLimitAndLargeNumbersReadAsWritten) {
    // Exactly 64 arrays pass; the number inside them is not a level of its own.
    const Engine::JsonFile deep = Engine::ParseJson(Nested(64, "1"), "x.json");
    ASSERT_TRUE(deep) << deep.Error;
    const Engine::JsonFile numbers =
        Engine::ParseJson(R"({"a": 1.7e308, "b": -9223372036854775808, "c": 18446744073709551615, "a": 2})", "x.json");
    ASSERT_TRUE(numbers) << numbers.Error;
    EXPECT_EQ((*numbers.Value)["a"], 2) << "a repeated member: the last one counts";
    EXPECT_EQ((*numbers.Value)["c"].get<std::uint64_t>(), 18446744073709551615u);
    // The text is two bytes long and the size limit is one.
    EXPECT_FALSE(Engine::ParseJson("{}", "x.json", Engine::JsonLimits{1, 64})) << "beyond the size limit";
}

TEST(JsonFile, ShownValuesAreShortAndBuiltFromTheirStartOnly) {
    json huge = json::array();
    for (int i = 0; i < 1'000'000; ++i) huge.push_back(i);
    // The result is 40 characters with the dots counted in. Likewise the limit of 10 below leaves
    // seven brackets and three dots.
    EXPECT_EQ(Engine::JsonShown(huge), "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,1...");
    EXPECT_EQ(Engine::JsonShown(json(std::string(1 << 20, 'y'))), "\"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...");
    EXPECT_EQ(Engine::JsonShown(json::parse(R"({"a": [1, {"b": null}]})")), R"({"a":[1,{"b":null}]})");
    EXPECT_EQ(Engine::JsonShown(json::parse(Nested(64)), 10), "[[[[[[[...");
}

TEST(JsonFile, ReadsOnlyRegularFiles) {
    const fs::path dir = TestSupport::MakeTempDir("jsonfile");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(dir / "good.json") << R"({"a": 1})";
    EXPECT_TRUE(Engine::ReadJsonFile(dir / "good.json"));
    const Engine::JsonFile missing = Engine::ReadJsonFile(dir / "absent.json");
    EXPECT_TRUE(missing.NotFound);
    EXPECT_EQ(missing.Text(), (dir / "absent.json").string() + ": file not found");
    const Engine::JsonFile folder = Engine::ReadJsonFile(dir);
    EXPECT_FALSE(folder.NotFound);
    EXPECT_EQ(folder.Error, "cannot read: Is a directory");
    fs::remove_all(dir);
}

TEST(JsonFile, RequiredNumbersNameTheirRange) {
    EXPECT_EQ(Engine::RequireNumber(json(25), "Car.Speed", 0, 200), 25.f);
    // Too large, wrong type, null and too small: all four must give the same wording, with the
    // offending value shown at the end.
    for (const json& bad : {json(1e30), json("fast"), json(nullptr), json(-1)}) {
        try {
            Engine::RequireNumber(bad, "Car.Speed", 0, 200);
            ADD_FAILURE() << bad.dump();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Car.Speed: expected a number from 0 to 200, got " + Engine::JsonShown(bad));
        }
    }
}

// A server's answer: deep nesting is a discarded value, not a value that ends the game when it is
// written out again; brackets and escaped quotes inside strings do not count.
TEST(JsonFile, UntrustedTextNestedTooDeepIsDiscarded) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_TRUE(Engine::ParseUntrusted(deep).is_discarded());
    EXPECT_TRUE(Engine::ParseUntrusted<nlohmann::ordered_json>("{\"a\": " + deep + "}").is_discarded());
    // The limit is 3, and the object with the two arrays of "b" uses all of it. Counting the eight
    // brackets inside the string, or taking the escaped quote for its end, would get this text
    // refused.
    const auto ok = Engine::ParseUntrusted(R"({"a": "[[[[ \" {{{{", "b": [[1]]})", 3);
    ASSERT_TRUE(ok.is_object());
    EXPECT_EQ(ok["b"][0][0], 1);
    EXPECT_TRUE(Engine::ParseUntrusted("{not json").is_discarded());
}

}  // namespace
