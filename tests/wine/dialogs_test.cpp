// Message boxes centred by the hook, the input box, the question box, and the main window's place on the
// desktop.
#include "chrome/chrome.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_windowing.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace tessaly::platform::win32 {
namespace {

using winetest::CountingWindow;

/// Waits on another thread for the box titled `title` to show, lets `act` see it, and closes it.
class BoxWatcher
{
public:
    BoxWatcher(std::wstring title, std::function<void(HWND)> act)
        : thread_([title = std::move(title), act = std::move(act), this] {
              for (int i = 0; i < 1000 && !found_; ++i) {
                  HWND box = FindWindowW(nullptr, title.c_str());
                  if (box && IsWindowVisible(box)) {
                      Sleep(50); // shown and settled
                      GetWindowRect(box, &rect_);
                      // Said before the box is acted on: once it closes, the box's caller
                      // returns and asks at once whether the box was seen.
                      found_ = true;
                      act(box);
                      return;
                  }
                  Sleep(10);
              }
          })
    {}
    ~BoxWatcher() { thread_.join(); }
    bool found() const { return found_; }
    RECT rect() const { return rect_; }

private:
    RECT rect_{};
    std::atomic<bool> found_{false};
    // Declared last because members are initialised in this order: the thread uses rect_ and
    // found_ as soon as it starts.
    std::thread thread_;
};

void PressOk(HWND box)
{
    // Posted, not sent: the box handles it in its own message loop as if OK were pressed, and the
    // watcher doesn't wait for the outcome.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST(DialogsTest, TheHookPutsTheBoxWhereTheCentringRuleSays)
{
    CountingWindow main(200, 150, 600, 400, L"Zephrin main");
    Win32Windowing windowing(main.hwnd());
    Win32EventLoop loop;
    Win32Dialogs dialogs(main.hwnd(), &loop);
    std::optional<ScreenRect> given;
    bool heldInBox = false;
    dialogs.setCentring([&](int w, int h) -> std::optional<ScreenRect> {
        // Noted here because the callback runs while the box is being opened; after messageBox
        // returns, the loop is expected to be free again.
        heldInBox = loop.held();
        if (given)
            return std::nullopt; // consumed by the first box, as the armed hook is
        given = chrome::CentreOn(windowing.mainWindowRect(), w, h);
        return given;
    });
    {
        BoxWatcher watcher(L"提示", &PressOk);
        dialogs.messageBox(u"已停止投注", u"提示", MessageIcon::Information);
        EXPECT_TRUE(watcher.found());
        ASSERT_TRUE(given);
        const RECT r = watcher.rect();
        EXPECT_EQ((ScreenRect{r.left, r.top, r.right, r.bottom}), *given);
    }
    EXPECT_TRUE(heldInBox) << "the loop is held while the box is open";
    EXPECT_FALSE(loop.held());

    // Unarmed: the box opens where the system puts it, untouched.
    const ScreenRect first = *given;
    // given stays set from here on, so the callback answers the second box with nullopt and leaves
    // its position alone.
    CountingWindow elsewhere(700, 500, 300, 200, L"moved main");
    windowing.setMainWindow(elsewhere.hwnd());
    BoxWatcher watcher(L"提示", &PressOk);
    dialogs.messageBox(u"再一次", u"提示", MessageIcon::Information);
    EXPECT_TRUE(watcher.found());
    EXPECT_EQ(*given, first);
}

TEST(DialogsTest, TheQuestionBoxGivesYesOrNo)
{
    Win32EventLoop loop;
    Win32Dialogs dialogs(nullptr, &loop);
    for (const int button : {IDYES, IDNO}) {
        BoxWatcher watcher(L"试点", [button](HWND box) { PostMessageW(box, WM_COMMAND, button, 0); });
        EXPECT_EQ(dialogs.yesNoBox(u"现在开始吗?", u"试点"), button == IDYES);
        EXPECT_TRUE(watcher.found());
    }
    EXPECT_FALSE(loop.held());
}

TEST(DialogsTest, TheInputBoxGivesTheTypedTextOrNothingOnCancel)
{
    Win32Dialogs dialogs;
    {
        BoxWatcher watcher(L"输入", [](HWND box) {
            // Setting the text returns after the field has taken it, while OK is only posted
            // afterwards, so the box closes with the new text in place.
            SetWindowTextW(GetDlgItem(box, 100), L"密钥K0c4");
            PressOk(box);
        });
        EXPECT_EQ(dialogs.inputBox(u"请输入", u"输入", u"默认"), Text(u"密钥K0c4"));
    }
    {
        BoxWatcher watcher(L"输入", &PressOk);
        EXPECT_EQ(dialogs.inputBox(u"请输入", u"输入", u"默认"), Text(u"默认"));
    }
    {
        BoxWatcher watcher(L"输入", [](HWND box) { PostMessageW(box, WM_COMMAND, IDCANCEL, 0); });
        // Cancel gives nullopt rather than the default, which keeps it distinct from OK on an
        // untouched field.
        EXPECT_EQ(dialogs.inputBox(u"请输入", u"输入", u"默认"), std::nullopt);
    }
}

TEST(WindowingTest, TheMainWindowsRectangleBandAndFocus)
{
    CountingWindow main(40, 30, 500, 320, L"Zephrin main");
    Win32Windowing windowing(main.hwnd());
    // Right and bottom are edges, not sizes: 40 + 500 = 540 and 30 + 320 = 350.
    EXPECT_EQ(windowing.mainWindowRect(), (ScreenRect{40, 30, 540, 350}));
    const ScreenSize screen = windowing.screenSizePx();
    // This holds only on a desktop of exactly 1280 by 800, so the test run has to provide one.
    EXPECT_EQ(screen.width, 1280);
    EXPECT_EQ(screen.height, 800);

    // Clears the topmost style first, so that finding it later proves makeTopmost set it. The
    // flags make the zero position and size ignored.
    SetWindowPos(main.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_FALSE(GetWindowLongW(main.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    windowing.makeTopmost();
    EXPECT_TRUE(GetWindowLongW(main.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(windowing.mainWindowRect(), (ScreenRect{40, 30, 540, 350})) << "neither moved nor resized";

    ASSERT_TRUE(main.activate());
    EXPECT_TRUE(windowing.isForeground());
    CountingWindow other(600, 400, 100, 100, L"other");
    ASSERT_TRUE(other.activate());
    EXPECT_FALSE(windowing.isForeground());
}

} // namespace
} // namespace tessaly::platform::win32
