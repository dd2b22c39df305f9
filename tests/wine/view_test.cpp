// The Win32 view of Form1 for real: its native controls at the window's layout, the model's
// changes mirrored, every way text enters a box through the model's key filter (the chrome's
// real one, beeping through the sim sound), a combo box's Click only on a pick from its list,
// and Zephrin.exe started, shown and closed.
#include "chrome/chrome.h"
#include "platform/win32/view/win32_view.h"
#include "platform/win32/win32_text.h"
#include "support/sim_app.h"
#include "window/layout.h"
#include "wine/wine_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <imm.h>
#include <optional>
#include <richedit.h>
#include <string>

namespace tessaly::platform::win32 {
namespace {

using winetest::PumpUntil;

std::wstring TextOf(void* hwnd)
{
    wchar_t text[512]{};
    GetWindowTextW(static_cast<HWND>(hwnd), text, 512);
    return text;
}

/// A view over a window on the sim platform, its chrome wired: the key filters, the insertion
/// gate and the hand cursor are the program's own.
class ViewTest : public ::testing::Test
{
protected:
    ViewTest()
    {
        chrome::WireChrome(t.app);
        view = std::make_unique<Win32View>(t.form);
        view->show();
        pump();
    }

    void pump()
    {
        PumpUntil([] { return false; }, 60);
    }
    HWND hwnd(const window::Control& c) const { return static_cast<HWND>(view->handleOf(c)); }
    std::size_t beeps() const { return t.sim.sound.beeps.size(); }

