#include "platform/win32/view/win32_view.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"
#include "window/layout.h"
#include "window/paint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <imm.h>
#include <optional>
#include <richedit.h>

namespace tessaly::platform::win32 {

namespace {

using window::Control;

constexpr wchar_t kMainClass[] = L"TessalyZephrinWindow";
constexpr wchar_t kBindingProp[] = L"TessalyBinding";
/// Posted to the main window: the model changed, bring the controls up to date.
constexpr UINT kFlushMessage = WM_APP + 19;
/// Posted to a combo box when its list closed: a pick's CBN_SELENDOK may still follow.
constexpr UINT kListClosedMessage = WM_APP + 20;
/// Posted to the main window when something maximised it: it goes back to its own size.
constexpr UINT kRestoreMessage = WM_APP + 21;
/// The list of a combo box drops this many items deep.
constexpr int kComboListItems = 12;

HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}

COLORREF ToColorRef(window::Rgb c)
{
    return RGB(c.r, c.g, c.b);
}

std::wstring WindowText(HWND hwnd)
{
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

/// A caption of two lines is written with CR LF; a static control breaks at either.
std::wstring CaptionText(TextView caption)
{
    return Wide(caption);
}

/// The monitor's DPI of `hwnd`: GetDpiForWindow where the system has it (Windows 10), else the
/// screen's logical pixels.
int DpiOf(HWND hwnd)
{
    using DpiForWindowFn = UINT(WINAPI*)(HWND);
    static const DpiForWindowFn fn = [] {
        if (HMODULE user = GetModuleHandleW(L"user32.dll"))
            if (FARPROC found = GetProcAddress(user, "GetDpiForWindow"))
                return reinterpret_cast<DpiForWindowFn>(reinterpret_cast<void*>(found));
        return DpiForWindowFn{nullptr};
    }();
    if (fn && hwnd) {
        const UINT dpi = fn(hwnd);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

struct FamilySearch
{
    std::vector<std::wstring> names;
    std::wstring firstCjk;
};

int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param)
{
    auto* search = reinterpret_cast<FamilySearch*>(param);
    const std::wstring name = font->lfFaceName;
    if (name.empty() || name[0] == L'@') // the vertical forms
        return 1;
    search->names.push_back(name);
    if (search->firstCjk.empty() && font->lfCharSet == GB2312_CHARSET)
        search->firstCjk = name;
    return 1;
}

/// The window's faces among the installed families; the first family with the simplified Chinese
/// character set where none of the list is installed, the system's dialog face where none has it.
window::Faces PickFaces()
{
    FamilySearch search;
    HDC dc = GetDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, &CollectFamily, reinterpret_cast<LPARAM>(&search), 0);
    LOGFONTW gb{};
    gb.lfCharSet = GB2312_CHARSET;
    FamilySearch chinese;
    EnumFontFamiliesExW(dc, &gb, &CollectFamily, reinterpret_cast<LPARAM>(&chinese), 0);
    ReleaseDC(nullptr, dc);
    const std::wstring fallback = chinese.names.empty() ? L"MS Shell Dlg" : chinese.names.front();
    return window::PickFaces(
        [&](TextView name) {
            return std::find(search.names.begin(), search.names.end(), Wide(name)) != search.names.end();
        },
        FromWide(fallback));
}

/// The stake box's backdrop tile as a pattern brush.
HBRUSH MakeBackdropBrush()
{
    const window::Tile& tile = window::StakeBoxBackdrop();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = tile.width;
    info.bmiHeader.biHeight = -tile.height; // top-down, as the tile's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    auto* pixel = static_cast<DWORD*>(bits);
    for (const window::Rgb& c : tile.pixels)
        *pixel++ = (DWORD{c.r} << 16) | (DWORD{c.g} << 8) | DWORD{c.b};
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap); // the brush keeps its own copy
    return brush;
}

/// A solid brush per colour, kept for the life of the process (a window has a handful).
HBRUSH SolidBrush(window::Rgb color)
{
    static std::unordered_map<unsigned, HBRUSH> brushes;
    const unsigned key = (unsigned{color.r} << 16) | (unsigned{color.g} << 8) | color.b;
    auto it = brushes.find(key);
    if (it == brushes.end())
        it = brushes.emplace(key, CreateSolidBrush(ToColorRef(color))).first;
    return it->second;
}

/// The window's own grey, behind labels, frames and options.
window::Rgb FaceColor()
{
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    return window::Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

} // namespace

// --- One control --------------------------------------------------------------------------------

/// The native control of one model control and the three things it does: create it, sync it from
/// the model, feed the user's input into the model.
class Win32Binding
{
public:
    Win32Binding(Win32View& view, Control& control) : view_(view), control_(control) {}
    virtual ~Win32Binding() = default;
    Win32Binding(const Win32Binding&) = delete;
    Win32Binding& operator=(const Win32Binding&) = delete;

    Control& control() const { return control_; }
    HWND hwnd() const { return hwnd_; }

