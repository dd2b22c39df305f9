// The betting and plan pages in a real Chromium under Xvfb: the layout they publish is where XTest
// clicks land, the record holds every click and key in order, and the screen shows what the page
// took, as the X11 capture and the page check read it. Skipped where the machine has
// no Xvfb, Chromium or xdotool.

#include "pagecheck/compare.h"
#include "platform/x11/x11_screen_capture.h"
#include "support/sandbox_process.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace tessaly::testsupport {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Asks the shell, whose `command -v` exits with 0 only when it finds the name. The name goes into
// the command unquoted, so pass plain program names.
bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// A child process, ended by its id when the object goes.
class Child
{
public:
    // Entries of `env` are "NAME=value" and win over inherited ones. Output goes to /dev/null;
    // `fd3`, if not negative, becomes descriptor 3 of the child. A failed spawn does not throw but
    // shows in started().
    Child(std::vector<std::string> args, const std::vector<std::string>& env, int fd3 = -1)
    {
        // The pointers lead into the strings of `args`, which is taken by value and so stays alive
        // and writable until the spawn.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // An inherited variable of the same name is left out: programs that copy their
        // environment into a map (Chromium does) would otherwise keep the later one.
        std::vector<std::string> envStrings(env);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // The "=" stays in the name, so an override of HOME= drops HOME=/root but keeps
            // HOMEPAGE=x.
            const std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(env.begin(), env.end(),
                             [&](const std::string& v) { return v.starts_with(name); })) {
                envStrings.push_back(entry);
            }
        }
        // Built only after envStrings is complete, because a push_back that reallocates would
        // leave earlier pointers dangling.
        std::vector<char*> envp;
        for (std::string& e : envStrings) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The close-on-exec flag applies to this descriptor only; the duplicates made as 1 and 2
        // stay open in the child.
        const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&actions, devnull, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, devnull, STDERR_FILENO);
        if (fd3 >= 0) {
            posix_spawn_file_actions_adddup2(&actions, fd3, 3);
        }
        // posix_spawnp returns its error, and the id is unspecified then, so it is set back to -1
        // to keep the destructor from signalling a stray process.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(devnull);
    }
    // Asks politely first and polls 300 times at 10 ms, about three seconds, before it kills. It
    // also reaps the child, so no zombie is left.
    ~Child()
    {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        for (int i = 0; i < 300 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        // If the loop already reaped the child, waitpid gives -1 here, not 0, so no SIGKILL goes
        // to an id that may have been reused.
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and reap the same process a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class SandboxPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* program : {"Xvfb", "chromium", "xdotool"}) {
            if (!OnPath(program)) {
                GTEST_SKIP() << program << " is not installed";
            }
        }
        ASSERT_TRUE(sandbox_.running()) << sandbox_.error();
        char pattern[] = "/tmp/tessaly-page-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "home");
        std::filesystem::create_directories(dir_ / "runtime");
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);

        // -displayfd picks a free display; -noreset keeps the clipboard when clients leave.
        int fds[2];
        // Xvfb writes its display number into this pipe, which it sees as descriptor 3.
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ =
            std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                             "1280x800x24", "-nolisten", "tcp", "-noreset"},
                                    std::vector<std::string>{}, fds[1]);
        // Our copy of the write end must be closed, or read would never see end of file if Xvfb
        // exits without an answer.
        close(fds[1]);
        std::string display;
        pollfd fd{fds[0], POLLIN, 0};
        char buffer[32];
        // The number may arrive in pieces, so reading goes on to the newline. Each wait lasts at
        // most 5 seconds.
        while (display.find('\n') == std::string::npos && poll(&fd, 1, 5000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            display.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        ASSERT_NE(display.find('\n'), std::string::npos) << "Xvfb gave no display";
        // A reply of "99" and a newline becomes ":99".
        display_ = ":" + display.substr(0, display.find('\n'));
        env_ = {"DISPLAY=" + display_, "HOME=" + (dir_ / "home").string(),
                "TMPDIR=" + (dir_ / "home").string(), "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string()};
    }

    void TearDown() override
    {
        // The browser goes before the display it draws on, and both before the folder that holds
        // the profile. After a skipped SetUp the pointers are null and dir_ is empty, so nothing
        // happens here.
        browser_.reset();
        xvfb_.reset();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    // The profile folder of its own matters: with a shared one, Chromium may hand the page to an
    // instance already running and exit, and the Child would no longer own the window.
    void OpenBrowser(const std::string& path)
    {
        std::vector<std::string> args{"chromium",
                                      "--app=" + sandbox_.pageUrl(path),
                                      "--window-position=0,0",
                                      "--window-size=1100,500",
                                      "--user-data-dir=" + (dir_ / "profile").string(),
                                      "--no-first-run",
                                      "--no-default-browser-check",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--disable-default-apps",
                                      "--password-store=basic"};
        // Chromium refuses to start as root with its sandbox on.
        if (geteuid() == 0) {
            args.insert(args.end(), {"--no-sandbox", "--test-type"});
        }
        browser_ = std::make_unique<Child>(args, env_);
        ASSERT_TRUE(browser_->started());
    }

    /// The layout a page published, once it is ready.
    Json WaitForLayout(const std::string& part)
    {
        // Polls every 100 ms for up to 20 seconds while the reply is not ok. On timeout the result
        // is a null Json, so callers check is_object() before they use the points.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            const HttpReply reply = sandbox_.get("/" + part + "/layout");
            if (reply.ok()) {
                return Json::parse(reply.body);
            }
            std::this_thread::sleep_for(100ms);
        }
        return Json();
    }

    void Xdotool(const std::string& args)
    {
        // This process's own environment does not point at the test display, so env sets it for
        // each command. The single quotes hold only while no value contains one itself.
        std::string command = "env";
        for (const std::string& e : env_) {
            command += " '" + e + "'";
        }
        ASSERT_EQ(std::system((command + " xdotool " + args).c_str()), 0) << args;
    }

    // Takes screen coordinates. Repeats follow each other after 60 ms, close enough for two of
    // them to count as a double click.
    void ClickAt(int x, int y, int clicks = 1)
    {
        Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
                std::to_string(clicks) + " --delay 60 1");
    }

    /// The record, once it holds at least `count` events (a minute at most: Chromium on a loaded
    /// machine may post them seconds late).
    std::vector<Json> WaitForEvents(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::vector<Json> events;
        while (std::chrono::steady_clock::now() < deadline) {
            events = Json::parse(sandbox_.get("/bet/record").body)["events"].get<std::vector<Json>>();
            if (events.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return events;
    }

    /// The colour of one screen pixel, read by ImageMagick's import (not by our own capture).
    std::array<int, 3> PixelAt(int x, int y)
    {
        std::string command = "env";
        for (const std::string& e : env_) {
            command += " '" + e + "'";
        }
        command += " import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                   " -depth 8 txt:- 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::array<int, 3> rgb{-1, -1, -1};
        if (pipe == nullptr) {
            return rgb;
        }
        char buffer[512] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        // "# ImageMagick pixel enumeration: ...\n0,0: (204,51,51)  #CC3333  srgb(204,51,51)"
        const std::string text(buffer, n);
        const auto at = text.find(": (");
        if (at != std::string::npos) {
            std::sscanf(text.c_str() + at + 3, "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]);
        }
        return rgb;
    }

    /// Whether the pixel `offset` from `point` shows `rgb`, looked at until it does or five
    /// seconds passed: the screen shows a change a frame or more after the page made it, and a
    /// loaded machine paints late.
    bool Shows(const Json& point, std::array<int, 2> offset, std::array<int, 3> rgb, bool expected = true)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        bool shows = !expected;
        while (std::chrono::steady_clock::now() < deadline) {
            shows = PixelAt(point["x"].get<int>() + offset[0], point["y"].get<int>() + offset[1]) == rgb;
            if (shows == expected) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return shows;
    }

    /// Whether the button at `point` shows the selected look, its red face (a pixel between its
    /// border and its digit), looked at until it shows `expected` (see Shows).
    bool LooksSelected(const Json& point, bool expected)
    {
        return Shows(point, {-12, -9}, {204, 51, 51}, expected);
    }

    /// Sets a fault of the betting page and waits until the page shows it (its layout says so).
    Json SetPageFault(const std::string& kind, int amount = -1)
    {
        const std::string query =
            "/control/page-fault?kind=" + kind + (amount >= 0 ? "&amount=" + std::to_string(amount) : "");
        if (!sandbox_.post(query).ok()) {
            return Json();
        }
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const HttpReply reply = sandbox_.get("/bet/layout");
            if (reply.ok()) {
                Json layout = Json::parse(reply.body);
                if (layout["fault"]["kind"] == kind) {
                    return layout;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return Json();
    }

    /// The events of one type in the record.
    static std::vector<Json> OfType(const std::vector<Json>& events, const std::string& type)
    {
        std::vector<Json> out;
        std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                     [&](const Json& e) { return e["type"] == type; });
        return out;
    }

    /// The betting page open, its layout published, the page on the screen and the record
    /// empty: the layout's points.
    Json OpenBettingPage()
    {
        OpenBrowser("/bet");
        const Json layout = WaitForLayout("bet");
        if (!layout.is_object() || !OnScreen(layout) || !sandbox_.post("/bet/reset").ok()) {
            return Json();
        }
        return layout["points"];
    }

    /// Whether the betting page of `layout` reached the screen within ten seconds. The layout
    /// comes before the first frame does, and on a loaded machine a click or a capture made in
    /// between meets no page.
    bool OnScreen(const Json& layout)
    {
        const Json& face = layout["points"]["r0d0"];
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            // A digit button's face, between its border and its digit: neither the bare screen
            // (black), a blank page (white) nor the page's background.
            const std::array<int, 3> rgb = PixelAt(face["x"].get<int>() - 12, face["y"].get<int>() - 9);
            if (rgb != std::array<int, 3>{0, 0, 0} && rgb != std::array<int, 3>{255, 255, 255} &&
                rgb != std::array<int, 3>{245, 243, 238} && rgb[0] >= 0) {
                std::this_thread::sleep_for(300ms);
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    // The fixture is built anew for each test, so this member is too. It is declared before the
    // children and therefore outlives them.
    SandboxProcess sandbox_;
    std::filesystem::path dir_;
    std::string display_;
    std::vector<std::string> env_;
    std::unique_ptr<Child> xvfb_;
    std::unique_ptr<Child> browser_;
};

TEST_F(SandboxPage, RecordsABetEnteredAtThePublishedPointsWithTheRowDistance)
{
    OpenBrowser("/desk");
    const Json layout = WaitForLayout("bet");
    ASSERT_TRUE(layout.is_object()) << "the page never published its layout";
    ASSERT_TRUE(OnScreen(layout)) << "the page never showed itself";
    ASSERT_EQ(layout["rowPitch"], 40);
    const Json& p = layout["points"];
    ASSERT_TRUE(sandbox_.post("/bet/reset").ok());

    // Digits 1 3 5 7 9 of the first row, shifted two rows down (百位), as the bet entry clicks them.
    for (const int d : {1, 3, 5, 7, 9}) {
        const Json& point = p["r0d" + std::to_string(d)];
        ClickAt(point["x"], point["y"].get<int>() + 2 * 40);
    }
    EXPECT_EQ(p["r2d10"]["y"].get<int>() - p["r0d10"]["y"].get<int>(), 80);
    ClickAt(p["multiplier"]["x"], p["multiplier"]["y"]);
    Xdotool("key BackSpace ctrl+a 6");
    ClickAt(p["bet"]["x"], p["bet"]["y"]);

    const std::vector<Json> events = WaitForEvents(12);
    ASSERT_EQ(events.size(), 12u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["seq"], i + 1);
    }
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i]["type"], "click");
        EXPECT_EQ(events[i]["target"], "digit");
        EXPECT_EQ(events[i]["row"], 2);
        EXPECT_EQ(events[i]["digit"], 2 * i + 1);
        EXPECT_EQ(events[i]["screenX"], p["r2d" + std::to_string(2 * i + 1)]["x"]);
        EXPECT_EQ(events[i]["trusted"], true);
    }
    EXPECT_EQ(events[5]["target"], "multiplier");
    EXPECT_EQ(events[6]["key"], "Backspace");
    EXPECT_EQ(events[7]["key"], "Control");
    EXPECT_EQ(events[8]["code"], "KeyA");
    EXPECT_EQ(events[8]["ctrl"], true);
    EXPECT_EQ(events[9]["key"], "6");
    EXPECT_EQ(events[10]["target"], "bet");
    EXPECT_EQ(events[11]["type"], "bet");
    EXPECT_EQ(events[11]["rows"], Json::parse("[[],[],[1,3,5,7,9],[],[]]"));
    EXPECT_EQ(events[11]["multiplier"], "6");
}

TEST_F(SandboxPage, ThePlanPageCopiesItsPlanToTheClipboardWhenDoubleClicked)
{
    // Checked here and not in SetUp, since the other test does without it.
    if (!OnPath("xclip")) {
        GTEST_SKIP() << "xclip is not installed";
    }
    ASSERT_TRUE(sandbox_.post("/control/plan?text=0,2,4,6,8").ok());
    OpenBrowser("/plan");
    const Json layout = WaitForLayout("plan");
    ASSERT_TRUE(layout.is_object()) << "the page never published its layout";
    std::this_thread::sleep_for(700ms); // the page polls its plan twice a second
    ClickAt(layout["points"]["plan"]["x"], layout["points"]["plan"]["y"], 2);

    const std::vector<Json> events = WaitForEvents(4);
    ASSERT_FALSE(events.empty());
    // The copy is expected as the last event, after those of the clicks that caused it.
    const Json& copy = events.back();
    EXPECT_EQ(copy["type"], "plan-copy");
    EXPECT_EQ(copy["ok"], true);
    EXPECT_EQ(copy["text"], "0,2,4,6,8");

    std::string command = "env";
    for (const std::string& e : env_) {
        command += " '" + e + "'";
    }
    // Reads the clipboard from outside the browser, so the check does not rest on the page's own
    // report. The timeout keeps a selection owner that never answers from hanging the test.
    FILE* pipe = popen((command + " timeout 5 xclip -o -selection clipboard").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(buffer, n), "0,2,4,6,8");
}

// Like a real betting page: a clicked digit shows selected, a second click takes it off, and the
// bet button clears the rows when it takes the bet.
TEST_F(SandboxPage, ADigitShowsSelectedUntilClickedAgainOrTheBetTakesIt)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    ClickAt(p["r0d1"]["x"], p["r0d1"]["y"]);
    EXPECT_TRUE(LooksSelected(p["r0d1"], true));
    EXPECT_FALSE(LooksSelected(p["r0d2"], false));
    ClickAt(p["r0d1"]["x"], p["r0d1"]["y"]);
    EXPECT_FALSE(LooksSelected(p["r0d1"], false));

    ClickAt(p["r0d1"]["x"], p["r0d1"]["y"]);
    ClickAt(p["r3d7"]["x"], p["r3d7"]["y"]);
    ASSERT_TRUE(LooksSelected(p["r3d7"], true));
    ClickAt(p["bet"]["x"], p["bet"]["y"]);
    EXPECT_FALSE(LooksSelected(p["r0d1"], false));
    EXPECT_FALSE(LooksSelected(p["r3d7"], false));
    const std::vector<Json> bets = OfType(WaitForEvents(6), "bet");
    ASSERT_EQ(bets.size(), 1u);
    EXPECT_EQ(bets[0]["rows"], Json::parse("[[1],[],[],[7],[]]"));
}

TEST_F(SandboxPage, AnOverlayTakesTheClicksOfTheRows)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    ASSERT_TRUE(SetPageFault("overlay").is_object());
    EXPECT_TRUE(Shows(p["r2d5"], {0, 0}, {60, 60, 70}));
    ClickAt(p["r0d1"]["x"], p["r0d1"]["y"]);
    ClickAt(p["bet"]["x"], p["bet"]["y"]);
    const std::vector<Json> events = WaitForEvents(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["target"], "overlay");
    EXPECT_EQ(events[2]["rows"], Json::parse("[[],[],[],[],[]]"));
}

