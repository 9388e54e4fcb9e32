/*
 * Checks that parseJson accepts exactly one well-formed value. It must reject comments, trailing
 * data, bad UTF-8, embedded NULs and nesting past kMaxJsonDepth. It also checks that writeJson
 * emits compact text with sorted keys that parses back to the same value. writeJson must return
 * nothing for invalid UTF-8, NaN, infinities or over-deep values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/foundation/Json.h"

namespace kit {
namespace {

using namespace std::string_literals;

// Builds depth opening brackets followed by as many closing ones, e.g. nested(3) is "[[[]]]",
// arrays three levels deep.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(Json, ParseIsStrict) {
    struct Case {
        const char* label;
        std::string text;
        bool valid;
    };
    // The NUL cases use the s suffix so the NUL and what follows stay in the std::string; a plain
    // literal would stop at the NUL.
    const Case cases[] = {
        {"object", R"({"a":[1,2.5,"x",null,true]})", true},
        {"a lone number", "3", true},
        {"a lone string", R"("x")", true},
        {"null", "null", true},
        {"surrounding whitespace", " \n{}\t ", true},
        {"trailing garbage", "{} x", false},
        {"two values", "{}{}", false},
        {"line comment", "// note\n{}", false},
        {"block comment", "{/* note */}", false},
        {"trailing comma", "[1,]", false},
        {"empty text", "", false},
        {"single quotes", "{'a':1}", false},
        {"invalid UTF-8 in a string", "\"\xff\xfe\"", false},
        {"a truncated sequence", "\"\xe2\x82\"", false},
        {"deep but allowed", nested(kMaxJsonDepth), true},
        {"too deep", nested(kMaxJsonDepth + 1), false},
        {"brackets inside strings do not count", "[\"" + std::string(1000, '[') + "\"]", true},
        {"a huge unclosed nesting", std::string(1'000'000, '['), false},
        // The parser stops at a NUL; the text must not.
        {"garbage after a NUL", "{\"a\":1}\0garbage"s, false},
        {"a NUL after the value", "{}\0"s, false},
        {"a NUL alone", "\0"s, false},
        {"a NUL first", "\0{}"s, false},
        {"a NUL inside a string", "[\"a\0b\"]"s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseJson(c.text).has_value(), c.valid) << c.label;
    }
    // The text is valid, so the optional holds a value and -> may dereference it.
    EXPECT_EQ(parseJson(R"({"a":{"b":"c"}})")->at("a").at("b"), "c");
}

TEST(Json, WriteIsCompactAndRefusesWhatJsonCannotCarry) {
    const Json value = {{"clock", {{"rim", "circle"}, {"list", {1, 2}}}}};
    // Keys come out sorted ("list" before "rim") with no whitespace between tokens.
    EXPECT_EQ(writeJson(value), R"({"clock":{"list":[1,2],"rim":"circle"}})");
    EXPECT_EQ(parseJson(*writeJson(value)), value);

    EXPECT_FALSE(writeJson(Json("\xff")));
    EXPECT_FALSE(writeJson(Json{{"key", {"ok", "bad \xc3"}}}));
    EXPECT_FALSE(writeJson(Json::object({{"\xff", 1}})));
    EXPECT_FALSE(writeJson(Json(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(writeJson(Json::array({std::numeric_limits<double>::infinity()})));

    Json deep = Json::array();
    // Starting from one empty array, each pass wraps another level, ending above kMaxJsonDepth.
    for (int i = 0; i < kMaxJsonDepth + 1; ++i) deep = Json::array({deep});
    EXPECT_FALSE(writeJson(deep));
    // A valid multibyte sequence is written through byte for byte, not refused or escaped.
    EXPECT_EQ(writeJson(Json("caf\xc3\xa9")), "\"caf\xc3\xa9\"");
}

}  // namespace
}  // namespace kit
