#include "platform/win32/win32_dialogs.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

namespace {

// The hook of the box being opened on this thread (boxes nest: each call keeps its own).
thread_local const Win32Dialogs::Centring* tCentring = nullptr;
thread_local HHOOK tHook = nullptr;

// Runs inside MessageBoxW when Windows is about to activate a window of this thread; wParam is
// then that window's handle. With no rule set, or when the rule gives none, the position stays as
// it is. The next hook's result is passed on, since a nonzero return would stop the activation.
LRESULT CALLBACK CentringHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && tCentring && *tCentring) {
        const auto box = reinterpret_cast<HWND>(wParam);
        RECT r{};
        if (GetWindowRect(box, &r)) {
            if (const std::optional<ScreenRect> place = (*tCentring)(r.right - r.left, r.bottom - r.top))
                SetWindowPos(box, nullptr, place->left, place->top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return CallNextHookEx(tHook, code, wParam, lParam);
}

UINT IconFlag(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return MB_ICONINFORMATION;
    case MessageIcon::Warning:
        return MB_ICONWARNING;
    case MessageIcon::Critical:
        return MB_ICONERROR;
    case MessageIcon::None:
        break;
    }
    return 0;
}

// Holds the loop for a scope, so that early returns release it too. With a null loop both ends do
// nothing.
class Held
{
public:
    explicit Held(Win32EventLoop* loop) : loop_(loop)
    {
        if (loop_)
            loop_->hold();
    }
    ~Held()
    {
        if (loop_)
            loop_->release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    Win32EventLoop* loop_;
};

// --- The input box: a prompt, an edit field, OK and Cancel -------------------------------------

constexpr int kEditId = 100;
constexpr wchar_t kInputClass[] = L"TessalyInputBox";

// Lives on the stack of inputBox and is written by InputProc. Done without an answer means
// cancelled; an empty field confirmed with OK still counts as an answer.
struct InputState
{
    std::optional<Text> answer;
    bool done = false;
};

LRESULT CALLBACK InputProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive during CreateWindowExW, before inputBox has stored the
    // pointer.
    auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        if (state && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            if (LOWORD(wParam) == IDOK) {
                HWND edit = GetDlgItem(hwnd, kEditId);
                // One more than the length, for the terminating null; the count copied then trims
                // it. For "abc" that is room for 4, 3 copied, size 3.
                std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
                text.resize(static_cast<std::size_t>(
                    GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
                state->answer = FromWide(text);
            }
            state->done = true;
            return 0;
        }
        break;
    case WM_CLOSE:
        if (state)
            state->done = true;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

void Win32Dialogs::messageBox(const Text& prompt, const Text& title, MessageIcon icon)
{
    const Held held(loop_);
    const Centring* outer = tCentring;
    HHOOK outerHook = tHook;
    tCentring = &centring_;
    tHook = SetWindowsHookExW(WH_CBT, &CentringHook, nullptr, GetCurrentThreadId());
    MessageBoxW(static_cast<HWND>(owner_), Wide(prompt).c_str(), Wide(title).c_str(), MB_OK | IconFlag(icon));
    if (tHook)
        UnhookWindowsHookEx(tHook);
    tHook = outerHook;
    tCentring = outer;
}

bool Win32Dialogs::yesNoBox(const Text& prompt, const Text& title)
{
    const Held held(loop_);
    const Centring* outer = tCentring;
    HHOOK outerHook = tHook;
    tCentring = &centring_;
    tHook = SetWindowsHookExW(WH_CBT, &CentringHook, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(static_cast<HWND>(owner_), Wide(prompt).c_str(), Wide(title).c_str(),
                                   MB_YESNO | MB_ICONQUESTION);
    if (tHook)
        UnhookWindowsHookEx(tHook);
    tHook = outerHook;
    tCentring = outer;
    return answer == IDYES;
}

std::optional<Text> Win32Dialogs::inputBox(const Text& prompt, const Text& title, const Text& defaultAnswer)
{
    const Held held(loop_);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Runs once per process, on the first call. A failure is remembered too, and later calls then
    // return none.
    static const bool registered = [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &InputProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kInputClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered)
        return std::nullopt;
    const auto owner = static_cast<HWND>(owner_);
    constexpr int kWidth = 360, kHeight = 170;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (RECT r{}; owner && GetWindowRect(owner, &r)) {
        // Centres on the owner: with edges at 100 and 1100, x is (1200 - 360) / 2 = 420, and 420 +
        // 180 is the owner's middle, 600.
        x = (r.left + r.right - kWidth) / 2;
        y = (r.top + r.bottom - kHeight) / 2;
    }
    HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, kInputClass, Wide(title).c_str(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kWidth, kHeight, owner, nullptr,
                               instance, nullptr);
    if (!box)
        return std::nullopt;
    InputState state;
    SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    // The dialog font of the system: on a Chinese system it shows Chinese.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT font = nullptr;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font = CreateFontIndirectW(&metrics.lfMessageFont);
    auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int cx, int cy, int w, int h,
                     int id) {
        HWND c = CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text.c_str(),
                                 WS_CHILD | WS_VISIBLE | style, cx, cy, w, h, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (c && font)
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        return c;
    };
    child(L"STATIC", Wide(prompt), 0, 12, 10, 240, 70, 0);
    child(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 264, 10, 76, 26, IDOK);
    child(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 264, 42, 76, 26, IDCANCEL);
    HWND edit = child(L"EDIT", Wide(defaultAnswer), ES_AUTOHSCROLL | WS_TABSTOP, 12, 92, 328, 24, kEditId);
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(box, SW_SHOW);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    MSG msg{};
    // IsDialogMessageW handles Tab, Enter and Escape; the last two reach InputProc as IDOK and
    // IDCANCEL. Wake messages of a held loop are dispatched here as well, but run no tick.
    while (!state.done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(box, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (msg.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(msg.wParam)); // for the outer loop
    // Comes before the box is destroyed: with the owner still disabled, Windows would activate
    // some other window instead.
    if (owner)
        EnableWindow(owner, TRUE);
    DestroyWindow(box);
    // Comes after the window is destroyed, because its controls draw with this font until then.
    if (font)
        DeleteObject(font);
    return state.answer;
}

} // namespace tessaly::platform::win32