// 30 px up on rows 40 px apart: a click at a calibrated 万位 point lands on the 千位 row.
TEST_F(SandboxPage, AScrolledPageTakesTheCalibratedClickInTheNextRow)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    const Json moved = SetPageFault("scroll");
    ASSERT_TRUE(moved.is_object());
    EXPECT_EQ(moved["points"]["r0d1"]["y"].get<int>(), p["r0d1"]["y"].get<int>() - 30);
    ClickAt(p["r0d1"]["x"], p["r0d1"]["y"]);
    const std::vector<Json> events = WaitForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["row"], 1);
    EXPECT_EQ(events[0]["digit"], 1);
}

TEST_F(SandboxPage, AZoomedPageTakesTheCalibratedClickOnAnotherButton)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    const Json zoomed = SetPageFault("zoom");
    ASSERT_TRUE(zoomed.is_object());
    // Every point but the corner's moves away by a quarter of its distance from the page's corner.
    EXPECT_NEAR(zoomed["points"]["r0d5"]["x"].get<int>() - zoomed["window"]["screenX"].get<int>(),
                1.25 * (p["r0d5"]["x"].get<int>() - zoomed["window"]["screenX"].get<int>()), 2);
    ClickAt(p["r0d1"]["x"], p["r0d1"]["y"]);
    const std::vector<Json> events = WaitForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["target"], "digit");
    EXPECT_EQ(events[0]["row"], 0);
    EXPECT_EQ(events[0]["digit"], 0);
}

