// The betting window of the end-to-end test as a betting page: its buttons show selection and
// clearing, and each fault its control file switches does to the clicks and to the screen what a
// real page's would. The looks are read with the Win32 capture and the page check's comparison,
// against references captured from the window unfaulted; the clicks come through Win32Input, as
// Zephrin's do, and what the window took is its own log.

#include "pagecheck/compare.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_screen_capture.h"
#include "wine/wine_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

namespace tessaly::winetest {
namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

class BettingWindowPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir_ = std::wstring(temp) + UniqueName(L"betting-page");
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
        log_ = dir_ + L"\\log.txt";
        control_ = dir_ + L"\\fault.txt";
        const std::wstring points = dir_ + L"\\points.txt";
        std::wstring command = L"\"" + WindowsPath(TESSALY_BETTING_WINDOW_EXE) + L"\" \"" + log_ + L"\" \"" +
                               points + L"\" 300 200 \"" + control_ + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &process_));
        const auto shown = [&] { return ReadAll(points).find("ready\n") != std::string::npos; };
        ASSERT_TRUE(PumpUntil(shown, kOtherProcessMs)) << "the betting window did not show";
        for (const std::string& line : Split(ReadAll(points), '\n')) {
            int x = 0, y = 0;
            char name[32] = {};
            if (std::sscanf(line.c_str(), "%31s %d,%d", name, &x, &y) == 3)
                points_[name] = {x, y};
        }
        ASSERT_EQ(points_.size(), 5u * 11u + 3u);
    }

    void TearDown() override
    {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        for (const wchar_t* name : {L"\\log.txt", L"\\fault.txt", L"\\points.txt"})
            DeleteFileW((dir_ + name).c_str());
        RemoveDirectoryW(dir_.c_str());
    }

    pagecheck::Point point(const char* name) { return points_.at(name); }

    void click(const char* name)
    {
        input_.moveTo(point(name).x, point(name).y);
        input_.leftClick();
    }

    void type(const std::vector<int>& keys)
    {
        for (int key : keys) {
            input_.keyDown(key);
            input_.keyUp(key);
        }
    }

    /// The window's log, each line without its time: its fields.
    std::vector<std::vector<std::string>> events()
    {
        std::vector<std::vector<std::string>> out;
        for (const std::string& line : Split(ReadAll(log_), '\n')) {
            std::vector<std::string> fields = Split(line, '\t');
            if (fields.size() > 1)
                out.push_back(fields);
        }
        return out;
    }

    /// The events of the log once it holds `count` (or what it holds after ten seconds).
    std::vector<std::vector<std::string>> waitForEvents(std::size_t count)
    {
        std::vector<std::vector<std::string>> seen;
        PumpUntil([&] { return (seen = events()).size() >= count; }, 10'000);
        return seen;
    }

    /// Switches the window's fault and waits until its log says the window shows it.
    bool setFault(const std::string& text)
    {
        const std::size_t before = events().size();
        {
            std::ofstream out(std::filesystem::path(control_), std::ios::binary | std::ios::trunc);
            out << text << "\n";
        }
        const std::string kind = Split(text, ' ')[0];
        return PumpUntil(
            [&] {
                const auto now = events();
                return now.size() > before && now.back()[1] == "fault" && now.back()[2] == kind;
            },
            10'000);
    }

    /// The reading of `references` at `at` once the screen shows `look` at `shift`, or the last
    /// one after five seconds: the screen shows a change a little after the window made it.
    pagecheck::ButtonReading readAs(const pagecheck::ButtonReferences& references, pagecheck::Point at,
                                    pagecheck::Look look, pagecheck::Shift shift = {})
    {
        pagecheck::ButtonReading reading;
        PumpUntil(
            [&] {
                const auto shot = screen_.capture(pagecheck::SearchRect(at));
                reading = shot ? pagecheck::ReadButton(references, *shot) : pagecheck::ButtonReading{};
                return reading.look == look && reading.shift == shift;
            },
            5000);
        return reading;
    }

    /// The two looks of the button at `name`, captured unfaulted: the button is clicked to take
    /// the selected one and clicked again to leave it unselected.
    pagecheck::ButtonReferences referencesOf(const char* name)
    {
        const pagecheck::Rect area = pagecheck::ReferenceRect(point(name));
        pagecheck::ButtonReferences references;
        references.unselected = screen_.capture(area).value_or(pagecheck::Image());
        click(name);
        PumpUntil(
            [&] {
                const auto now = screen_.capture(area);
                return now && pagecheck::Changed(references.unselected, *now);
            },
            5000);
        references.selected = screen_.capture(area).value_or(pagecheck::Image());
        click(name);
        readAs(references, point(name), pagecheck::Look::Unselected);
        return references;
    }

    platform::win32::Win32Input input_;
    platform::win32::Win32ScreenCapture screen_;
    std::wstring dir_, log_, control_;
    PROCESS_INFORMATION process_{};
    std::map<std::string, pagecheck::Point> points_;
};

// The table the sandbox's page passes in Chromium: the looks read where the window shows them.
TEST_F(BettingWindowPage, ThePageCheckReadsEachFaultOfTheWindow)
{
    const pagecheck::Point at = point("r0d4");
    const pagecheck::ButtonReferences references = referencesOf("r0d4");
    ASSERT_FALSE(references.unselected.empty());
    ASSERT_TRUE(pagecheck::Changed(references.unselected, references.selected))
        << "a selected button looks as an unselected one";

    EXPECT_EQ(readAs(references, at, pagecheck::Look::Unselected).look, pagecheck::Look::Unselected);
    click("r0d4");
    EXPECT_EQ(readAs(references, at, pagecheck::Look::Selected).look, pagecheck::Look::Selected);
    click("bet");
    EXPECT_EQ(readAs(references, at, pagecheck::Look::Unselected).look, pagecheck::Look::Unselected);

    // The multiplier field once another multiple is typed into it.
    const pagecheck::Rect field = pagecheck::ReferenceRect(point("multiplier"), {40, 10});
    const pagecheck::Image before = screen_.capture(field).value();
    click("multiplier");
    input_.keyDown(platform::kVkControl);
    type({platform::kVkA});
    input_.keyUp(platform::kVkControl);
    type({platform::kVk0 + 4, platform::kVk0 + 8});
    EXPECT_TRUE(PumpUntil([&] { return pagecheck::Changed(before, screen_.capture(field).value()); }, 5000));

    struct Case
    {
        const char* fault;
        pagecheck::Look look;
        pagecheck::Shift shift;
    };
    for (const Case& c :
         {Case{"scroll 3", pagecheck::Look::Unselected, {0, -3}},
          Case{"scroll 30", pagecheck::Look::Neither, {}}, Case{"zoom 125", pagecheck::Look::Neither, {}},
          Case{"overlay", pagecheck::Look::Neither, {}}, Case{"disabled", pagecheck::Look::Neither, {}}}) {
        ASSERT_TRUE(setFault(c.fault)) << c.fault;
        const pagecheck::ButtonReading reading = readAs(references, at, c.look, c.shift);
        EXPECT_EQ(reading.look, c.look) << c.fault;
        EXPECT_EQ(reading.shift, c.shift) << c.fault;
        ASSERT_TRUE(setFault("none"));
        ASSERT_EQ(readAs(references, at, pagecheck::Look::Unselected).look, pagecheck::Look::Unselected)
            << c.fault;
    }

    // A refused bet leaves the row selected; a slow one clears it only once taken.
    ASSERT_TRUE(setFault("refuse"));
    click("r0d4");
    ASSERT_EQ(readAs(references, at, pagecheck::Look::Selected).look, pagecheck::Look::Selected);
    click("bet");
    PumpUntil([&] { return events().back()[1] == "refused"; }, 5000);
    EXPECT_EQ(readAs(references, at, pagecheck::Look::Selected).look, pagecheck::Look::Selected);
    ASSERT_TRUE(setFault("slow-bet"));
    click("bet");
    const auto clicked = std::chrono::steady_clock::now();
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(pagecheck::ReadButton(references, screen_.capture(pagecheck::SearchRect(at)).value()).look,
              pagecheck::Look::Selected)
        << "the slow bet cleared its row before its time";
    EXPECT_EQ(readAs(references, at, pagecheck::Look::Unselected).look, pagecheck::Look::Unselected);
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, 1800ms);
}