    /// Makes the native control at `rect` (pixels of the main window's client area).
    void create(HWND parent, const RECT& rect, HFONT font, const window::Look& look)
    {
        look_ = look;
        const Style style = styleOf();
        hwnd_ = CreateWindowExW(style.exStyle, style.className, L"", WS_CHILD | style.style, rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top + extraHeight(rect),
                                parent, nullptr, Instance(), nullptr);
        if (!hwnd_)
            return;
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetPropW(hwnd_, kBindingProp, this);
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Binding::SubclassProc)));
        created();
    }

    /// Moves the control to `rect` with `font` (the monitor's DPI changed).
    void place(const RECT& rect, HFONT font)
    {
        if (!hwnd_)
            return;
        SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top + extraHeight(rect), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    /// Sync: brings the control up to date with the model.
    void sync()
    {
        if (!hwnd_)
            return;
        syncing_ = true;
        syncKind();
        EnableWindow(hwnd_, control_.enabled());
        const bool shown = (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
        if (shown != control_.visible())
            ShowWindow(hwnd_, control_.visible() ? SW_SHOWNA : SW_HIDE);
        syncing_ = false;
    }

    /// A WM_COMMAND notification of the control, as its parent receives it.
    virtual void command(UINT) {}
    /// The colours of WM_CTLCOLOR*: the brush to paint with.
    virtual HBRUSH colours(HDC dc)
    {
        SetTextColor(dc, ToColorRef(control_.foreColor()));
        SetBkMode(dc, TRANSPARENT);
        return SolidBrush(FaceColor());
    }
    /// WM_DRAWITEM of an owner-drawn control.
    virtual void draw(const DRAWITEMSTRUCT&) {}
    /// The pointer over the control, from the model; none for the control's own.
    std::optional<LPCWSTR> cursor() const
    {
        switch (control_.cursor()) {
        case window::Cursor::Hand:
            return IDC_HAND;
        case window::Cursor::Arrow:
            return IDC_ARROW;
        case window::Cursor::Default:
            break;
        }
        return std::nullopt;
    }
    /// Lies above the controls made before it (the digits over their circles).
    bool raised() const { return look_.raised; }
    virtual bool isFrame() const { return false; }

protected:
    struct Style
    {
        const wchar_t* className;
        DWORD style;
        DWORD exStyle;
    };
    virtual Style styleOf() const = 0;
    virtual int extraHeight(const RECT&) const { return 0; }
    virtual void created() {}
    virtual void syncKind() = 0;
    /// Buttons, check boxes, options and combo boxes raise Click through their own notification.
    virtual bool raisesOwnClick() const { return false; }
    /// A message of the control before its own procedure sees it; true when consumed (`result`).
    virtual bool preview(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

    LRESULT callOriginal(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        return CallWindowProcW(original_, hwnd_, msg, wParam, lParam);
    }
    bool syncing() const { return syncing_; }
    void setTextIfDifferent(TextView text)
    {
        const std::wstring wanted = Wide(text);
        if (WindowText(hwnd_) != wanted)
            SetWindowTextW(hwnd_, wanted.c_str());
    }
    /// A transparent control's old pixels go: the parent repaints what lies under it.
    void repaintUnder()
    {
        RECT r{};
        GetWindowRect(hwnd_, &r);
        HWND parent = GetParent(hwnd_);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        RedrawWindow(parent, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }

    window::Form1& form() const { return view_.form_; }
    HBRUSH backdrop() const { return static_cast<HBRUSH>(view_.backdrop_); }
    HFONT font(bool kai, double points, bool bold) const
    {
        return static_cast<HFONT>(view_.fontFor(kai, points, bold));
    }
    void syncOther(Control& other) const { view_.sync(other); }
    /// The control shows the model again once the message that changed it has run its course.
    void resyncLater() { view_.refresh_.controlChanged(control_); }
    int scaled(int pixels) const { return view_.scaled(pixels); }

    Win32View& view_;
    Control& control_;
    HWND hwnd_ = nullptr;
    window::Look look_;

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<Win32Binding*>(GetPropW(hwnd, kBindingProp));
        if (!self)
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        LRESULT result = 0;
        if (self->preview(msg, wParam, lParam, result))
            return result;
        if (msg == WM_NCDESTROY) {
            RemovePropW(hwnd, kBindingProp);
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->original_));
            return CallWindowProcW(self->original_, hwnd, msg, wParam, lParam);
        }
        result = self->callOriginal(msg, wParam, lParam);
        // The model hears of the pointer after the control handled it, so that a handler that
        // opens a box finds the control's own state (the capture) settled.
        self->pointer(msg, lParam);
        return result;
    }

    void pointer(UINT msg, LPARAM lParam)
    {
        const bool ownClick = raisesOwnClick();
        switch (msg) {
        case WM_MOUSEMOVE:
            control_.mouseMove();
            break;
        case WM_LBUTTONDBLCLK:
            if (!ownClick) {
                doubleClicked_ = true;
                control_.dblClick();
            }
            break;
        case WM_LBUTTONUP:
            if (!ownClick) {
                // The release that ends a double click raises no second Click.
                RECT client{};
                GetClientRect(hwnd_, &client);
                const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                if (doubleClicked_)
                    doubleClicked_ = false;
                else if (PtInRect(&client, at))
                    control_.click();
            }
            break;
        default:
            break;
        }
    }

    WNDPROC original_ = nullptr;
    bool syncing_ = false;
    bool doubleClicked_ = false;
};