TEST_F(SandboxPage, DisabledButtonsTakeTheClickButNoSelection)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    ASSERT_TRUE(SetPageFault("disabled").is_object());
    ClickAt(p["r0d1"]["x"], p["r0d1"]["y"]);
    EXPECT_FALSE(LooksSelected(p["r0d1"], false));
    ClickAt(p["bet"]["x"], p["bet"]["y"]);
    const std::vector<Json> events = WaitForEvents(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["target"], "digit");
    EXPECT_EQ(events[2]["type"], "bet");
    EXPECT_EQ(events[2]["rows"], Json::parse("[[],[],[],[],[]]"));
}

TEST_F(SandboxPage, ARefusedBetIsNoBetAndKeepsTheSelection)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    ASSERT_TRUE(SetPageFault("refuse").is_object());
    ClickAt(p["r2d4"]["x"], p["r2d4"]["y"]);
    ClickAt(p["bet"]["x"], p["bet"]["y"]);
    std::vector<Json> events = WaitForEvents(3);
    EXPECT_TRUE(OfType(events, "bet").empty());
    ASSERT_EQ(OfType(events, "refused").size(), 1u);
    EXPECT_EQ(OfType(events, "refused")[0]["rows"], Json::parse("[[],[],[4],[],[]]"));
    EXPECT_TRUE(LooksSelected(p["r2d4"], true));

    // The kept selection is what the next bet sends once the page takes bets again.
    ASSERT_TRUE(SetPageFault("none").is_object());
    ClickAt(p["bet"]["x"], p["bet"]["y"]);
    events = WaitForEvents(5);
    ASSERT_EQ(OfType(events, "bet").size(), 1u);
    EXPECT_EQ(OfType(events, "bet")[0]["rows"], Json::parse("[[],[],[4],[],[]]"));
}