    testing::SimApp t;
    std::unique_ptr<Win32View> view;
};

/// The place of `name`(`index`) in the main window's client area at 96 DPI.
RECT DesignedRect(const window::Placement& place)
{
    int x = place.x;
    int y = place.y;
    for (window::Parent parent = place.parent; parent != window::Parent::Window;) {
        const TextView frame = parent == window::Parent::Frame1   ? u"Frame1"
                               : parent == window::Parent::Frame2 ? u"Frame2"
                               : parent == window::Parent::Frame3 ? u"Frame3"
                                                                  : u"Frame4";
        const auto at = window::PlacementOf(frame, -1);
        x += at->x;
        y += at->y;
        parent = at->parent;
    }
    return RECT{x, y, x + place.width, y + place.height};
}

TEST_F(ViewTest, EveryControlOfTheLayoutHasItsNativeControlAtItsScaledPlace)
{
    HWND main = static_cast<HWND>(view->mainWindow());
    ASSERT_NE(main, nullptr);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(view->dpi(), dpi);
    auto scale = [dpi](int px) { return MulDiv(px, dpi, 96); };
    int placed = 0;
    t.form.forEachControl([&](window::Control& c) {
        const auto place = window::PlacementOf(c.name(), c.index());
        HWND child = hwnd(c);
        if (!place) {
            EXPECT_EQ(child, nullptr) << ToUtf8(c.name());
            return;
        }
        ASSERT_NE(child, nullptr) << ToUtf8(c.name()) << "(" << c.index() << ")";
        EXPECT_EQ(GetParent(child), main);
        EXPECT_EQ(view->controlOf(child), &c);
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        const RECT want = DesignedRect(*place);
        EXPECT_EQ(r.left, scale(want.left)) << ToUtf8(c.name()) << c.index();
        EXPECT_EQ(r.top, scale(want.top)) << ToUtf8(c.name()) << c.index();
        EXPECT_EQ(r.right - r.left, scale(want.right) - scale(want.left)) << ToUtf8(c.name()) << c.index();
        // A combo box's height is the system's, from its font.
        if (!dynamic_cast<window::ComboBox*>(&c)) {
            EXPECT_EQ(r.bottom - r.top, scale(want.bottom) - scale(want.top))
                << ToUtf8(c.name()) << c.index();
        }
        EXPECT_EQ(IsWindowVisible(child) != FALSE, c.visible()) << ToUtf8(c.name()) << c.index();
        ++placed;
    });
    EXPECT_GT(placed, 100);

    // The kinds: rich text on the rich edit control, the key box masked, the options not
    // automatic (the model keeps the group's choice), the frames group boxes with captions.
    wchar_t kind[64]{};
    GetClassNameW(hwnd(t.form.Ttj), kind, 64);
    EXPECT_EQ(lstrcmpiW(kind, MSFTEDIT_CLASS), 0) << ToUtf8(FromWide(kind));
    EXPECT_NE(SendMessageW(hwnd(t.form.Txtkey), EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(GetWindowLongW(hwnd(t.form.Option1[0]), GWL_STYLE) & BS_TYPEMASK, BS_RADIOBUTTON);
    EXPECT_EQ(GetWindowLongW(hwnd(t.form.Frame2), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
    EXPECT_EQ(TextOf(hwnd(t.form.Frame2)), Wide(t.form.Frame2.caption()));

    // The main window: its outer size is the model's, it cannot be resized or maximised.
    RECT outer{};
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.right - outer.left,
              scale(static_cast<int>(std::lround(t.form.window.widthTwips() / 15.0))));
    EXPECT_EQ(outer.bottom - outer.top,
              scale(static_cast<int>(std::lround(t.form.window.heightTwips() / 15.0))));
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_EQ(TextOf(main), Wide(t.form.window.caption()));
}

TEST_F(ViewTest, AnotherMonitorsDpiScalesEveryControlAnew)
{
    HWND main = static_cast<HWND>(view->mainWindow());
    RECT suggested{40, 30, 1000, 600};
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    pump();
    EXPECT_EQ(view->dpi(), 120);
    for (window::Control* c :
         std::initializer_list<window::Control*>{&t.form.Cmdzidong, &t.form.Tww[8], &t.form.Ttj}) {
        const auto place = window::PlacementOf(c->name(), c->index());
        ASSERT_TRUE(place);
        const RECT want = DesignedRect(*place);
        RECT r{};
        GetWindowRect(hwnd(*c), &r);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, MulDiv(want.left, 120, 96)) << ToUtf8(c->name());
        EXPECT_EQ(r.top, MulDiv(want.top, 120, 96)) << ToUtf8(c->name());
        EXPECT_EQ(r.right - r.left, MulDiv(want.right, 120, 96) - MulDiv(want.left, 120, 96))
            << ToUtf8(c->name());
    }
    RECT outer{};
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.right - outer.left,
              MulDiv(static_cast<int>(std::lround(t.form.window.widthTwips() / 15.0)), 120, 96));
    // The fonts grow with the DPI: 9 points are 15 pixels at 120 DPI (a window wider than the
    // screen would be cut to it, so the test stays below 1280 pixels).
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd(t.form.Cmdzidong), WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    EXPECT_EQ(font.lfHeight, -15);
}

TEST_F(ViewTest, ModelChangesAreMirroredWhenTheLoopRuns)
{
    t.form.Label2.setCaption(u"数据更新");
    t.form.Check1.setValue(1);
    t.form.Tyczq.setText(u"12");
    t.form.Txtkey.setVisible(false);
    t.form.Cmdstop.setEnabled(false);
    t.form.window.setCaption(u"越南河内一分彩Tessaly");
    t.form.Combo1.addItem(u"万位定胆");
    t.form.Combo1.addItem(u"千位定胆");
    t.form.Combo1.setListIndex(1);
    pump();
    EXPECT_EQ(TextOf(hwnd(t.form.Label2)), L"数据更新");
    EXPECT_EQ(SendMessageW(hwnd(t.form.Check1), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TextOf(hwnd(t.form.Tyczq)), L"12");
    EXPECT_FALSE(IsWindowVisible(hwnd(t.form.Txtkey)));
    EXPECT_FALSE(IsWindowEnabled(hwnd(t.form.Cmdstop)));
    EXPECT_EQ(TextOf(view->mainWindow()), L"越南河内一分彩Tessaly");
    EXPECT_EQ(SendMessageW(hwnd(t.form.Combo1), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(hwnd(t.form.Combo1), CB_GETCURSEL, 0, 0), 1);

    // A rich-text box shows the model's runs: the coloured word is coloured, the rest is not.
    t.form.Ttj.setText(u"开奖\r\n12345");
    t.form.Ttj.setSelStart(4);
    t.form.Ttj.setSelLength(5);
    t.form.Ttj.setSelColor(window::kRed);
    t.form.Ttj.setSelBold(true);
    pump();
    HWND rich = hwnd(t.form.Ttj);
    auto formatAt = [rich](LONG at) {
        CHARRANGE one{at, at + 1};
        SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMAT2W f{};
        f.cbSize = sizeof(f);
        SendMessageW(rich, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        return f;
    };
    // The control breaks paragraphs at CR alone: model character 4 is its character 3.
    const CHARFORMAT2W digit = formatAt(3);
    EXPECT_EQ(digit.crTextColor, RGB(255, 0, 0));
    EXPECT_TRUE(digit.dwEffects & CFE_BOLD);
    const CHARFORMAT2W word = formatAt(0);
    EXPECT_EQ(word.crTextColor, RGB(0, 0, 0));
    EXPECT_FALSE(word.dwEffects & CFE_BOLD);

    // A centred paragraph is centred in the control, the other one is not.
    t.form.Ttj.setSelStart(5);
    t.form.Ttj.setSelLength(0);
    t.form.Ttj.setSelAlignment(2);
    pump();
    auto alignmentAt = [rich](LONG at) {
        CHARRANGE one{at, at};
        SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        PARAFORMAT2 p{};
        p.cbSize = sizeof(p);
        SendMessageW(rich, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
        return p.wAlignment;
    };
    EXPECT_EQ(alignmentAt(4), PFA_CENTER);
    EXPECT_EQ(alignmentAt(0), PFA_LEFT);
}

TEST_F(ViewTest, ChineseFontHandCursorAndTheStakeBoxBackdrop)
{
    // The face the view chose has the window's characters.
    HDC dc = GetDC(hwnd(t.form.Label2));
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd(t.form.Label2), WM_GETFONT, 0, 0)));
    wchar_t face[LF_FACESIZE]{};
    GetTextFaceW(dc, LF_FACESIZE, face);
    WORD glyphs[4]{};
    ASSERT_EQ(GetGlyphIndicesW(dc, L"一键投注", 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 4u);
    SelectObject(dc, old);
    ReleaseDC(hwnd(t.form.Label2), dc);
    for (WORD g : glyphs)
        EXPECT_NE(g, 0xFFFF) << "boxes instead of characters in " << ToUtf8(FromWide(face));
    EXPECT_EQ(std::wstring(face), view->fontFamily());

    // The hand over the controls the chrome gives it, the arrow over the others.
    HWND main = static_cast<HWND>(view->mainWindow());
    auto cursorOver = [main](HWND child) {
        SetCursor(nullptr);
        SendMessageW(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    ASSERT_EQ(t.form.Label5.cursor(), window::Cursor::Hand);
    EXPECT_EQ(cursorOver(hwnd(t.form.Label5)), LoadCursorW(nullptr, IDC_HAND));
    t.form.Label5.setCursor(window::Cursor::Arrow);
    EXPECT_EQ(cursorOver(hwnd(t.form.Label5)), LoadCursorW(nullptr, IDC_ARROW));

    // The stake box paints with the tiles once the start-up attaches them.
    auto brushOf = [&] {
        HDC boxDc = GetDC(hwnd(t.form.Tbts));
        auto brush =
            reinterpret_cast<HBRUSH>(SendMessageW(main, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(boxDc),
                                                  reinterpret_cast<LPARAM>(hwnd(t.form.Tbts))));
        ReleaseDC(hwnd(t.form.Tbts), boxDc);
        LOGBRUSH lb{};
        GetObjectW(brush, sizeof(lb), &lb);
        return lb.lbStyle;
    };
    EXPECT_EQ(brushOf(), static_cast<UINT>(BS_SOLID));
    ASSERT_TRUE(view->attachStakeBoxBackdrop());
    EXPECT_EQ(brushOf(), static_cast<UINT>(BS_PATTERN));
}

/// A text sent to a box by one input path, and what the box and the model hold afterwards.
struct InputCase
{
    const char* name;
    enum class Path
    {
        Chars,       // WM_CHAR, one per character (typing, or an input method's commit of several)
        Paste,       // WM_PASTE from the clipboard (Ctrl+V, the context menu)
        Replace,     // EM_REPLACESEL (an input method's commit, a replaced selection)
        ShiftInsert, // the edit control pastes by itself, without a WM_PASTE of its own
        Ime          // the input method's composition, completed: WM_IME_COMPOSITION's result
    } path;
    const wchar_t* text;
    bool keyBox; // Txtkey (no filter) instead of Txuanhaojiange (digits only)
    const char16_t* expected;
    bool beeps;
};

class ViewInputTest : public ViewTest, public ::testing::WithParamInterface<InputCase>
{};

void PutOnClipboard(HWND owner, const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::wmemcpy(static_cast<wchar_t*>(GlobalLock(data)), text.c_str(), text.size() + 1);
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
}

TEST_P(ViewInputTest, TextEntersOnlyThroughTheModelsFilter)
{
    const InputCase& c = GetParam();
    window::TextBox& box = c.keyBox ? t.form.Txtkey : t.form.Txuanhaojiange;
    box.setText(u"");
    pump();
    int changes = 0;
    box.onChange = [&changes] { ++changes; };
    HWND edit = hwnd(box);
    SetFocus(edit);
    const std::wstring text = c.text;
    switch (c.path) {
    case InputCase::Path::Chars:
        for (wchar_t ch : text)
            SendMessageW(edit, WM_CHAR, ch, 1);
        break;
    case InputCase::Path::Paste:
        PutOnClipboard(static_cast<HWND>(view->mainWindow()), text);
        SendMessageW(edit, WM_PASTE, 0, 0);
        break;
    case InputCase::Path::Replace:
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        break;
    case InputCase::Path::Ime: {
        std::wstring composed = text;
        HIMC context = ImmGetContext(edit);
        ASSERT_NE(context, nullptr);
        ImmSetOpenStatus(context, TRUE);
        ImmSetCompositionStringW(context, SCS_SETSTR, composed.data(),
                                 static_cast<DWORD>(text.size() * sizeof(wchar_t)), nullptr, 0);
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        ImmReleaseContext(edit, context);
        break;
    }
    case InputCase::Path::ShiftInsert: {
        PutOnClipboard(static_cast<HWND>(view->mainWindow()), text);
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        SendMessageW(edit, WM_KEYDOWN, VK_INSERT, 1);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        break;
    }
    }
    pump();
    EXPECT_EQ(ToUtf8(box.text()), ToUtf8(c.expected));
    EXPECT_EQ(TextOf(edit), Wide(c.expected)) << "the box shows the model's text";
    EXPECT_EQ(beeps() > 0, c.beeps);
    EXPECT_EQ(changes > 0, !Text(c.expected).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ViewInputTest,
    ::testing::Values(
        InputCase{"TypedDigits", InputCase::Path::Chars, L"42", false, u"42", false},
        InputCase{"TypedLetterIsDropped", InputCase::Path::Chars, L"4a2", false, u"42", true},
        InputCase{"PastedDigits", InputCase::Path::Paste, L"318", false, u"318", false},
        InputCase{"PasteWithALetterIsRefusedWhole", InputCase::Path::Paste, L"31x8", false, u"", true},
        InputCase{"CommittedDigits", InputCase::Path::Replace, L"77", false, u"77", false},
        InputCase{"CommitWithChineseIsRefused", InputCase::Path::Replace, L"7七", false, u"", true},
        InputCase{"CommitIntoTheKeyBox", InputCase::Path::Replace, L"K0c4", true, u"K0c4", false},
        InputCase{"LineBreakNeverEntersASingleLineBox", InputCase::Path::Replace, L"K0\r\nc4", true, u"",
                  true},
        InputCase{"ShiftInsertDigits", InputCase::Path::ShiftInsert, L"55", false, u"55", false},
        InputCase{"ShiftInsertWithALetterIsRefused", InputCase::Path::ShiftInsert, L"5b5", false, u"", true},
        InputCase{"ImeCommitOfDigits", InputCase::Path::Ime, L"66", false, u"66", false},
        InputCase{"ImeCommitWithChineseIsRefusedWhole", InputCase::Path::Ime, L"6六", false, u"", true},
        InputCase{"PastedLineBreakIsRefused", InputCase::Path::Paste, L"ab\r\n", true, u"", true},
        InputCase{"EnterTypesNothingIntoTheKeyBox", InputCase::Path::Chars, L"a\rb", true, u"ab", false}),
    [](const ::testing::TestParamInfo<InputCase>& param) { return std::string(param.param.name); });

TEST_F(ViewTest, AComboBoxClicksOnAPickFromItsListOnly)
{
    for (const char16_t* item : {u"万位定胆", u"千位定胆", u"百位定胆"})
        t.form.Combo1.addItem(item);
    pump();
    int clicks = 0;
    t.form.Combo1.onClick = [&clicks] { ++clicks; };
    HWND combo = hwnd(t.form.Combo1);

    // A selection set by a message, as another program or the box's own code would: no Click.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(t.form.Combo1.listIndex(), -1);

    // A pick: the list drops, the user clicks its second item.
    HWND main = static_cast<HWND>(view->mainWindow());
    SetForegroundWindow(main);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    pump();
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    RECT item{};
    ASSERT_NE(SendMessageW(info.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(info.hwndList, &at);
    SetCursorPos(at.x, at.y);
    INPUT clicks2[2]{};
    clicks2[0].type = clicks2[1].type = INPUT_MOUSE;
    clicks2[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks2[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks2, sizeof(INPUT));
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }, 3000)) << "the pick raised no Click";
    pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(t.form.Combo1.listIndex(), 1);
    EXPECT_EQ(ToUtf8(t.form.Combo1.text()), ToUtf8(u"千位定胆"));
}

/// A way to change the selection of the closed box without its list.
struct ClosedComboCase
{
    const char* name;
    enum class Path
    {
        ArrowDown,
        ArrowUp,
        WheelDown,
        WheelUp
    } path;
};

class ClosedComboTest : public ViewTest, public ::testing::WithParamInterface<ClosedComboCase>
{};

// The arrow keys and the mouse wheel on the closed box move its selection and end it with
// CBN_SELENDOK as a pick does; in the real program that switched the lottery. No Click, and the
// box shows the model's row and text again.
TEST_P(ClosedComboTest, ChangesNothingAndFiresNoClick)
{
    for (const char16_t* item : {u"万位定胆", u"千位定胆", u"百位定胆", u"十位定胆", u"个位定胆"})
        t.form.Combo1.addItem(item);
    t.form.Combo1.setListIndex(2);
    pump();
    int clicks = 0;
    t.form.Combo1.onClick = [&clicks] { ++clicks; };
    HWND combo = hwnd(t.form.Combo1);
    SetForegroundWindow(static_cast<HWND>(view->mainWindow()));
    SetFocus(combo);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    HWND keys = info.hwndItem ? info.hwndItem : combo;
    RECT r{};
    GetWindowRect(combo, &r);
    const LPARAM at = MAKELPARAM(r.left + 5, r.top + 5);
    using Path = ClosedComboCase::Path;
    for (int i = 0; i < 2; ++i) {
        switch (GetParam().path) {
        case Path::ArrowDown:
        case Path::ArrowUp: {
            const WPARAM key = GetParam().path == Path::ArrowDown ? VK_DOWN : VK_UP;
            SendMessageW(keys, WM_KEYDOWN, key, 1);
            SendMessageW(keys, WM_KEYUP, key, 0xC0000001);
            break;
        }
        case Path::WheelDown:
        case Path::WheelUp: {
            const int delta = GetParam().path == Path::WheelDown ? -WHEEL_DELTA : WHEEL_DELTA;
            SendMessageW(combo, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), at);
            break;
        }
        }
        pump();
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(t.form.Combo1.listIndex(), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2) << "the box shows another row than the model";
    EXPECT_EQ(TextOf(combo), Wide(t.form.Combo1.text()));
    EXPECT_EQ(ToUtf8(t.form.Combo1.text()), ToUtf8(u"百位定胆"));

    // A pick from the dropped list after it still counts: the user clicks its last item.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    pump();
    RECT item{};
    ASSERT_NE(SendMessageW(info.hwndList, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    POINT point{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(info.hwndList, &point);
    SetCursorPos(point.x, point.y);
    INPUT press[2]{};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }, 3000)) << "the pick raised no Click";
    pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(t.form.Combo1.listIndex(), 4);
}

INSTANTIATE_TEST_SUITE_P(Win32View, ClosedComboTest,
                         ::testing::Values(ClosedComboCase{"ArrowDown", ClosedComboCase::Path::ArrowDown},
                                           ClosedComboCase{"ArrowUp", ClosedComboCase::Path::ArrowUp},
                                           ClosedComboCase{"WheelDown", ClosedComboCase::Path::WheelDown},
                                           ClosedComboCase{"WheelUp", ClosedComboCase::Path::WheelUp}),
                         [](const ::testing::TestParamInfo<ClosedComboCase>& param) {
                             return std::string(param.param.name);
                         });

// Another program may set any box's text by WM_SETTEXT; a multi-line edit reports no EN_CHANGE
// for it. The text passes the model's gate like any edit, and box and model agree afterwards.
TEST_F(ViewTest, TextSetFromOutsidePassesTheGateAndLeavesBoxAndModelAgreeing)
{
    struct Case
    {
        window::TextBox* box;
        const char16_t* before;
        const wchar_t* sent;
        const char16_t* after;
    };
    for (const Case& c : {Case{&t.form.Tbts, u"1,2,4", L"1,2,x", u"1,2,4"},
                          Case{&t.form.Tbts, u"1,2,4", L"1,2,4,8", u"1,2,4,8"},
                          Case{&t.form.Text4, u"1", L"9z", u"1"}, Case{&t.form.Text4, u"1", L"16", u"16"}}) {
        c.box->setText(c.before);
        pump();
        SendMessageW(hwnd(*c.box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.sent));
        pump();
        EXPECT_EQ(ToUtf8(c.box->text()), ToUtf8(c.after)) << ToUtf8(c.box->name());
        EXPECT_EQ(TextOf(hwnd(*c.box)), Wide(c.box->text()))
            << ToUtf8(c.box->name()) << ": box and model disagree";
    }
}

// The fixed-size main window is never maximised: a topmost window over the whole screen would lie
// over the points it clicks.
TEST_F(ViewTest, TheMainWindowIsNeverMaximised)
{
    HWND main = static_cast<HWND>(view->mainWindow());
    RECT before{};
    GetWindowRect(main, &before);
    auto expectUnchanged = [&](const char* how) {
        pump();
        RECT now{};
        GetWindowRect(main, &now);
        EXPECT_FALSE(IsZoomed(main)) << how;
        EXPECT_EQ(now.right - now.left, before.right - before.left) << how;
        EXPECT_EQ(now.bottom - now.top, before.bottom - before.top) << how;
    };
    SendMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    expectUnchanged("SC_MAXIMIZE");
    SendMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0); // the low bits belong to the system
    expectUnchanged("SC_MAXIMIZE with low bits");
    SendMessageW(main, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(before.left + 50, before.top + 5));
    expectUnchanged("a double click on the caption");
    ShowWindow(main, SW_MAXIMIZE);
    expectUnchanged("ShowWindow(SW_MAXIMIZE) from another program");
    SetWindowPos(main, nullptr, 0, 0, 1600, 1000, SWP_NOMOVE | SWP_NOZORDER);
    expectUnchanged("a larger size");
}

TEST_F(ViewTest, ClicksAndDoubleClicksReachTheModel)
{
    int clicks = 0;
    int doubles = 0;
    t.form.Label2.onClick = [&clicks] { ++clicks; };
    t.form.Label2.onDblClick = [&doubles] { ++doubles; };
    int buttonClicks = 0;
    t.form.cmdtest.onClick = [&buttonClicks] { ++buttonClicks; };
    HWND label = hwnd(t.form.Label2);
    // Down, up, double click, up: one Click and one DblClick, as the window's labels raise them.
    SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    SendMessageW(label, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
    SendMessageW(hwnd(t.form.cmdtest), BM_CLICK, 0, 0);
    EXPECT_EQ(buttonClicks, 1);
    // A check box's state is the model's, whatever the control toggled to.
    SendMessageW(hwnd(t.form.Check2), BM_CLICK, 0, 0);
    pump();
    EXPECT_EQ(t.form.Check2.ticked(), SendMessageW(hwnd(t.form.Check2), BM_GETCHECK, 0, 0) == BST_CHECKED);
}

// --- Zephrin.exe ---------------------------------------------------------------------------------

TEST(ZephrinExeTest, StartsShowsItsWindowAndClosesCleanly)
{
    // Its deployment settings name the sandbox.
    winetest::ZephrinInItsFolder zephrin(TESSALY_ZEPHRIN_EXE);
    const std::wstring port = winetest::Env(L"TESSALY_SANDBOX_PORT");
    std::string ini;
    if (!port.empty())
        ini += "drawServiceBaseUrl=https://localhost:" + std::string(port.begin(), port.end()) + "/\r\n";
    // The trace file, named by a path the program's narrow file calls take as it is.
    const std::wstring tracePath = zephrin.dir() + L"\\trace.txt";
    ini += "traceFile=" + ToUtf8(FromWide(tracePath)) + "\r\n";
    ASSERT_TRUE(zephrin.start(ini)) << "Zephrin.exe could not be started from a folder of its own";
    const HWND window = zephrin.waitForWindow();
    const bool shown = window != nullptr;
    EXPECT_TRUE(shown) << "Zephrin showed no window";
    if (shown) {
        // The caption names the program, and from the status line's first tick the lottery of
        // the first row.
        std::wstring title;
        PumpUntil(
            [&] {
                title = TextOf(window);
                return title.rfind(L"越南河内一分彩", 0) == 0;
            },
            5000);
        EXPECT_EQ(title.rfind(L"越南河内一分彩", 0), 0u) << ToUtf8(FromWide(title));
        EXPECT_NE(title.find(L"Tessaly"), std::wstring::npos) << ToUtf8(FromWide(title));
        EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "the window is topmost";
        EXPECT_NE(GetFileAttributesW(tracePath.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the trace file was opened";
    }
    const std::optional<DWORD> code = zephrin.close(window);
    EXPECT_TRUE(code.has_value()) << "Zephrin did not end after WM_CLOSE";
    EXPECT_EQ(code.value_or(1), 0u);
}

BOOL CALLBACK CollectRichText(HWND hwnd, LPARAM param)
{
    wchar_t kind[64]{};
    GetClassNameW(hwnd, kind, 64);
    if (lstrcmpiW(kind, MSFTEDIT_CLASS) == 0) { // the class keeps the case it was registered in
        // Another process's control: GetWindowText would not ask it.
        std::wstring text(static_cast<std::size_t>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
        *reinterpret_cast<std::wstring*>(param) += text + L"\n";
    }
    return TRUE;
}

// Started from Explorer the program has no console: a problem of its zephrin.ini and the refused
// caFile show in the records box of the window, where its other notices are.
TEST(ZephrinExeTest, ProblemsOfItsSettingsShowInTheWindow)
{
    winetest::ZephrinInItsFolder zephrin(TESSALY_ZEPHRIN_EXE);
    ASSERT_TRUE(zephrin.start("colour=red\r\ncaFile=C:\\ca.pem\r\nnotify=2\r\n"))
        << "Zephrin.exe could not be started from a folder of its own";
    const HWND window = zephrin.waitForWindow();
    const bool shown = window != nullptr;
    EXPECT_TRUE(shown) << "Zephrin showed no window";
    if (shown) {
        std::wstring texts;
        PumpUntil(
            [&] {
                texts.clear();
                EnumChildWindows(window, &CollectRichText, reinterpret_cast<LPARAM>(&texts));
                return texts.find(L"caFile") != std::wstring::npos;
            },
            5000);
        for (const wchar_t* told :
             {L"unknown key 'colour'", L"notify must be 0 or 1", L"a caFile is not supported"})
            EXPECT_NE(texts.find(told), std::wstring::npos) << ToUtf8(FromWide(told)) << " is not shown in\n"
                                                            << ToUtf8(FromWide(texts));
    }
    zephrin.close(window);
}

} // namespace
} // namespace tessaly::platform::win32
