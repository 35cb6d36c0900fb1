// Runs the slicefall program itself: exit statuses, the headless run and an off-screen screenshot.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "app/DemoScene.h"
#include "engine/core/Preferences.h"

namespace fs = std::filesystem;

namespace {

// A status of -1 means there was no normal exit: the pipe could not be opened, or the process
// behind it ended in another way.
struct RunResult {
    int status = -1;
    std::string output;
};

// The shell runs this line, so env may be an assignment, a command such as env -u, or whole
// statements ending in a semicolon. The program path is quoted here, but args is passed as it is,
// so callers must quote paths inside it themselves. Error output is merged into the same text.
RunResult RunAt(const std::string& program, const std::string& args, const std::string& env = "") {
    const std::string command = env + " '" + program + "' " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    // Lines longer than the buffer arrive in pieces and are joined again in output. Reading goes
    // on to the end before pclose, so the program cannot get stuck on a full pipe while it is
    // being waited for.
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
    // pclose returns a wait status, not an exit code, so it has to be unpacked.
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Runs the program where it was built; a test that cares about the program's own location calls
// RunAt directly.
RunResult RunProgram(const std::string& args, const std::string& env = "") { return RunAt(SLICEFALL_PROGRAM, args, env); }

// Gives an empty folder that the caller removes. A second call with the same tag in one process
// wipes the first folder, so folders needed together must have different tags.
fs::path TempDir(const std::string& tag) {
    const fs::path dir = fs::temp_directory_path() / ("slicefall-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct Image {
    int width = 0, height = 0;
    // Four bytes per pixel, row by row from the top. It stays empty when the file could not be
    // decoded.
    std::vector<unsigned char> rgba;
    // Does no bounds check, so a test must establish the image's size first. In an image 540 wide,
    // pixel (2, 1) starts at byte (1 * 540 + 2) * 4 = 2168. Alpha is left out.
    std::array<int, 3> At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

Image Load(const fs::path& file) {
    Image img;
    int channels = 0;
    // The last argument asks for four channels whatever the file stores, which At relies on;
    // channels receives the file's own count and is not used further.
    unsigned char* data = stbi_load(file.c_str(), &img.width, &img.height, &channels, 4);
    if (data) {
        // The pixels are copied because stb's buffer is freed right after.
        img.rgba.assign(data, data + static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4);
        stbi_image_free(data);
    }
    return img;
}

// Compares channel by channel with a tolerance of 24 steps to allow for shading and rounding. A
// component of 0.5 becomes 128, so 104 to 152 would match. Faint edge pixels of the letters,
// blended with the background, fall outside and are not counted.
bool IsTitleColour(const std::array<int, 3>& p) {
    const Engine::Color c = Slicefall::kTitleColor;
    const int want[3] = {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                         static_cast<int>(std::lround(c.b * 255))};
    for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - want[k]) > 24) return false;
    return true;
}

// Pixels of the title colour in rows [top, bottom) counted from the top of the image.
int TitlePixels(const Image& img, int top, int bottom) {
    int n = 0;
    // The clamping allows a band that reaches past the image; an empty or reversed band counts
    // zero.
    for (int y = std::max(0, top); y < std::min(img.height, bottom); ++y)
        for (int x = 0; x < img.width; ++x) n += IsTitleColour(img.At(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(Program, BadFlagPrintsUsageAndExitsTwo) {
    const RunResult r = RunProgram("--no-such-flag");
    // Status 2 stands for a command line that cannot be obeyed; the tests below expect 1 when a
    // run itself fails.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("--no-such-flag"), std::string::npos);
    EXPECT_NE(r.output.find("usage:"), std::string::npos);
    EXPECT_EQ(RunProgram("--frames nine").status, 2);
}

TEST(Program, LevelFlagStartsAtThatLevelOrExitsTwo) {
    // 999 is a well-formed level number, so the refusal depends on how many levels the build has.
    // It still counts as a usage error.
    const RunResult beyond = RunProgram("--headless --frames 1 --level 999", "env -u DISPLAY SDL_AUDIODRIVER=none");
    EXPECT_EQ(beyond.status, 2);
    EXPECT_NE(beyond.output.find("--level 999: the build has levels 1 to"), std::string::npos) << beyond.output;
    // The demo has no numbered levels, so the two flags contradict each other.
    const RunResult demo = RunProgram("--headless --demo --frames 1 --level 2", "env -u DISPLAY SDL_AUDIODRIVER=none");
    EXPECT_EQ(demo.status, 2);
    EXPECT_NE(demo.output.find("--level needs the game's content"), std::string::npos) << demo.output;
    EXPECT_EQ(RunProgram("--headless --frames 1 --level 0").status, 2);
    // The bot stops after one level, so no frame count is needed, and the level's name in the
    // output shows where the run began.
    const RunResult third = RunProgram("--headless --autoplay --levels 1 --level 3", "env -u DISPLAY SDL_AUDIODRIVER=none");
    EXPECT_EQ(third.status, 0) << third.output;
    EXPECT_NE(third.output.find("\"Level3\""), std::string::npos) << third.output;
}

TEST(Program, HelpExitsZero) {
    const RunResult r = RunProgram("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("--screenshot"), std::string::npos);
}

TEST(Program, AnUnusableDataDirectoryExitsOneNamingIt) {
    // A regular file stands where a parent folder is needed. Creating a folder below it fails
    // whatever rights the user has, so the test also works as root.
    const fs::path blocker = fs::temp_directory_path() / ("slicefall-blocker-" + std::to_string(::getpid()));
    std::ofstream(blocker) << "a file, not a directory";
    const RunResult r = RunProgram("--headless --frames 1 --data-dir '" + (blocker / "data").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("data directory " + (blocker / "data").string()), std::string::npos) << r.output;
    fs::remove(blocker);
}

TEST(Program, MissingContentDirectoryExitsOneNamingIt) {
    // Content named explicitly must exist; the run ends instead of turning to the default content.
    const RunResult r = RunProgram("--headless --frames 2 --content /nonexistent/slicefall-content");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("/nonexistent/slicefall-content: content:"), std::string::npos) << r.output;
}

TEST(Program, HeadlessRunsTheRequestedFramesWithoutADevice) {
    // No display and no audio device: a headless run must not need either.
    const RunResult r = RunProgram("--headless --demo --frames 90 --seed 3", "env -u DISPLAY SDL_AUDIODRIVER=none");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("headless demo done: 90 frames"), std::string::npos) << r.output;
    // The scripted finger holds, so one second in the knife has dropped well below its start height.
    const auto at = r.output.find("frame  60  t=1.00s  y=");
    // An assertion, because the next line computes a position from it.
    ASSERT_NE(at, std::string::npos) << r.output;
    // The searched text is 22 characters long, so the number starts right behind it; stof stops at
    // the first character that is not part of a number.
    const float y = std::stof(r.output.substr(at + 22));
    EXPECT_LT(y, 12.0f);
    EXPECT_GT(y, 0.0f);
}

TEST(Program, HeadlessKeepsProgressInTheDataDirectory) {
    const fs::path dir = TempDir("data");
    const RunResult r = RunProgram("--headless --frames 1 --reset-progress --data-dir '" + dir.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    // One regular file of any name is enough here; the file name is checked further down.
    bool storeWritten = false;
    for (const auto& entry : fs::directory_iterator(dir)) storeWritten |= entry.is_regular_file();
    EXPECT_TRUE(storeWritten);
    // The store is closed at the end of the run, its journal folded into the file, so the next start
    // has none to read back; what the run stored is in the file alone.
    EXPECT_FALSE(fs::exists(dir / "preferences.sqlite3-wal"));
    // Opened after the journal check on purpose: a store opened by the test could create a journal
    // of its own and spoil that check.
    EXPECT_EQ(Engine::SqlitePreferencesStore(dir / "preferences.sqlite3").Find("sound-enabled"), 0);
    fs::remove_all(dir);
}

// A content root with one scene: a camera, a red box in the middle and a rich-text label across the
// top of the screen.
fs::path WriteContent(const std::string& tag, const std::string& labelFields) {
    // labelFields is pasted unchanged into the label's JSON object, so a caller can supply valid
    // fields or a deliberate mistake. The caller removes the folder.
    const fs::path dir = TempDir(tag);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "assets" / "materials");
    std::ofstream(dir / "build.json") << R"({"scenes": ["Game"]})";
    // The scene refers to this as "materials/Red": relative to assets and without the extension.
    // Being unlit, it shows its exact colour.
    std::ofstream(dir / "assets" / "materials" / "Red.json") << R"({"type": "MaterialAsset", "shader": "Unlit", "color": [1, 0, 0]})";
    // The label's anchors run from 0.8 to 1 of the height, counted from the bottom, which makes it
    // the top fifth of the picture.
    std::ofstream(dir / "scenes" / "Game.json") << R"({"entities": [
      {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -10]},
       "components": [{"type": "Camera", "backgroundColor": [0, 0, 0]}]},
      {"name": "Box", "components": [
        {"type": "PrimitiveMesh", "kind": "Box", "size": [2, 2, 2]},
        {"type": "MeshMaterials", "materials": [{"asset": "materials/Red"}]}]},
      {"name": "Title", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0.8], "anchorMax": [1, 1]},
        {"type": "RichText", )" + labelFields + R"(}]}
    ]})";
    return dir;
}