TEST_F(SandboxPage, ASlowBetIsTakenAndClearedOnlyAfterItsDelay)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    ASSERT_TRUE(SetPageFault("slow-bet").is_object());
    ClickAt(p["r0d9"]["x"], p["r0d9"]["y"]);
    ClickAt(p["bet"]["x"], p["bet"]["y"]);
    const auto clicked = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(OfType(WaitForEvents(2), "bet").empty());
    EXPECT_TRUE(LooksSelected(p["r0d9"], true));

    std::vector<Json> events;
    while (OfType(events, "bet").empty() && std::chrono::steady_clock::now() - clicked < 5s) {
        events = WaitForEvents(3);
    }
    const std::vector<Json> bets = OfType(events, "bet");
    ASSERT_EQ(bets.size(), 1u);
    EXPECT_EQ(bets[0]["rows"], Json::parse("[[9],[],[],[],[]]"));
    const std::vector<Json> clicks = OfType(events, "click");
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_GE(bets[0]["time"].get<int>() - clicks[1]["time"].get<int>(), 2000);
    EXPECT_FALSE(LooksSelected(p["r0d9"], false));
}

// The X11 capture reads the screen's own pixels: the same colours ImageMagick reads, in the
// right channel order, and nothing for an area that leaves the screen.
TEST_F(SandboxPage, TheX11CaptureReadsWhatTheScreenShows)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    ClickAt(p["r1d2"]["x"], p["r1d2"]["y"]);
    ASSERT_TRUE(LooksSelected(p["r1d2"], true));
    auto opened = platform::x11::X11ScreenCapture::Open(display_.c_str());
    ASSERT_TRUE(opened.capture) << opened.error;
    const int x = p["r1d2"]["x"].get<int>() - 20, y = p["r1d2"]["y"].get<int>() - 16;
    const std::optional<pagecheck::Image> shot = opened.capture->capture({x, y, 40, 32});
    ASSERT_TRUE(shot.has_value());
    for (const auto& [dx, dy] : {std::pair{8, 7}, {0, 0}, {20, 16}, {39, 31}, {30, 25}}) {
        const pagecheck::Rgb c = shot->at(dx, dy);
        EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), PixelAt(x + dx, y + dy)) << dx << "," << dy;
    }
    EXPECT_EQ(shot->at(8, 7), (pagecheck::Rgb{204, 51, 51}));
    EXPECT_FALSE(opened.capture->capture({1270, 790, 20, 20}).has_value());
    EXPECT_FALSE(opened.capture->capture({-1, 0, 20, 20}).has_value());
    EXPECT_FALSE(opened.capture->capture({0, 0, 0, 20}).has_value());
}