namespace {

// --- Text boxes --------------------------------------------------------------------------------

/// Single- and multi-line boxes on the system's edit control. The model's line break (CR LF) is
/// the edit control's own, and so are its character positions.
class TextBinding : public Win32Binding
{
public:
    TextBinding(Win32View& view, window::TextBox& box) : Win32Binding(view, box), box_(box) {}

    void command(UINT code) override
    {
        if (code != EN_CHANGE || syncing() || settingText_)
            return;
        // Whatever way the text came (a key, a paste by key or menu, an input method's commit,
        // a replaced selection), the part it inserted passes the model's gate here.
        if (!edited())
            sync(); // refused: the box shows the model's text again
    }

    HBRUSH colours(HDC dc) override
    {
        SetTextColor(dc, ToColorRef(box_.foreColor()));
        if (&box_ == &form().Tbts && backdrop()) {
            SetBkMode(dc, TRANSPARENT);
            return backdrop();
        }
        SetBkColor(dc, ToColorRef(box_.backColor()));
        return SolidBrush(box_.backColor());
    }

protected:
    Style styleOf() const override
    {
        DWORD style = WS_TABSTOP | WS_CLIPSIBLINGS;
        switch (box_.alignment()) {
        case window::Align::Centre:
            style |= ES_CENTER;
            break;
        case window::Align::Right:
            style |= ES_RIGHT;
            break;
        case window::Align::Left:
            break;
        }
        if (box_.multiLine())
            style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
        else
            style |= ES_AUTOHSCROLL | (box_.masked() ? ES_PASSWORD : 0);
        return {L"EDIT", style, WS_EX_CLIENTEDGE};
    }

