/*
 * Tests the parsing that turns a host's command line and an environment-style variable into a
 * window request. parseWindowID accepts only nonzero decimal or 0x/0X hex ids that fit in 32 bits.
 * parseX11HostArguments picks own, root or handed window by precedence and returns the leftover
 * arguments or a one-line error. quotedForMessage makes outside text short and printable for such
 * errors. Each test is table-driven, and the text streamed after an expectation names the failing
 * case.
 */
#include <gtest/gtest.h>

#include "kit/x11/X11WindowRequest.h"

using namespace kit;
using Kind = X11WindowRequest::Kind;

// Rules the table pins down: "012" is decimal 12, not octal; zero is rejected in every spelling;
// signs, surrounding spaces, a bare "0x" and trailing junk are rejected; 4294967295 and 0xffffffff
// are the largest accepted, so one more in either base fails, as does a value far beyond any
// integer width.
TEST(X11WindowRequest, WindowIdsAreDecimalOrHexAndNothingElse) {
    const struct {
        const char* text;
        std::optional<unsigned long> id;
    } cases[] = {
        {"12345", 12345},
        {"0x1a00007", 0x1a00007},
        {"0X1A00007", 0x1a00007},
        {"4294967295", 4294967295UL},
        {"0xffffffff", 0xffffffffUL},
        {"012", 12},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"0x0", std::nullopt},
        {"0x", std::nullopt},
        {"x12", std::nullopt},
        {"12abc", std::nullopt},
        {"0x12g", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"0x-5", std::nullopt},
        {"0x+5", std::nullopt},
    };
    // The text is echoed in quotes so that failures on the empty and whitespace cases are
    // readable.
    for (const auto& c : cases) EXPECT_EQ(parseWindowID(c.text), c.id) << '"' << c.text << '"';
}

// Precedence read from the table: any explicit id, in either spelling, wins and the last one
// counts; otherwise the later of -window and -root decides; -root defers to a set, nonempty
// variable, while -window ignores the variable even when it is garbage; with no flags a set
// variable hands its window over.
TEST(X11WindowRequest, AnExplicitIdWinsThenWindowOrRootWhicheverIsLastAndRootDefersToTheVariable) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* variable;
        // Own and root requests carry id 0, so the comparison covers both kind and id.
        X11WindowRequest request;
        // The arguments left once recognised flags and their values are removed, in their original
        // order.
        std::vector<std::string> rest;
    } cases[] = {
        {"nothing: own window", {}, nullptr, {Kind::ownWindow, 0}, {}},
        {"-window: own window", {"-window"}, nullptr, {Kind::ownWindow, 0}, {}},
        {"-root", {"-root"}, nullptr, {Kind::rootWindow, 0}, {}},
        {"empty variable is unset", {"-root"}, "", {Kind::rootWindow, 0}, {}},
        {"-window-id", {"-window-id", "77"}, nullptr, {Kind::handedWindow, 77}, {}},
        {"--window-id=", {"--window-id=0x4d"}, nullptr, {Kind::handedWindow, 77}, {}},
        {"variable alone", {}, "0x4d", {Kind::handedWindow, 77}, {}},
        {"variable over -root", {"-root"}, "78", {Kind::handedWindow, 78}, {}},
        {"explicit over variable", {"-window-id", "77"}, "78", {Kind::handedWindow, 77}, {}},
        {"the last id counts", {"-window-id", "5", "-window-id", "6"}, nullptr, {Kind::handedWindow, 6}, {}},
        {"-window over the variable", {"-window"}, "78", {Kind::ownWindow, 0}, {}},
        {"-window over a garbage variable", {"-window"}, "junk\n", {Kind::ownWindow, 0}, {}},
        {"--window", {"--window"}, "78", {Kind::ownWindow, 0}, {}},
        {"--root", {"--root"}, nullptr, {Kind::rootWindow, 0}, {}},
        {"--root defers to the variable", {"--root"}, "0x4e", {Kind::handedWindow, 78}, {}},
        {"-root then -window", {"-root", "-window"}, "78", {Kind::ownWindow, 0}, {}},
        {"-window then -root", {"-window", "-root"}, "78", {Kind::handedWindow, 78}, {}},
        {"-window then -root, no variable", {"-window", "-root"}, nullptr, {Kind::rootWindow, 0}, {}},
        {"explicit over -window", {"-window-id", "77", "-window"}, "78", {Kind::handedWindow, 77}, {}},
        {"explicit over --root", {"--root", "--window-id", "77"}, "78", {Kind::handedWindow, 77}, {}},
        {"other arguments pass through",
         {"-preview", "-window-id", "9", "x"},
         nullptr,
         {Kind::handedWindow, 9},
         {"-preview", "x"}},
    };
    for (const auto& c : cases) {
        // A null variable means unset, and the "empty variable is unset" case shows that an empty
        // string behaves the same.
        const X11HostArguments parsed = parseX11HostArguments(c.args, c.variable);
        EXPECT_EQ(parsed.error, "") << c.name;
        EXPECT_EQ(parsed.request, c.request) << c.name;
        EXPECT_EQ(parsed.rest, c.rest) << c.name;
    }
}

// Each case must fail: a missing or unparseable explicit id, a zero explicit id even with a good
// variable, an id carrying control bytes and 200 extra characters, and a garbage variable both
// under -root and with no flags.
TEST(X11WindowRequest, AnIdThatCannotBeTrustedIsAOneLineError) {
    const struct {
        std::vector<std::string> args;
        const char* variable;
    } cases[] = {
        {{"-window-id"}, nullptr},
        {{"-window-id", "junk"}, nullptr},
        {{"-window-id", "0"}, "77"},  // a bad explicit id is not rescued by the variable
        {{"-window-id", std::string("7\n\x1b[2J") + std::string(200, 'x')}, nullptr},
        {{"-root"}, "junk\nmore"},
        {{}, "-1"},
    };
    for (const auto& c : cases) {
        const X11HostArguments parsed = parseX11HostArguments(c.args, c.variable);
        // Whatever the input, the error has to be a single line without newline or escape bytes
        // and under 120 characters.
        EXPECT_FALSE(parsed.error.empty());
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\x1b'), std::string::npos) << parsed.error;
        EXPECT_LT(parsed.error.size(), 120u) << parsed.error;
    }
}

TEST(X11WindowRequest, TextFromOutsideIsQuotedPrintableAndShort) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", "\"\""},
        {":0", "\":0\""},
        {"a\nb\tc\x7f", "\"a?b?c?\""},
        {"\x1b]0;title\x07\x1b[2J", "\"?]0;title??[2J\""},
        {"caf\xc3\xa9 \x9b"
         "31m",
         "\"caf?? ?31m\""},  // a C1 introducer among the rest
        {std::string(64, 'x'), "\"" + std::string(64, 'x') + "\""},
        {std::string(100'000, 'x'), "\"" + std::string(64, 'x') + "...\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedForMessage(c.text), c.quoted) << c.quoted;
}
