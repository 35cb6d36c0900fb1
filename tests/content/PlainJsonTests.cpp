// The quick reader must build exactly what nlohmann's parser builds, and decline whatever it does not
// take, so the full parser's answer and messages stand for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/PlainJson.h"

namespace {

using Engine::content_detail::ReadPlainJson;

// dump() tells 1 from 1u from 1.0, which == does not.
void ExpectSameAsParser(const std::string& text) {
    SCOPED_TRACE(text);
    nlohmann::json quick;
    ASSERT_TRUE(ReadPlainJson(text, quick));
    const nlohmann::json full = nlohmann::json::parse(text);
    EXPECT_EQ(quick.dump(), full.dump());
    EXPECT_EQ(quick, full);
}

TEST(PlainJson, BuildsWhatTheParserBuilds) {
    for (const char* text : {
             R"({"entities": [{"name": "A", "transform": {"position": [1, -2.5, 3e2]}, "active": false}]})",
             R"(  [ ]  )", R"({})", R"([[], {}, [[[]]], {"a": {"b": {}}}])", "true", "false", "null", R"("")",
             // Numbers: unsigned, signed, too big for either (a double then), fractions, exponents, zeros.
             "[0, -0, 7, -7, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
             "[0.0, -0.0, 1.5, -1.25e-3, 2E+10, 1e-400, 0.1, 123456789.123456789]",
             // Strings: the short escapes, a DEL byte, spaces inside.
             R"(["a\"b\\c\/d", "\b\f\n\r\t", "x y z", "del)" "\x7f" R"("])",
             "\t\r\n{ \"k\" :\n1 ,\"l\":[ 2 ] }\n",
             // \u escapes: one byte, two, three, a surrogate pair, NUL, either case of hex digits.
             R"(["\u0041\u00e9\u2699\uD83C\uDF55\u0000\uFFFF\ud7ff\uE000"])",
             // UTF-8 of two, three and four bytes, at the edges of what is well formed.
             "[\"caf\xc3\xa9\", \"\xe2\x86\x92 \xe0\xa0\x80 \xed\x9f\xbf\", \"\xf0\x9f\x8d\x95 \xf4\x8f\xbf\xbf\"]",
         })
        ExpectSameAsParser(text);
}

TEST(PlainJson, DeclinesWhatItDoesNotTakeAndLeavesTheOutputAlone) {
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    for (const std::string text : {
             // Faults of every kind.
             std::string(""), std::string("   "), std::string("{"), std::string("[1,]"), std::string("{\"a\" 1}"),
             std::string("{\"a\": 1,}"), std::string("[01]"), std::string("[1.]"), std::string("[.5]"),
             std::string("[1e]"), std::string("[-]"), std::string("[+1]"), std::string("tru"), std::string("nul"),
             std::string("[true false]"), std::string("{} {}"), std::string("{a: 1}"), std::string("['a']"),
             std::string("\"open"), std::string("\"tab\there\""), std::string("\"\\x\""), std::string("// c\n{}"),
             // Text that is not well-formed UTF-8: overlong, a surrogate, past U+10FFFF, cut short, a stray byte.
             std::string("[\"\xc0\xaf\"]"), std::string("[\"\xe0\x80\xaf\"]"), std::string("[\"\xed\xa0\x80\"]"),
             std::string("[\"\xf4\x90\x80\x80\"]"), std::string("[\"\xe2\x86\"]"), std::string("[\"\x80\"]"),
             std::string("[\"\xff\"]"),
             // Bad \u escapes: short, not hex, a lone or reversed surrogate.
             std::string(R"(["\u12"])"), std::string(R"(["\u12G4"])"), std::string(R"(["\uD83C"])"),
             std::string(R"(["\uD83Cx"])"), std::string(R"(["\uDF55\uD83C"])"), std::string(R"(["\uD83C\u0041"])"),
             // Valid, but the full parser's: repeated keys, huge numbers, deep nesting.
             std::string(R"({"a": 1, "a": 2})"),
             std::string("[1e400]"), std::string("[-1e400]"), deep,
         }) {
        SCOPED_TRACE(text);
        nlohmann::json out = "kept";
        EXPECT_FALSE(ReadPlainJson(text, out));
        EXPECT_EQ(out, "kept");
    }
}

// Every shipped file it takes comes out as the parser reads it.
TEST(PlainJson, ShippedContentReadsAsTheParserReadsIt) {
    int taken = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SLICEFALL_CONTENT)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        nlohmann::json quick;
        if (!ReadPlainJson(text.str(), quick)) continue;
        ++taken;
        EXPECT_EQ(quick.dump(), nlohmann::json::parse(text.str()).dump()) << entry.path();
    }
    EXPECT_GT(taken, 10);
}

}  // namespace
