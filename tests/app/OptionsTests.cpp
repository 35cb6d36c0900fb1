/*
 * Hands argument lists to the parser and compares the resulting options or error text with what is
 * expected, then checks how a content folder is chosen on a real directory tree. A parse gives one
 * result that carries both the options and an error, so a test looks at Ok() before it relies on
 * the options of a longer command line. Refusals are table-driven: a row pairs the input with a
 * piece of text that the error must contain. Endpoint addresses go both through the checking
 * function and through the parser, which must agree. The folder test depends on its order, since
 * later steps add candidates beside the earlier ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Options.h"

using namespace Slicefall;

namespace {
// The list starts with the first real argument; there is no program name in front of it.
ParseResult Parse(std::vector<std::string> args) { return ParseCommandLine(args); }
}  // namespace

TEST(CommandLine, DefaultsWithoutArguments) {
    // Later tests read values from frames, screenshot and autoplay, so here false means "not
    // given", which differs from any value a user could pass.
    const ParseResult r = Parse({});
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.frames);
    EXPECT_FALSE(r.options.screenshot);
    EXPECT_FALSE(r.options.autoplay);
    EXPECT_EQ(r.options.seed, 0u);
    EXPECT_EQ(r.options.width, 540);
    EXPECT_EQ(r.options.height, 960);
}

TEST(CommandLine, EveryFlagInBothSpellings) {
    // The first list gives values as separate arguments, the second joins them with "=". Switches
    // such as --headless take no value and look the same in both.
    const ParseResult a = Parse({"--headless", "--frames", "30", "--seed", "42", "--content", "c", "--data-dir", "d",
                                 "--reset-progress", "--autoplay", "--notch", "80", "--size", "720x1280", "--levels", "4",
                                 "--demo"});
    const ParseResult b = Parse({"--headless", "--frames=30", "--seed=42", "--content=c", "--data-dir=d",
                                 "--reset-progress", "--autoplay", "--notch=80", "--size=720x1280", "--levels=4",
                                 "--demo"});
    for (const ParseResult* r : {&a, &b}) {
        ASSERT_TRUE(r->Ok()) << r->error;
        const AppOptions& o = r->options;
        EXPECT_TRUE(o.headless);
        EXPECT_EQ(o.frames, 30);
        EXPECT_EQ(o.seed, 42u);
        EXPECT_EQ(o.contentDir, "c");
        EXPECT_EQ(o.dataDir, "d");
        EXPECT_TRUE(o.resetProgress);
        // A bare --autoplay means "bot". In both lists another flag follows it, and that flag must
        // not be swallowed as its value.
        EXPECT_EQ(o.autoplay, "bot");
        EXPECT_EQ(o.notch, 80);
        EXPECT_EQ(o.width, 720);
        EXPECT_EQ(o.height, 1280);
        EXPECT_EQ(o.levels, 4);
        EXPECT_TRUE(o.demo);
    }
    EXPECT_EQ(Parse({"--autoplay=hold"}).options.autoplay, "hold");
    // --level stands alone here, while --levels is refused without --autoplay.
    EXPECT_EQ(Parse({"--level", "7"}).options.level, 7);
    EXPECT_EQ(Parse({"--level=12"}).options.level, 12);
    EXPECT_EQ(Parse({"--screenshot", "shot.png", "--frames", "60"}).options.screenshot, "shot.png");
    EXPECT_TRUE(Parse({"--help"}).options.help);
    EXPECT_TRUE(Parse({"-h"}).options.help);
}

TEST(CommandLine, BadArgumentsAreRefusedWithAReason) {
    struct Case {
        // Arguments that must be refused as a whole.
        std::vector<std::string> args;
        // Text that the error must contain; it need not be the full message.
        const char* mentions;
    };
    // "--level" is also the beginning of "--levels", so the --level rows ask for more of the
    // message to prove that the right flag is blamed. The long seed is all digits but exceeds any
    // 64-bit integer, so it tests overflow and not spelling.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--levels", "0"}, "--levels"},
        {{"--levels", "two"}, "--levels"},
        {{"--level", "0"}, "--level needs a level number"},
        {{"--level", "-2"}, "--level needs a level number"},
        {{"--level", "3rd"}, "--level needs a level number"},
        {{"--level"}, "--level needs a value"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "99999999999999999999999"}, "--seed"},
        {{"--screenshot="}, "--screenshot"},
        {{"--autoplay=sometimes"}, "--autoplay"},
        {{"--headless=yes"}, "--headless=yes"},
        {{"--notch", "5000"}, "--notch"},
        {{"--size", "10x10"}, "--size"},
        {{"--size", "wide"}, "--size"},
        {{"--headless", "--screenshot", "a.png"}, "--headless"},
        {{"--analytics-endpoint", "ftp://reports"}, "--analytics-endpoint"},
        {{"--analytics-endpoint="}, "--analytics-endpoint"},
        // Without the bot nothing counts levels: the flag would be ignored.
        {{"--levels", "3"}, "--levels counts the levels the bot plays and needs --autoplay"},
        {{"--headless", "--levels=3"}, "--levels counts the levels the bot plays and needs --autoplay"},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.Ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << "error was: " << r.error;
    }
}

TEST(CommandLine, AnalyticsEndpointTakesAnHttpAddress) {
    const ParseResult r = ParseCommandLine({"--analytics-endpoint", "https://reports.example/v1"});
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.options.analyticsEndpoint, "https://reports.example/v1");
    // Without the flag the option has no value at all, which is different from an empty address;
    // "--analytics-endpoint=" is an error.
    EXPECT_FALSE(ParseCommandLine({}).options.analyticsEndpoint.has_value());
}

TEST(CommandLine, AnEndpointThatCouldNeverBeSentToIsAUsageErrorSayingWhatIsWrong) {
    const struct {
        // A std::string, so that a row can hold control characters built at run time or from
        // escapes.
        std::string url;
        const char* problem;  // empty: accepted
    } cases[] = {
        {"http://reports.example/v1", ""},
        {"https://127.0.0.1:8443/collect?x=1", ""},
        {"http://[::1]:9000/c", ""},
        {"http://localhost:1", ""},
        {"http://reports.example:65535", ""},
        {"http://reports.example/v1\r\nX-Injected: 1", "holds a line break"},
        {"http://reports.example/a\nb", "holds a line break"},
        {"http://reports.example/a b", "holds a space"},
        {std::string("http://reports.example/\x01"), "holds a control character"},
        {"http://reports.example/\x7f", "holds a control character"},
        {"http:///v1", "has no host"},
        {"http://:8080/v1", "has no host"},
        {"https://", "has no host"},
        {"http://[]:80/", "has no host"},
        {"http://reports.example:0/", "has a port outside 1 to 65535"},
        {"http://reports.example:65536/", "has a port outside 1 to 65535"},
        {"http://reports.example:/", "has a port outside 1 to 65535"},
        {"http://reports.example:80x/", "has a port outside 1 to 65535"},
        {"http://user:pw@reports.example/", "carries a user name or password"},
        {"http://rep_orts.example/", "has a bad character in its host"},
        {"ftp://reports.example/", "is not an http:// or https:// address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The function returns the bare problem and must match exactly; the parser's error may
        // wrap it in more words, so below it is searched for.
        EXPECT_EQ(EndpointProblem(c.url), c.problem);
        const ParseResult r = ParseCommandLine({"--analytics-endpoint", c.url});
        // An empty problem means acceptance, so the parser must succeed in just those rows.
        EXPECT_EQ(r.Ok(), std::string(c.problem).empty()) << r.error;
        if (!r.Ok()) {
            EXPECT_NE(r.error.find(c.problem), std::string::npos) << r.error;
            // The message never carries the control characters it complains about.
            EXPECT_EQ(r.error.find_first_of("\r\n\x01\x7f"), std::string::npos);
        }
    }
}

TEST(CommandLine, UsageNamesEveryFlag) {
    const std::string usage = Usage("slicefall");
    // The list is written by hand: a new flag is checked here once it is added to it.
    for (const char* flag : {"--headless", "--autoplay", "--screenshot", "--frames", "--content", "--data-dir",
                             "--reset-progress", "--seed", "--help", "--notch", "--analytics-endpoint"})
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

TEST(ContentDirectory, ExplicitThenInstalledThenSourceTree) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time apart, and the removal clears
    // what an earlier run with the same id left behind.
    const fs::path base = fs::temp_directory_path() / ("slicefall-content-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "bin");
    fs::create_directories(base / "source-content");
    fs::create_directories(base / "mine");

    AppOptions o;
    // With no explicit folder and nothing installed, the source tree is the one candidate that
    // exists.
    EXPECT_EQ(ResolveContentDirectory(o, base / "bin", base / "source-content"), base / "source-content");
    // Finding nothing is reported as an empty path, not as an exception.
    EXPECT_EQ(ResolveContentDirectory(o, base / "bin", base / "missing"), fs::path());

    fs::create_directories(base / "share" / "slicefall" / "content");
    // The installed folder is ../share/slicefall/content seen from bin. It wins although the
    // source tree still exists, which proves the order.
    EXPECT_EQ(ResolveContentDirectory(o, base / "bin", base / "source-content"),
              (base / "share" / "slicefall" / "content").lexically_normal());

    o.contentDir = (base / "mine").string();
    // The folder is empty and still accepted: its contents are not looked at in this step.
    EXPECT_EQ(ResolveContentDirectory(o, base / "bin", base / "source-content"), base / "mine");
    // A named folder that is absent must throw, even though the installed and source folders are
    // there to fall back on.
    o.contentDir = (base / "nope").string();
    try {
        ResolveContentDirectory(o, base / "bin", base / "source-content");
        // Reached when nothing was thrown. It records the failure and goes on, so the tree is
        // still removed.
        ADD_FAILURE() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("nope: content:"), std::string::npos) << e.what();
    }
    fs::remove_all(base);
}