// The page check on the page as Chromium draws it: references taken at the calibrated points,
// then each fault of the page read as the check must read it.
TEST_F(SandboxPage, ThePageCheckReadsEachFaultOfTheRealPage)
{
    const Json p = OpenBettingPage();
    ASSERT_TRUE(p.is_object()) << "the page never showed itself";
    auto opened = platform::x11::X11ScreenCapture::Open(display_.c_str());
    ASSERT_TRUE(opened.capture) << opened.error;
    platform::ScreenCapture& screen = *opened.capture;
    const auto pointOf = [&](const char* name) { return pagecheck::Point{p[name]["x"], p[name]["y"]}; };
    const pagecheck::Point point = pointOf("r0d4");

    pagecheck::ButtonReferences references;
    references.unselected = screen.capture(pagecheck::ReferenceRect(point)).value();
    ClickAt(point.x, point.y);
    ASSERT_TRUE(LooksSelected(p["r0d4"], true));
    references.selected = screen.capture(pagecheck::ReferenceRect(point)).value();
    ClickAt(point.x, point.y);
    ASSERT_FALSE(LooksSelected(p["r0d4"], false));
    // The reading once the page shows `look` at `shift`, or the last one after five seconds: the
    // screen shows a change a frame or more after the page made it.
    const auto readAs = [&](pagecheck::Look look, pagecheck::Shift shift = {}) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        pagecheck::ButtonReading reading;
        do {
            reading = pagecheck::ReadButton(references, screen.capture(pagecheck::SearchRect(point)).value());
        } while ((reading.look != look || reading.shift != shift) &&
                 std::chrono::steady_clock::now() < deadline && (std::this_thread::sleep_for(50ms), true));
        return reading;
    };

    EXPECT_EQ(readAs(pagecheck::Look::Unselected).look, pagecheck::Look::Unselected);
    ClickAt(point.x, point.y);
    EXPECT_EQ(readAs(pagecheck::Look::Selected).look, pagecheck::Look::Selected);
    ClickAt(p["bet"]["x"], p["bet"]["y"]);
    EXPECT_EQ(readAs(pagecheck::Look::Unselected).look, pagecheck::Look::Unselected);

    // The multiplier field once another multiple is typed into it.
    const pagecheck::Rect field = pagecheck::ReferenceRect(pointOf("multiplier"), {40, 10});
    const pagecheck::Image before = screen.capture(field).value();
    ClickAt(p["multiplier"]["x"], p["multiplier"]["y"]);
    Xdotool("key ctrl+a 4 8");
    const auto typedBy = std::chrono::steady_clock::now() + 5s;
    while (!pagecheck::Changed(before, screen.capture(field).value()) &&
           std::chrono::steady_clock::now() < typedBy) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(pagecheck::Changed(before, screen.capture(field).value()));

    struct Case
    {
        const char* kind;
        int amount;
        pagecheck::Look look;
        pagecheck::Shift shift;
    };
    for (const Case& c :
         {Case{"scroll", 3, pagecheck::Look::Unselected, {0, -3}},
          Case{"scroll", 30, pagecheck::Look::Neither, {}}, Case{"zoom", 125, pagecheck::Look::Neither, {}},
          Case{"overlay", 0, pagecheck::Look::Neither, {}},
          Case{"disabled", 0, pagecheck::Look::Neither, {}}}) {
        ASSERT_TRUE(SetPageFault(c.kind, c.amount).is_object()) << c.kind;
        const pagecheck::ButtonReading reading = readAs(c.look, c.shift);
        EXPECT_EQ(reading.look, c.look) << c.kind << " " << c.amount;
        EXPECT_EQ(reading.shift, c.shift) << c.kind << " " << c.amount;
        ASSERT_TRUE(SetPageFault("none").is_object());
        ASSERT_EQ(readAs(pagecheck::Look::Unselected).look, pagecheck::Look::Unselected) << c.kind;
    }
}

} // namespace
} // namespace tessaly::testsupport