// What each fault does to the clicks, as the window's log records them: the clicks of a bet on
// 万位 1 land elsewhere or take nothing, and the bet the page takes or refuses holds what was
// selected. Where a fault moved the clicks onto other buttons, the same clicks again undo them.
TEST_F(BettingWindowPage, EachFaultTakesTheClicksAsAPageWould)
{
    struct Case
    {
        const char* fault;
        std::vector<const char*> clicks;
        std::vector<std::string> logged; // each event's fields after its time, as far as given
    };
    for (const Case& c : {
             Case{"none", {"r0d1", "bet"}, {"click digit 0 1", "click bet - -", "bet 1 - - - -"}},
             Case{"overlay", {"r0d1", "bet"}, {"click overlay - -", "click bet - -", "bet - - - - -"}},
             // 30 px up on rows 40 px apart: the 万位 point lies on the 千位 row, the bet button's
             // on the page beside the free area.
             Case{"scroll 30",
                  {"r0d1", "bet", "r0d1"},
                  {"click digit 1 1", "click page - -", "click digit 1 1"}},
             // Every place a quarter further from the corner: the point of 1 lies on 0, the bet
             // button's on 个位 3.
             Case{"zoom 125",
                  {"r0d1", "bet", "r0d1", "bet"},
                  {"click digit 0 0", "click digit 4 3", "click digit 0 0", "click digit 4 3"}},
             Case{"disabled", {"r0d1", "bet"}, {"click digit 0 1", "click bet - -", "bet - - - - -"}},
             Case{"refuse", {"r0d1", "bet"}, {"click digit 0 1", "click bet - -", "refused 1 - - - -"}},
         }) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(setFault(c.fault));
        const std::size_t start = events().size();
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            click(c.clicks[i]);
            // One event at a time: a click that takes longer to arrive never passes the next.
            ASSERT_GE(waitForEvents(start + i + 1).size(), start + i + 1);
        }
        const auto seen = waitForEvents(start + c.logged.size());
        ASSERT_EQ(seen.size(), start + c.logged.size());
        for (std::size_t i = 0; i < c.logged.size(); ++i) {
            const std::vector<std::string> want = Split(c.logged[i], ' ');
            ASSERT_GE(seen[start + i].size(), want.size() + 1);
            EXPECT_EQ(std::vector<std::string>(seen[start + i].begin() + 1,
                                               seen[start + i].begin() + 1 + static_cast<long>(want.size())),
                      want);
        }
    }

    // The refused selection is still there: a slow bet sends it, logged when it is taken, two
    // seconds after its click.
    ASSERT_TRUE(setFault("slow-bet"));
    const std::size_t start = events().size();
    click("bet");
    const auto seen = waitForEvents(start + 2);
    ASSERT_EQ(seen.size(), start + 2);
    EXPECT_EQ(seen[start][2], "bet");
    EXPECT_EQ(std::vector<std::string>(seen[start + 1].begin() + 1, seen[start + 1].begin() + 7),
              (std::vector<std::string>{"bet", "1", "-", "-", "-", "-"}));
    EXPECT_GE(std::stoll(seen[start + 1][0]) - std::stoll(seen[start][0]), 2000);
}

} // namespace
} // namespace tessaly::winetest