TEST(Program, ContentScenesReplaceTheDemo) {
    const fs::path dir = WriteContent("content-ok", R"("text": "<b>Ready</b>", "fontSize": 60, "color": [0, 1, 0])");
    // First without drawing, to show that the content loads and runs; the screenshot then checks
    // what it looks like.
    const RunResult r = RunProgram("--headless --frames 5 --content '" + dir.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("headless run done: 5 frames"), std::string::npos) << r.output;

    const RunResult shot = RunProgram("--screenshot '" + (dir / "shot.png").string() + "' --frames 3 --content '" +
                                          dir.string() + "'",
                                      "SDL_AUDIODRIVER=dummy");
    // Without a successful run there is no picture to examine, so the test stops here.
    ASSERT_EQ(shot.status, 0) << shot.output;
    const Image img = Load(dir / "shot.png");
    ASSERT_EQ(img.height, 960);
    int greenTop = 0, greenBelow = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto p = img.At(x, y);
            // Clearly green pixels are text. Of 960 rows, 0 to 191 are the label's fifth and the
            // rest must have none, so text that drifts or overflows is noticed.
            if (p[1] > 200 && p[0] < 60 && p[2] < 60) (y < img.height / 5 ? greenTop : greenBelow)++;
        }
    EXPECT_GT(greenTop, 300);
    EXPECT_EQ(greenBelow, 0);
    // An exact match is possible because the material takes no light.
    EXPECT_EQ(img.At(img.width / 2, img.height / 2), (std::array<int, 3>{255, 0, 0}));  // the box
    fs::remove_all(dir);
}