    void syncKind() override
    {
        if (box_.focusRequests() != focusSeen_) {
            focusSeen_ = box_.focusRequests();
            SetFocus(hwnd_);
        }
        setTextIfDifferent(box_.text());
        SendMessageW(hwnd_, EM_SETREADONLY, box_.locked() ? TRUE : FALSE, 0);
        SendMessageW(hwnd_, EM_SETLIMITTEXT, box_.maxLength() > 0 ? box_.maxLength() : 0, 0);
        if (!box_.multiLine())
            SendMessageW(hwnd_, EM_SETPASSWORDCHAR, box_.masked() ? L'*' : 0, 0);
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const auto wantStart = static_cast<DWORD>(box_.selStart());
        const auto wantEnd = static_cast<DWORD>(box_.selStart() + box_.selLength());
        if (start != wantStart || end != wantEnd)
            SendMessageW(hwnd_, EM_SETSEL, wantStart, wantEnd);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    bool preview(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (msg) {
        case WM_CHAR:
            return typed(static_cast<char16_t>(wParam), lParam, result);
        case WM_PASTE:
            return pasted(result);
        case WM_IME_COMPOSITION:
            return composed(lParam, result);
        case WM_SETTEXT:
            return textSet(wParam, lParam, result);
        default:
            return false;
        }
    }

private:
    /// A typed character passes the model's key filter: kept, replaced or dropped. Enter never
    /// breaks a single-line box.
    bool typed(char16_t c, LPARAM lParam, LRESULT& result)
    {
        if (c == u'\t')
            return false;
        const char16_t kept = box_.keyPress(c);
        if (kept == c && !(c == u'\r' && !box_.multiLine()))
            return false;
        result = 0;
        if (kept != 0 && kept != u'\r' && (kept >= 32 || kept == 8 || kept == 22))
            callOriginal(WM_CHAR, kept, lParam);
        else if (kept == u'\r' && box_.multiLine())
            callOriginal(WM_CHAR, kept, lParam);
        return true;
    }

    /// A paste by Ctrl+V (and by anything else that sends WM_PASTE): the model's gate takes all
    /// of the clipboard's text or none. Other pastes (Shift+Insert, the context menu) are gated
    /// when the edit arrives, in command().
    bool pasted(LRESULT& result)
    {
        std::wstring text;
        if (OpenClipboard(hwnd_)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                    text = chars;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        if (text.empty() || box_.insertAllowed(FromWide(text)))
            return false;
        result = 0;
        return true;
    }

    /// An input method's commit enters as a whole: the gate takes all of it or none, and a
    /// refused one ends the composition with nothing in the box.
    bool composed(LPARAM lParam, LRESULT& result)
    {
        if (!(lParam & GCS_RESULTSTR))
            return false;
        HIMC context = ImmGetContext(hwnd_);
        if (!context)
            return false;
        const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
        std::wstring text(static_cast<std::size_t>(std::max<LONG>(0, bytes)) / sizeof(wchar_t), L'\0');
        if (bytes > 0)
            ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
        ImmReleaseContext(hwnd_, context);
        result = 0;
        if (!text.empty() && box_.insertAllowed(FromWide(text)))
            SendMessageW(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        return true;
    }

    /// A text set by a message from outside (another program's WM_SETTEXT) passes the gate as an
    /// edit does. A multi-line edit reports no EN_CHANGE for it, so the edit is taken here for
    /// every box, once; when the model does not take it as it stands, the box shows the model's.
    bool textSet(WPARAM wParam, LPARAM lParam, LRESULT& result)
    {
        if (syncing())
            return false;
        settingText_ = true;
        result = callOriginal(WM_SETTEXT, wParam, lParam);
        settingText_ = false;
        if (!edited() || WindowText(hwnd_) != Wide(box_.text()))
            sync();
        return true;
    }

    /// The box's text after the user's edit: the part it inserted passes the model's gate, then
    /// the model takes the text (which fires Change). False when the gate refused it (with its
    /// beep): the model keeps its text.
    bool edited()
    {
        DWORD caret = 0;
        SendMessageW(hwnd_, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        return box_.takeEdit(FromWide(WindowText(hwnd_)), static_cast<int>(caret));
    }

    window::TextBox& box_;
    int focusSeen_ = 0;
    bool settingText_ = false;
};

/// The rich-text boxes are the program's output: the user reads them, the program writes. The
/// rich edit control breaks paragraphs at CR alone, so the model's CR LF counts one there.
class RichBinding final : public Win32Binding
{
public:
    RichBinding(Win32View& view, window::RichTextBox& box) : Win32Binding(view, box), box_(box) {}

    HBRUSH colours(HDC dc) override { return Win32Binding::colours(dc); }

protected:
    Style styleOf() const override
    {
        return {MSFTEDIT_CLASS, WS_CLIPSIBLINGS | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL,
                WS_EX_CLIENTEDGE};
    }

    void created() override
    {
        SendMessageW(hwnd_, EM_SETEVENTMASK, 0, 0);
        SendMessageW(hwnd_, EM_SETTARGETDEVICE, 0, 1); // no wrapping, as the boxes were drawn
    }

    void syncKind() override
    {
        SendMessageW(hwnd_, EM_SETBKGNDCOLOR, 0, ToColorRef(box_.backColor()));
        // The whole text again with its runs and paragraphs; the scroll position stays.
        POINT scroll{};
        SendMessageW(hwnd_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
        SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
        std::wstring shown;
        const Text& t = box_.text();
        std::vector<int> widthPos(t.size() + 1, 0);
        for (std::size_t i = 0; i < t.size(); ++i) {
            widthPos[i] = static_cast<int>(shown.size());
            if (TextView(t).substr(i).starts_with(kCrLf)) {
                widthPos[i + 1] = static_cast<int>(shown.size());
                shown.push_back(L'\r');
                ++i;
                continue;
            }
            shown.push_back(t[i] == u'\n' || t[i] == u'\r' ? L' ' : static_cast<wchar_t>(t[i]));
        }
        widthPos[t.size()] = static_cast<int>(shown.size());
        SetWindowTextW(hwnd_, shown.c_str());

        CHARFORMAT2W plain{};
        plain.cbSize = sizeof(plain);
        plain.dwMask = CFM_COLOR | CFM_BOLD;
        plain.crTextColor = ToColorRef(box_.foreColor());
        CHARRANGE all{0, -1};
        SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        SendMessageW(hwnd_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&plain));
        for (const window::FormatRun& run : box_.runs()) {
            const int from = std::clamp(run.start, 0, static_cast<int>(t.size()));
            const int to = std::clamp(run.start + run.length, 0, static_cast<int>(t.size()));
            CHARRANGE range{widthPos[static_cast<std::size_t>(from)], widthPos[static_cast<std::size_t>(to)]};
            CHARFORMAT2W format = plain;
            format.crTextColor = ToColorRef(run.color);
            format.dwEffects = run.bold ? CFE_BOLD : 0;
            SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            SendMessageW(hwnd_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        }
        // The centred paragraphs, by their starts in the control's text.
        int paragraph = 0;
        LONG paragraphStart = 0;
        auto alignParagraph = [&](LONG end) {
            PARAFORMAT2 para{};
            para.cbSize = sizeof(para);
            para.dwMask = PFM_ALIGNMENT;
            para.wAlignment = box_.paragraphCentred(paragraph) ? PFA_CENTER : PFA_LEFT;
            CHARRANGE range{paragraphStart, end};
            SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            SendMessageW(hwnd_, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
        };
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == L'\r') {
                alignParagraph(static_cast<LONG>(i));
                ++paragraph;
                paragraphStart = static_cast<LONG>(i + 1);
            }
        }
        alignParagraph(static_cast<LONG>(shown.size()));
        CHARRANGE none{0, 0};
        SendMessageW(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
        SendMessageW(hwnd_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

private:
    window::RichTextBox& box_;
};

// --- Labels, buttons, lists, shapes, frames ------------------------------------------------------

class LabelBinding final : public Win32Binding
{
public:
    LabelBinding(Win32View& view, window::Label& label) : Win32Binding(view, label), label_(label) {}

    HBRUSH colours(HDC dc) override
    {
        SetTextColor(dc, ToColorRef(label_.foreColor()));
        if (label_.opaque()) {
            SetBkColor(dc, ToColorRef(label_.backColor()));
            return SolidBrush(label_.backColor());
        }
        SetBkMode(dc, TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }

protected:
    Style styleOf() const override
    {
        DWORD style = SS_NOTIFY | SS_NOPREFIX;
        if (look_.centred)
            style |= SS_CENTER | SS_CENTERIMAGE;
        else if (label_.alignment() == window::Align::Centre)
            style |= SS_CENTER;
        else if (label_.alignment() == window::Align::Right)
            style |= SS_RIGHT;
        // A label without a back colour paints after whatever lies beneath it.
        return {L"STATIC", style, label_.opaque() ? 0u : static_cast<DWORD>(WS_EX_TRANSPARENT)};
    }

    void syncKind() override
    {
        const std::wstring wanted = CaptionText(label_.caption());
        const bool textChanged = WindowText(hwnd_) != wanted;
        if (textChanged)
            SetWindowTextW(hwnd_, wanted.c_str());
        HFONT face = font(look_.face == window::Face::Kai, label_.fontSize() > 0 ? label_.fontSize() : 9,
                          label_.bold());
        if (reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)) != face)
            SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(face), FALSE);
        if (label_.opaque())
            InvalidateRect(hwnd_, nullptr, TRUE);
        else
            repaintUnder();
    }

private:
    window::Label& label_;
};

class CommandButtonBinding final : public Win32Binding
{
public:
    CommandButtonBinding(Win32View& view, window::CommandButton& button)
        : Win32Binding(view, button), button_(button)
    {}

    void command(UINT code) override
    {
        if (code == BN_CLICKED)
            button_.click();
    }

protected:
    Style styleOf() const override { return {L"BUTTON", WS_TABSTOP | WS_CLIPSIBLINGS | BS_PUSHBUTTON, 0}; }
    void syncKind() override { setTextIfDifferent(button_.caption()); }
    bool raisesOwnClick() const override { return true; }

private:
    window::CommandButton& button_;
};

class CheckBoxBinding final : public Win32Binding
{
public:
    CheckBoxBinding(Win32View& view, window::CheckBox& check) : Win32Binding(view, check), check_(check) {}

    void command(UINT code) override
    {
        if (code != BN_CLICKED)
            return;
        check_.click();
        sync(); // the model decides the state
    }

protected:
    Style styleOf() const override { return {L"BUTTON", WS_TABSTOP | WS_CLIPSIBLINGS | BS_CHECKBOX, 0}; }
    void syncKind() override
    {
        setTextIfDifferent(check_.caption());
        SendMessageW(hwnd_, BM_SETCHECK, check_.ticked() ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    bool raisesOwnClick() const override { return true; }

private:
    window::CheckBox& check_;
};

class OptionButtonBinding final : public Win32Binding
{
public:
    OptionButtonBinding(Win32View& view, window::OptionButton& option)
        : Win32Binding(view, option), option_(option)
    {}

    void command(UINT code) override
    {
        if (code != BN_CLICKED)
            return;
        option_.click();
        for (window::OptionButton* other : option_.group)
            syncOther(*other);
        sync();
    }

protected:
    // Not an automatic button: the model keeps the group's one choice.
    Style styleOf() const override { return {L"BUTTON", WS_TABSTOP | WS_CLIPSIBLINGS | BS_RADIOBUTTON, 0}; }
    void syncKind() override
    {
        setTextIfDifferent(option_.caption());
        SendMessageW(hwnd_, BM_SETCHECK, option_.value() ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    bool raisesOwnClick() const override { return true; }

private:
    window::OptionButton& option_;
};

/// A drop-down combo box whose Click comes only from a pick in its dropped list. The box also
/// ends a "selection" (CBN_SELENDOK) for the arrow keys and the mouse wheel on the closed box:
/// that fires no Click, and the box shows the model's row again. A selection set by a message
/// (CB_SETCURSEL) fires none either.
class ComboBoxBinding final : public Win32Binding
{
public:
    ComboBoxBinding(Win32View& view, window::ComboBox& combo) : Win32Binding(view, combo), combo_(combo) {}

    void command(UINT code) override
    {
        if (syncing())
            return;
        switch (code) {
        case CBN_DROPDOWN:
            dropped_ = true;
            break;
        case CBN_CLOSEUP:
            // The pick's CBN_SELENDOK may come after the close: the flag goes once the
            // messages of this close have run.
            PostMessageW(hwnd_, kListClosedMessage, 0, 0);
            break;
        case CBN_SELENDOK:
            if (dropped_) {
                dropped_ = false;
                const auto picked = static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
                if (picked != CB_ERR) {
                    combo_.setListIndex(picked);
                    sync();
                    break;
                }
            }
            resyncLater();
            break;
        case CBN_SELCHANGE:
            if (!dropped_)
                resyncLater(); // the box rewrites its edit field after this notification
            break;
        case CBN_EDITCHANGE:
            combo_.setTypedText(FromWide(WindowText(hwnd_)));
            break;
        default:
            break;
        }
    }

    HBRUSH colours(HDC dc) override
    {
        SetTextColor(dc, ToColorRef(combo_.foreColor()));
        SetBkColor(dc, ToColorRef(combo_.backColor()));
        return SolidBrush(combo_.backColor());
    }

protected:
    Style styleOf() const override
    {
        return {L"COMBOBOX", WS_TABSTOP | WS_CLIPSIBLINGS | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0};
    }
    /// The window of a combo box includes its dropped list.
    int extraHeight(const RECT&) const override { return scaled(18) * kComboListItems; }

    void syncKind() override
    {
        std::vector<std::wstring> shown;
        const auto count = static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const auto length = static_cast<int>(SendMessageW(hwnd_, CB_GETLBTEXTLEN, i, 0));
            std::wstring item(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
            SendMessageW(hwnd_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            item.resize(static_cast<std::size_t>(std::max(0, length)));
            shown.push_back(item);
        }
        std::vector<std::wstring> items;
        for (const Text& item : combo_.list())
            items.push_back(Wide(item));
        if (shown != items) {
            SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
            for (const std::wstring& item : items)
                SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
        if (static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)) != combo_.listIndex())
            SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(combo_.listIndex()), 0);
        setTextIfDifferent(combo_.text());
    }
    bool raisesOwnClick() const override { return true; }
    bool preview(UINT msg, WPARAM, LPARAM, LRESULT& result) override
    {
        if (msg != kListClosedMessage)
            return false;
        dropped_ = false;
        result = 0;
        return true;
    }

private:
    window::ComboBox& combo_;
    bool dropped_ = false; // the list is down: its CBN_SELENDOK is a pick
};

/// A shape is drawn by its owner: a circle (or oval, square, rectangle) in the fore colour,
/// filled when the model says so.
class ShapeBinding final : public Win32Binding
{
public:
    ShapeBinding(Win32View& view, window::Shape& shape) : Win32Binding(view, shape), shape_(shape) {}

    void draw(const DRAWITEMSTRUCT& item) override
    {
        HDC dc = item.hDC;
        RECT r = item.rcItem;
        FillRect(dc, &r, SolidBrush(FaceColor()));
        const bool round =
            shape_.shape() == window::ShapeKind::Circle || shape_.shape() == window::ShapeKind::Oval;
        const bool equalSides =
            shape_.shape() == window::ShapeKind::Circle || shape_.shape() == window::ShapeKind::Square;
        if (equalSides) {
            const int side = std::min(r.right - r.left, r.bottom - r.top);
            const int cx = (r.left + r.right) / 2;
            const int cy = (r.top + r.bottom) / 2;
            r = RECT{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
        }
        HPEN pen = CreatePen(PS_SOLID, 1, ToColorRef(shape_.foreColor()));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, shape_.fillStyle() == window::FillStyle::Solid
                                                ? static_cast<HGDIOBJ>(SolidBrush(shape_.fillColor()))
                                                : GetStockObject(NULL_BRUSH));
        if (round)
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
        else
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }

protected:
    Style styleOf() const override { return {L"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0}; }
    void syncKind() override { InvalidateRect(hwnd_, nullptr, FALSE); }

private:
    window::Shape& shape_;
};

/// A frame is a group box with its caption; it lies beneath the controls inside it.
class FrameBinding final : public Win32Binding
{
public:
    FrameBinding(Win32View& view, window::Frame& frame) : Win32Binding(view, frame), frame_(frame) {}
    bool isFrame() const override { return true; }

protected:
    Style styleOf() const override { return {L"BUTTON", WS_CLIPSIBLINGS | BS_GROUPBOX, 0}; }
    void syncKind() override
    {
        const std::wstring wanted = Wide(frame_.caption());
        if (WindowText(hwnd_) != wanted) {
            SetWindowTextW(hwnd_, wanted.c_str());
            repaintUnder();
        }
    }

private:
    window::Frame& frame_;
};

using MakeBinding = std::unique_ptr<Win32Binding> (*)(Win32View&, Control&);

template <typename Model, typename Binding>
std::unique_ptr<Win32Binding> Make(Win32View& view, Control& control)
{
    auto* model = dynamic_cast<Model*>(&control);
    return model ? std::make_unique<Binding>(view, *model) : nullptr;
}

/// The binding of each kind of control; the first that takes a control is its binding, so the
/// rich-text box comes before the text box it is made from. The timers have none: they belong
/// to the event loop; the window itself is the main window.
constexpr std::array<MakeBinding, 9> kBindings = {
    &Make<window::RichTextBox, RichBinding>,  &Make<window::TextBox, TextBinding>,
    &Make<window::Label, LabelBinding>,       &Make<window::CommandButton, CommandButtonBinding>,
    &Make<window::CheckBox, CheckBoxBinding>, &Make<window::OptionButton, OptionButtonBinding>,
    &Make<window::ComboBox, ComboBoxBinding>, &Make<window::Shape, ShapeBinding>,
    &Make<window::Frame, FrameBinding>,
};

} // namespace

// --- The main window ---------------------------------------------------------------------------

struct ViewProcs
{
    static Win32View* ViewOf(HWND hwnd)
    {
        return reinterpret_cast<Win32View*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }

    static Win32Binding* BindingOf(Win32View& view, HWND child)
    {
        const auto it = view.byHandle_.find(child);
        return it == view.byHandle_.end() ? nullptr : it->second;
    }

    static LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        Win32View* view = ViewOf(hwnd);
        if (!view)
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        switch (msg) {
        case kFlushMessage:
            view->flush();
            return 0;
        case WM_COMMAND:
            if (lParam != 0) {
                if (Win32Binding* binding = BindingOf(*view, reinterpret_cast<HWND>(lParam)))
                    binding->command(HIWORD(wParam));
            }
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            if (Win32Binding* binding = BindingOf(*view, reinterpret_cast<HWND>(lParam)))
                return reinterpret_cast<LRESULT>(binding->colours(reinterpret_cast<HDC>(wParam)));
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (Win32Binding* binding = BindingOf(*view, item->hwndItem)) {
                binding->draw(*item);
                return TRUE;
            }
            break;
        }
        case WM_SETCURSOR: {
            // The model's pointer: the hand where the window's chrome asks for it.
            if (LOWORD(lParam) != HTCLIENT)
                break;
            const auto child = reinterpret_cast<HWND>(wParam);
            std::optional<LPCWSTR> wanted;
            if (child == hwnd) {
                switch (view->form_.window.cursor()) {
                case window::Cursor::Hand:
                    wanted = IDC_HAND;
                    break;
                case window::Cursor::Arrow:
                case window::Cursor::Default:
                    wanted = IDC_ARROW;
                    break;
                }
            } else if (Win32Binding* binding = BindingOf(*view, child)) {
                wanted = binding->cursor();
            }
            if (wanted) {
                SetCursor(LoadCursorW(nullptr, *wanted));
                return TRUE;
            }
            break;
        }
        case WM_MOUSEMOVE:
            view->form_.window.mouseMove();
            return 0;
        case WM_LBUTTONDBLCLK:
            view->windowDoubleClicked_ = true;
            view->form_.window.dblClick();
            return 0;
        case WM_LBUTTONUP:
            if (view->windowDoubleClicked_)
                view->windowDoubleClicked_ = false;
            else
                view->form_.window.click();
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor of another DPI: the controls and fonts scale anew, the window
            // goes where the system suggests, at the model's size for the new DPI.
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            view->dpiChanged(HIWORD(wParam));
            if (suggested)
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            view->sync(view->form_.window);
            return 0;
        }
        // A fixed size that is never maximised: the system menu's command, a double click on the
        // caption and another program's ShowWindow(SW_MAXIMIZE) would lay the topmost window over
        // the points it clicks.
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MAXIMIZE)
                return 0;
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            const auto size = view->modelSize();
            if (size.width > 0 && size.height > 0) {
                info->ptMaxSize = {size.width, size.height};
                info->ptMaxTrackSize = {size.width, size.height};
                info->ptMinTrackSize = {size.width, size.height};
                RECT r{};
                GetWindowRect(hwnd, &r);
                info->ptMaxPosition = {r.left, r.top};
            }
            return 0;
        }
        case WM_SIZE:
            if (wParam == SIZE_MAXIMIZED)
                PostMessageW(hwnd, kRestoreMessage, 0, 0);
            break;
        case kRestoreMessage:
            if (IsZoomed(hwnd))
                ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            view->main_ = nullptr;
            PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

Win32View::Win32View(window::Form1& form)
    : form_(form), refresh_([this] {
          return main_ && PostMessageW(static_cast<HWND>(main_), kFlushMessage, 0, 0) != FALSE;
      })
{
    // The rich-text boxes' class.
    LoadLibraryW(L"msftedit.dll");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ViewProcs::MainProc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpszClassName = kMainClass;
    RegisterClassExW(&wc); // fails harmlessly when a view was made before
    const window::Faces faces = PickFaces();
    family_ = Wide(faces.window);
    kaiFamily_ = Wide(faces.kai);
    build();
    refresh_.observe(form_);
    form_.forEachControl([this](Control& c) { sync(c); });
}

Win32View::~Win32View()
{
    refresh_.forget(form_);
    if (main_) {
        SetWindowLongPtrW(static_cast<HWND>(main_), GWLP_USERDATA, 0);
        DestroyWindow(static_cast<HWND>(main_));
    }
    bindings_.clear();
    for (auto& [key, font] : fonts_)
        DeleteObject(static_cast<HFONT>(font));
    if (backdrop_)
        DeleteObject(static_cast<HBRUSH>(backdrop_));
}

int Win32View::scaled(int pixels) const
{
    return MulDiv(pixels, dpi_, 96);
}

void* Win32View::fontFor(bool kai, double points, bool bold)
{
    const std::wstring& face = kai ? kaiFamily_ : family_;
    const std::wstring key = face + L"|" + std::to_wstring(std::lround(points * 10)) +
                             (bold ? L"|b|" : L"|n|") + std::to_wstring(dpi_);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;
    LOGFONTW lf{};
    lf.lfHeight = -static_cast<LONG>(std::lround(points * dpi_ / 72.0));
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    fonts_.emplace(key, font);
    return font;
}

void Win32View::build()
{
    // A fixed size without maximise: a caption, the system menu, minimise, close.
    // The children are not clipped out: a label without a back colour shows what lies beneath.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    HWND main = CreateWindowExW(0, kMainClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr,
                                nullptr, Instance(), this);
    main_ = main;
    if (!main)
        return;
    dpi_ = DpiOf(main);
    SendMessageW(main, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(false, 10.8, false)), FALSE);

    // Frames first, so that the controls inside find their places; then the rest, in the
    // model's order.
    for (window::Frame* frame : {&form_.Frame1, &form_.Frame2, &form_.Frame3, &form_.Frame4})
        create(*frame);
    form_.forEachControl([this](Control& c) {
        if (!bindings_.count(&c))
            create(c);
    });
    // The frames lie beneath everything; the raised controls above what was made before them.
    for (auto& [control, binding] : bindings_) {
        if (binding->isFrame())
            SetWindowPos(binding->hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SetWindowPos(static_cast<HWND>(handleOf(form_.Frame4)), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    form_.forEachControl([this](Control& c) {
        const auto it = bindings_.find(&c);
        if (it != bindings_.end() && it->second->raised())
            SetWindowPos(it->second->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });
    // Frame4's own controls above it.
    for (window::Control* c : std::initializer_list<window::Control*>{&form_.Check4, &form_.Label31})
        SetWindowPos(static_cast<HWND>(handleOf(*c)), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    form_.Option1.forEach([this](window::OptionButton& o) {
        SetWindowPos(static_cast<HWND>(handleOf(o)), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });
}

namespace {

/// The place of `control` inside the main window's client area, in pixels at 96 DPI: a frame's
/// controls sit at the frame's place plus theirs.
std::optional<RECT> DesignedPixels(const Control& control)
{
    const auto place = window::PlacementOf(control.name(), control.index());
    if (!place)
        return std::nullopt;
    int x = place->x;
    int y = place->y;
    for (window::Parent parent = place->parent; parent != window::Parent::Window;) {
        const TextView frameName = parent == window::Parent::Frame1   ? u"Frame1"
                                   : parent == window::Parent::Frame2 ? u"Frame2"
                                   : parent == window::Parent::Frame3 ? u"Frame3"
                                                                      : u"Frame4";
        const auto frame = window::PlacementOf(frameName, -1);
        if (!frame)
            break;
        x += frame->x;
        y += frame->y;
        parent = frame->parent;
    }
    return RECT{x, y, x + place->width, y + place->height};
}

/// `designed` (pixels at 96 DPI) on the view's monitor.
RECT ScaledRect(const Win32View& view, const RECT& designed)
{
    return RECT{view.scaled(designed.left), view.scaled(designed.top), view.scaled(designed.right),
                view.scaled(designed.bottom)};
}

} // namespace

void Win32View::dpiChanged(int dpi)
{
    if (dpi <= 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    HWND main = static_cast<HWND>(main_);
    if (main)
        SendMessageW(main, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(false, 10.8, false)), FALSE);
    for (auto& [control, binding] : bindings_) {
        if (const auto designed = DesignedPixels(*control))
            binding->place(ScaledRect(*this, *designed), static_cast<HFONT>(fontFor(false, 9, false)));
    }
    form_.forEachControl([this](Control& c) { sync(c); });
    if (main)
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32View::create(Control& control)
{
    const auto place = window::PlacementOf(control.name(), control.index());
    const auto designed = DesignedPixels(control);
    if (!place || !designed)
        return;
    const RECT rect = ScaledRect(*this, *designed);
    for (MakeBinding make : kBindings) {
        std::unique_ptr<Win32Binding> binding = make(*this, control);
        if (!binding)
            continue;
        binding->create(static_cast<HWND>(main_), rect, static_cast<HFONT>(fontFor(false, 9, false)),
                        place->look);
        if (binding->hwnd())
            byHandle_[binding->hwnd()] = binding.get();
        bindings_[&control] = std::move(binding);
        return;
    }
}

void* Win32View::handleOf(const Control& control) const
{
    const auto it = bindings_.find(&control);
    return it == bindings_.end() ? nullptr : it->second->hwnd();
}

window::Control* Win32View::controlOf(void* hwnd) const
{
    const auto it = byHandle_.find(hwnd);
    return it == byHandle_.end() ? nullptr : &it->second->control();
}

void Win32View::flush()
{
    refresh_.flush([this](Control& control) { sync(control); });
}

Win32View::Size Win32View::modelSize() const
{
    // The model's sizes are the window's outer size in twips, 15 to the pixel at 96 DPI.
    return Size{scaled(static_cast<int>(std::lround(form_.window.widthTwips() / 15.0))),
                scaled(static_cast<int>(std::lround(form_.window.heightTwips() / 15.0)))};
}

void Win32View::sync(Control& control)
{
    if (&control == &form_.window) {
        HWND main = static_cast<HWND>(main_);
        if (!main)
            return;
        const std::wstring title = Wide(form_.window.caption());
        if (WindowText(main) != title)
            SetWindowTextW(main, title.c_str());
        const Size size = modelSize();
        RECT r{};
        GetWindowRect(main, &r);
        if (size.width > 0 && size.height > 0 &&
            (r.right - r.left != size.width || r.bottom - r.top != size.height))
            SetWindowPos(main, nullptr, 0, 0, size.width, size.height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const auto it = bindings_.find(&control);
    if (it != bindings_.end())
        it->second->sync();
}

void Win32View::show()
{
    flush();
    if (main_) {
        ShowWindow(static_cast<HWND>(main_), SW_SHOWNORMAL);
        UpdateWindow(static_cast<HWND>(main_));
    }
}

bool Win32View::attachStakeBoxBackdrop()
{
    HWND box = static_cast<HWND>(handleOf(form_.Tbts));
    if (!box)
        return false;
    if (!backdrop_)
        backdrop_ = MakeBackdropBrush();
    InvalidateRect(box, nullptr, TRUE);
    return backdrop_ != nullptr;
}

} // namespace tessaly::platform::win32