TEST(Program, ContentFaultExitsOneWithFileAndField) {
    // The size is a string where the valid label above has a number.
    const fs::path dir = WriteContent("content-bad", R"("fontSize": "large")");
    const RunResult r = RunProgram("--headless --frames 5 --content '" + dir.string() + "'");
    // A fault inside the content is a failed run, not a usage error, hence 1.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("scenes/Game.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("fontSize"), std::string::npos) << r.output;
    fs::remove_all(dir);
}

// Start-up plays the game's content or says why it cannot; the built-in demo runs only with --demo.
// Each case is a content tree beside a link to the program (where it looks for its default content)
// or given with --content.
TEST(Program, StartUpNeverFallsBackToTheDemoSilently) {
    // One start-up situation: what lies in the content folder, how the program is called, and what
    // it must answer.
    struct Case {
        const char* name;
        std::string build;    // build.json
        std::vector<std::string> files;  // scene files written
        bool linkOut;         // scenes/Game.json is a link to a file outside the content root
        std::string args;     // besides --headless --frames 2
        int status;
        std::string output;   // a line the run must print
    };
    // Scene indexes count from zero, so Level1, second in the list, is scenes[1]. The text has to
    // match in one piece, so the scene path must begin at the content folder's name right after
    // "no scene file".
    const std::string missingLevel = "content/build.json: scenes[1]: no scene file content/scenes/Level1.json";
    // The first three rows share the same incomplete content and differ in the arguments: it fails
    // as default and as explicit content, and does not matter when the demo is asked for. The last
    // row shows that the same layout works when complete.
    const std::vector<Case> cases{
        {"default content missing a scene file", R"({"scenes": ["Game", "Level1"]})", {"Game"}, false, "", 1, missingLevel},
        {"the same content given with --content", R"({"scenes": ["Game", "Level1"]})", {"Game"}, false, "--content", 1,
         missingLevel},
        {"the demo asked for", R"({"scenes": ["Game", "Level1"]})", {"Game"}, false, "--demo", 0, "headless demo done: 2 frames"},
        {"an empty build list", R"({"scenes": []})", {"Game"}, false, "", 1,
         "content/build.json: scenes: the build lists no scenes"},
        {"a build without the Game scene", R"({"scenes": ["Level1"]})", {"Level1"}, false, "", 1,
         "content/build.json: scenes: the build has no \"Game\" scene"},
        {"a scene file linked out of the root", R"({"scenes": ["Game"]})", {}, true, "", 1,
         "content/build.json: scenes[0]: scene file content/scenes/Game.json escapes the content root"},
        {"complete content", R"({"scenes": ["Game"]})", {"Game"}, false, "", 0, "headless run done: 2 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = TempDir("start-up");
        // Where a program in base/bin looks for its installed content.
        const fs::path content = base / "share" / "slicefall" / "content";
        fs::create_directories(content / "scenes");
        fs::create_directories(base / "bin");
        std::ofstream(content / "build.json") << c.build;
        // A scene without entities is enough: these cases are about finding and accepting files,
        // not about what a scene holds.
        for (const std::string& scene : c.files) std::ofstream(content / "scenes" / (scene + ".json")) << R"({"entities": []})";
        if (c.linkOut) {
            std::ofstream(base / "outside.json") << R"({"entities": []})";
            // The target exists and is a valid scene, so the refusal can come from nothing but its
            // place outside the root.
            fs::create_symlink(base / "outside.json", content / "scenes" / "Game.json");
        }
        // The program finds its default content beside itself, so a link of its own is given one.
        const fs::path program = base / "bin" / "slicefall";
        std::error_code ec;
        // A symbolic link could be resolved back to the build folder, whereas a hard link is a
        // full name of its own. Hard links cannot cross file systems, so a copy takes over when
        // the temporary folder is on another one.
        fs::create_hard_link(SLICEFALL_PROGRAM, program, ec);
        if (ec) fs::copy_file(SLICEFALL_PROGRAM, program);
        // In the table "--content" is a marker; the path is added here because the folder is made
        // inside the loop.
        const std::string args = c.args == "--content" ? "--content '" + content.string() + "'" : c.args;
        const RunResult r = RunAt(program.string(), "--headless --frames 2 " + args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
        // A failed start must not mention the demo at all. The output may contain paths, so the
        // folder names used here must stay clear of that word.
        if (c.status != 0) EXPECT_EQ(r.output.find("demo"), std::string::npos) << r.output;
        // The next case uses the same tag and must start from an empty tree.
        fs::remove_all(base);
    }
}

class Screenshot : public ::testing::Test {
protected:
    // A failed run is recorded but does not stop the test, so the returned image may be empty;
    // callers assert its size before they read pixels. The 60 frames give the scene time to settle
    // into play before the picture is taken.
    static Image Take(const std::string& extra, const fs::path& dir) {
        const fs::path file = dir / "shot.png";
        const RunResult r = RunProgram("--screenshot '" + file.string() + "' --frames 60 " + extra, "SDL_AUDIODRIVER=dummy");
        EXPECT_EQ(r.status, 0) << r.output;
        return Load(file);
    }
};

TEST_F(Screenshot, ShowsALitSceneWithTheTitleInItsArea) {
    const fs::path dir = TempDir("shot");
    const Image img = Take("--demo", dir);
    // These stop the test on an empty image, since the loops and At below depend on its size.
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);

    // Not blank: many distinct colours (shading, textures, text), not one clear colour.
    std::set<int> colours;
    // Every third pixel both ways gives 180 * 320 = 57600 samples, plenty for counting colours.
    for (int y = 0; y < img.height; y += 3)
        for (int x = 0; x < img.width; x += 3) {
            const auto p = img.At(x, y);
            // Packs the three channels into one number, 0xRRGGBB, so that equal colours collapse
            // in the set.
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 200u);

    // Lit geometry in the middle: the food column shows more than flat fills.
    std::set<int> middle;
    // One column through the centre, rows 240 to 719. A few flat surfaces would give a handful of
    // colours there.
    for (int y = img.height / 4; y < img.height * 3 / 4; ++y) {
        const auto p = img.At(img.width / 2, y);
        middle.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
    EXPECT_GT(middle.size(), 30u);

    // The title's area holds text of the title colour; the colour appears nowhere else.
    const int top = static_cast<int>((1 - Slicefall::kTitleAnchorTop) * img.height);
    // Anchors count upwards from the bottom and image rows downwards from the top, hence 1 minus
    // the anchor: an anchor of 0.75 would be row 240 of 960.
    const int bottom = static_cast<int>((1 - Slicefall::kTitleAnchorBottom) * img.height);
    const int inside = TitlePixels(img, top, bottom);
    EXPECT_GT(inside, 500);
    // A fiftieth is allowed for stray pixels of a similar shade: with 5000 inside, fewer than 100
    // may lie outside.
    EXPECT_LT(TitlePixels(img, 0, top) + TitlePixels(img, bottom, img.height), inside / 50);
    fs::remove_all(dir);
}

TEST_F(Screenshot, SimulatedNotchMovesTheInterfaceDown) {
    const fs::path dir = TempDir("notch");
    const Image img = Take("--demo --notch 120", dir);
    ASSERT_EQ(img.height, 960);
    // The safe area loses 120 px at the top, so the title's band shrinks towards the bottom with it.
    const float safeHeight = 960 - 120;
    // The anchors now divide the 840 rows that are left, and the result is shifted past the notch:
    // an anchor of 0.75 would be row 120 + 210 = 330.
    const int top = 120 + static_cast<int>((1 - Slicefall::kTitleAnchorTop) * safeHeight);
    const int bottom = 120 + static_cast<int>((1 - Slicefall::kTitleAnchorBottom) * safeHeight);
    EXPECT_GT(TitlePixels(img, top, bottom), 500);
    // Not one title pixel may lie under the notch, rows 0 to 119.
    EXPECT_EQ(TitlePixels(img, 0, 120), 0);
    fs::remove_all(dir);
}

TEST_F(Screenshot, UnwritableFileExitsOne) {
    // The parent folder does not exist, so the file cannot be created.
    const RunResult r = RunProgram("--screenshot /nonexistent/dir/shot.png --frames 1", "SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("/nonexistent/dir/shot.png"), std::string::npos) << r.output;
}

// ---------------------------------------------------------------- what a hostile user tried

#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>

#include <sqlite3.h>


namespace {

// Reads the file unformatted, so white space and zero bytes are kept and two results can be
// compared byte for byte. A file that cannot be opened gives an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Program, QuittingAtTheWinPanelNeitherReplaysTheLevelForCoinsNorLosesTheWin) {
    const fs::path dir = TempDir("win-panel");
    // Each run plays one level and stops on its result panel, before Next.
    for (int run = 0; run < 5; ++run) {
        // All five runs share the folder, so each one continues from what the previous one saved.
        const RunResult r = RunProgram("--headless --autoplay --levels 1 --data-dir '" + dir.string() + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        // The number rises with each run, 0 to 4: the win counted although the program ended
        // before Next, and the level is not offered again.
        EXPECT_NE(r.output.find("\"virtualLevel\":" + std::to_string(run) + ",\"result\":\"won\""), std::string::npos)
            << r.output;
    }
    Engine::SqlitePreferencesStore store(Engine::SqlitePreferencesStore::FileIn(dir));
    // Ten coins for each of five wins. More would mean that a level was paid twice, less that a
    // win was lost.
    EXPECT_EQ(store.Find("currency"), 50);
    EXPECT_EQ(store.Find("virtualLevel"), 5);
    EXPECT_FALSE(store.Find("levelWon").has_value());
    fs::remove_all(dir);
}

TEST(Program, ASecondCopyOnTheSameDataDirectoryIsRefusedUntilTheFirstIsGone) {
    const fs::path dir = TempDir("lock");
    const std::string run = "--headless --autoplay --levels 1 --data-dir '" + dir.string() + "'";
    // This run also creates the folder's lock file, which the child process below opens without
    // creating it.
    ASSERT_EQ(RunProgram(run).status, 0);
    // Taken while nobody has the store open, to compare with after the refused run.
    const std::string before = Bytes(Engine::SqlitePreferencesStore::FileIn(dir));
    // The first copy: a process holding the folder's lock, then killed without any clean-up.
    int ready[2];
    // The child uses this pipe to report that it has the lock.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child leaves through _exit, so that it does not run the test framework's clean-up or
        // flush output buffers it inherited from the parent.
        const int fd = ::open((dir / "lock").c_str(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(3);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        _exit(0);
    }
    char byte = 0;
    // Waits until the lock is really held; otherwise the second copy could start first and get it.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const RunResult second = RunProgram(run);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("data directory " + dir.string() + " is in use by another copy of the game"),
              std::string::npos)
        << second.output;
    // The refused copy must not have changed a single byte of the store.
    EXPECT_EQ(Bytes(Engine::SqlitePreferencesStore::FileIn(dir)), before);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The holder has been waited for, so it is certainly gone and its descriptors are closed
    // before this run starts.
    EXPECT_EQ(RunProgram(run).status, 0);  // the system released the dead copy's lock
    fs::remove_all(dir);
}

TEST(Program, AnUnreadableStoreIsLeftAloneAndResetProgressMovesItAsideWithATime) {
    const fs::path dir = TempDir("unreadable");
    const fs::path file = Engine::SqlitePreferencesStore::FileIn(dir);
    // A run of the same letter lacks the header of an SQLite file, so the store cannot be read as
    // a database.
    const std::string garbage(8192, 'x');
    std::ofstream(file, std::ios::binary) << garbage;
    const std::string run = "--headless --autoplay --levels 1 --data-dir '" + dir.string() + "'";
    const RunResult refused = RunProgram(run);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("--reset-progress moves it aside"), std::string::npos) << refused.output;
    // Refusing is not enough: the player's file must still be there unchanged, as it may be
    // recoverable.
    EXPECT_EQ(Bytes(file), garbage);

    // The same command with the flag added, so it moves the old file and then plays a level on the
    // new store.
    const RunResult reset = RunProgram(run + " --reset-progress");
    EXPECT_EQ(reset.status, 0) << reset.output;
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("preferences.sqlite3.unreadable-")) aside.push_back(entry.path());
    // Exactly one file was moved; the assertion also protects the accesses to aside[0] below.
    ASSERT_EQ(aside.size(), 1u);
    // preferences.sqlite3.unreadable-YYYYMMDD-HHMMSS
    EXPECT_EQ(aside[0].filename().string().size(), std::string("preferences.sqlite3.unreadable-20261225-210136").size());
    EXPECT_EQ(Bytes(aside[0]), garbage);
    EXPECT_NE(reset.output.find("moved it to " + aside[0].string() + " and started a fresh store"), std::string::npos)
        << reset.output;
    // The coins of the one level just played: the fresh store started from nothing and is in use.
    EXPECT_EQ(Engine::SqlitePreferencesStore(file).Find("currency"), 10);
    fs::remove_all(dir);
}

TEST_F(Screenshot, AFailedWriteExitsOneWithTheReasonAndLeavesNoPartialFile) {
    // On Linux this device can be opened, but every write to it fails as if the disk were full.
    const RunResult full = RunProgram("--screenshot /dev/full --frames 1", "SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.output.find("/dev/full: screenshot: cannot write: No space left on device"), std::string::npos)
        << full.output;
    // A success message must not appear next to the error.
    EXPECT_EQ(full.output.find("wrote"), std::string::npos);

    // A file size limit of two blocks stands in for a full disk: the PNG is far larger.
    const fs::path dir = TempDir("shot-limit");
    // The shell sets the limit for itself and the program inherits it. Going over it normally
    // raises a signal that kills the process; the trap makes the program ignore that signal, so
    // the write returns an error that it can report.
    const RunResult cut = RunProgram("--screenshot '" + (dir / "shot.png").string() + "' --frames 1",
                                     "trap '' XFSZ; ulimit -f 2; SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.output.find("screenshot: cannot write: File too large"), std::string::npos) << cut.output;
    EXPECT_TRUE(fs::is_empty(dir));  // neither the PNG nor its temporary file
    fs::remove_all(dir);
}

TEST(Program, WhenSavingIsRefusedPlayGoesOnTheRunSaysSoAndTheStoreKeepsItsLastWholeState) {
    const fs::path dir = TempDir("refused-save");
    const std::string run = "--headless --autoplay --levels 2 --data-dir '" + dir.string() + "'";
    // A normal run first: the trigger below reacts to updates, so a balance must already be
    // stored. It leaves 10 coins and level 1.
    ASSERT_EQ(RunProgram("--headless --autoplay --levels 1 --data-dir '" + dir.string() + "'").status, 0);
    const fs::path file = Engine::SqlitePreferencesStore::FileIn(dir);
    {
        // Another program makes the database refuse every change of the balance.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The trigger is stored in the database file, so it stays in force after this connection
        // closes. It makes any statement that updates the balance fail and leaves other keys
        // alone.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE UPDATE ON preferences WHEN NEW.key = 'currency' "
                               "BEGIN SELECT RAISE(ABORT, 'refused by another program'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const RunResult refused = RunProgram(run);
    // Both levels were played: Next worked although nothing could be saved.
    EXPECT_NE(refused.output.find("\"played\":2"), std::string::npos) << refused.output;
    // Playing on does not hide the loss: the run still ends as failed.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("slicefall: progress could not be saved: preferences store " + file.string()),
              std::string::npos)
        << refused.output;
    // The frames that carried a refused write were kept back whole: the store is as the first run left it.
    Engine::SqlitePreferencesStore store(file);
    EXPECT_EQ(store.Find("currency"), 10);
    // The trigger names just the balance, yet the level has not advanced either. Writes that
    // belong together are stored together or not at all, so a saved level without its coins cannot
    // occur.
    EXPECT_EQ(store.Find("virtualLevel"), 1);
    fs::remove_all(dir);
}
