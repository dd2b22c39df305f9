// A betting window of our own for the end-to-end test under Wine: what a betting page looks like
// to Zephrin, at fixed places, and a log of everything that reached it.
//
//   tessaly_wine_betting_window LOG POINTS [X Y [CONTROL]]
//
// The window sits with its client area's top left corner at screen point (X, Y) (default
// 1340, 40): five rows 万位 … 个位 of digit buttons 0 … 9 and a further "10", rows 40 px apart,
// a multiplier field (text "1"), the one-click bet button 一键投注 and a free area 空白处.
// A digit button shows whether it is selected as a betting page does, by its fill (grey,
// selected red), and a click toggles it; the bet takes the selection and clears it.
// POINTS receives the screen centre of each of them, one "name x,y" line (r<row>d<digit>,
// multiplier, bet, free, then "pitch 40" and "ready"), once the window shows.
// LOG receives one tab-separated line per event, flushed at once, the time first (wall clock, ms
// since 1970):
//   T click|dblclick TARGET ROW DIGIT X Y    TARGET digit, multiplier, bet, free, overlay or page;
//                                            ROW and DIGIT are "-" off the digit buttons; X Y on
//                                            screen
//   T key VK CTRL TARGET                     a key going down (VK decimal, CTRL 1 when held)
//   T bet ROW0 ROW1 ROW2 ROW3 ROW4 MULT      the page took a bet: each row's selected digits
//                                            ("1,3,5", "-" for none) and the field's text; the
//                                            selection is cleared as a page does after a bet
//   T refused ROW0 … ROW4 MULT               the page refused the bet: it keeps the selection
//   T fault KIND AMOUNT                      the window shows the fault KIND from now on
// The field takes digits and Backspace, and Ctrl+A selects its whole text.
//
// CONTROL is a file the window reads every 50 ms: its text "KIND [AMOUNT]" switches the fault
// the window shows, as a betting page's own faults would come, while it runs:
//   none                no fault
//   overlay             a box over the rows (a login or "balance too low" notice) takes their clicks
//   scroll [PX]         the content scrolled up by PX pixels (30)
//   zoom [PERCENT]      the content zoomed from the client area's corner (125)
//   disabled            the digit buttons take their clicks but no selection, and look greyed
//   refuse              the bet button refuses the bet, and the selection stays
//   slow-bet [MS]       a bet is taken only MS ms after the bet button's click (2000)
//
//   tessaly_wine_betting_window --client-origin CLASS OUT
//
// writes "x y", the screen point of the client area's top left corner of the first visible
// top-level window of window class CLASS, to OUT (exit 1 when there is none): where a window's
// controls are placed from, whatever frame and caption Wine draws around it.
//
//   tessaly_wine_betting_window --text X Y OUT
//
// writes the text of the window at screen point (X, Y) (another program's control: the system
// carries WM_GETTEXT across processes) to OUT as UTF-8 (exit 1 when no window lies there).
//
//   tessaly_wine_betting_window --answer yes|no|ok MS OUT
//
// waits up to MS ms for a message box of any program, writes its title and its text (two lines,
// UTF-8) to OUT and presses its button yes, no or ok, as a user at the desktop would answer it
// (exit 1 when no box showed, or it did not close).
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 5;
constexpr int kDigits = 11; // 0 … 9 and "10"
constexpr int kPitch = 40;
constexpr int kButtonW = 36, kButtonH = 30;
constexpr int kLeft = 70, kTop = 10, kStep = 40;
constexpr int kDigitId = 100; // + row * kDigits + digit
constexpr int kFieldId = 200, kBetId = 201, kFreeId = 202, kOverlayId = 203;
constexpr int kClientW = kLeft + kDigits * kStep + 10, kClientH = 330;
constexpr UINT_PTR kPollTimer = 1, kSlowBetTimer = 2;

// The looks of a digit button: face, border, text.
struct Look
{
    COLORREF face, border, text;
};
constexpr Look kUnselected{RGB(232, 232, 232), RGB(120, 120, 120), RGB(0, 0, 0)};
constexpr Look kSelected{RGB(204, 51, 51), RGB(140, 20, 20), RGB(255, 255, 255)};
constexpr Look kDisabled{RGB(168, 168, 168), RGB(150, 150, 150), RGB(110, 110, 110)};
constexpr COLORREF kOverlayFace = RGB(60, 60, 70);

enum class Fault
{
    None,
    Overlay,
    Scroll,
    Zoom,
    Disabled,
    Refuse,
    SlowBet,
};

struct FaultState
{
    Fault kind = Fault::None;
    int amount = 0;
};

HANDLE logFile = INVALID_HANDLE_VALUE;
HWND mainWindow = nullptr;
HWND field = nullptr;
HWND overlay = nullptr;
HFONT digitFont = nullptr;
std::array<std::array<HWND, kDigits>, kRows> digitButtons{};
std::array<std::array<bool, kDigits>, kRows> selected{};
std::map<HWND, WNDPROC> originalProcs;
// Every control's designed place in the client area: the faults scroll and zoom move them from it.
std::map<HWND, RECT> designed;
std::wstring controlPath;
std::string controlText;
FaultState fault;
// A slow bet between its click and its acceptance: the line the page takes it with.
std::string pendingBet;

long long NowMs()
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return static_cast<long long>(t.QuadPart / 10'000) - 11'644'473'600'000LL;
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

void Log(const std::string& rest)
{
    const std::string line = std::to_string(NowMs()) + "\t" + rest + "\n";
    DWORD written = 0;
    WriteFile(logFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    FlushFileBuffers(logFile);
}

std::string TargetOf(HWND hwnd, int* row, int* digit)
{
    const int id = GetDlgCtrlID(hwnd);
    if (id >= kDigitId && id < kDigitId + kRows * kDigits) {
        *row = (id - kDigitId) / kDigits;
        *digit = (id - kDigitId) % kDigits;
        return "digit";
    }
    if (id == kFieldId)
        return "multiplier";
    if (id == kBetId)
        return "bet";
    if (id == kFreeId)
        return "free";
    if (id == kOverlayId)
        return "overlay";
    return "page";
}

void LogPointer(HWND hwnd, const char* kind, LPARAM lParam)
{
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(hwnd, &p);
    int row = -1, digit = -1;
    const std::string target = TargetOf(hwnd, &row, &digit);
    const auto num = [](int v) { return v < 0 ? std::string("-") : std::to_string(v); };
    Log(std::string(kind) + "\t" + target + "\t" + num(row) + "\t" + num(digit) + "\t" + std::to_string(p.x) +
        "\t" + std::to_string(p.y));
}

void LogKey(HWND hwnd, WPARAM vk)
{
    int row = -1, digit = -1;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    Log("key\t" + std::to_string(vk) + "\t" + (ctrl ? "1" : "0") + "\t" + TargetOf(hwnd, &row, &digit));
}

// What a bet sends: each row's selected digits and the field's text, tab-separated.
std::string Selection()
{
    std::string line;
    for (int r = 0; r < kRows; ++r) {
        std::string digits;
        for (int d = 0; d < kDigits; ++d) {
            if (selected[r][d])
                digits += (digits.empty() ? "" : ",") + std::to_string(d);
        }
        line += "\t" + (digits.empty() ? std::string("-") : digits);
    }
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    return line + "\t" + (text.empty() ? std::string("-") : Utf8(text));
}

void ClearSelection()
{
    for (int r = 0; r < kRows; ++r) {
        for (int d = 0; d < kDigits; ++d) {
            if (selected[r][d]) {
                selected[r][d] = false;
                InvalidateRect(digitButtons[r][d], nullptr, TRUE);
            }
        }
    }
}

void Bet()
{
    switch (fault.kind) {
    case Fault::Refuse:
        Log("refused" + Selection());
        return;
    case Fault::SlowBet:
        // The page is busy with the bet until it takes it: a second click meanwhile sends nothing.
        if (pendingBet.empty()) {
            pendingBet = "bet" + Selection();
            SetTimer(mainWindow, kSlowBetTimer, static_cast<UINT>(fault.amount), nullptr);
        }
        return;
    default:
        Log("bet" + Selection());
        ClearSelection();
        return;
    }
}

void TakePendingBet()
{
    KillTimer(mainWindow, kSlowBetTimer);
    if (pendingBet.empty())
        return;
    Log(pendingBet);
    pendingBet.clear();
    ClearSelection();
}

void ToggleDigit(HWND hwnd)
{
    int row = -1, digit = -1;
    TargetOf(hwnd, &row, &digit);
    if (row < 0 || fault.kind == Fault::Disabled)
        return;
    selected[row][digit] = !selected[row][digit];
    InvalidateRect(hwnd, nullptr, TRUE);
}

void PaintDigit(HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    int row = -1, digit = -1;
    TargetOf(hwnd, &row, &digit);
    const Look& look = fault.kind == Fault::Disabled      ? kDisabled
                       : row >= 0 && selected[row][digit] ? kSelected
                                                          : kUnselected;
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH face = CreateSolidBrush(look.face);
    FillRect(dc, &client, face);
    DeleteObject(face);
    HBRUSH border = CreateSolidBrush(look.border);
    FrameRect(dc, &client, border);
    DeleteObject(border);
    wchar_t text[8] = {};
    GetWindowTextW(hwnd, text, 8);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.text);
    HGDIOBJ old = SelectObject(dc, digitFont);
    DrawTextW(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    EndPaint(hwnd, &paint);
}

// The digit buttons: a press logs itself and toggles the button (two presses in a row, a double
// click, toggle it twice).
LRESULT CALLBACK DigitProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        LogPointer(hwnd, "click", lParam);
        ToggleDigit(hwnd);
        return 0;
    case WM_LBUTTONDBLCLK:
        LogPointer(hwnd, "dblclick", lParam);
        ToggleDigit(hwnd);
        return 0;
    case WM_PAINT:
        PaintDigit(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// The overlay over the rows: it takes their clicks, and nothing reaches the rows under it.
LRESULT CALLBACK OverlayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        LogPointer(hwnd, "click", lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        LogPointer(hwnd, "dblclick", lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH face = CreateSolidBrush(kOverlayFace);
        FillRect(dc, &client, face);
        DeleteObject(face);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(dc, L"余额不足，请先充值", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Every other control logs its own pointer presses and keys, then does what it always does.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC original = originalProcs[hwnd];
    switch (msg) {
    case WM_LBUTTONDOWN:
        LogPointer(hwnd, "click", lParam);
        break;
    case WM_LBUTTONDBLCLK:
        LogPointer(hwnd, "dblclick", lParam);
        break;
    case WM_KEYDOWN:
        LogKey(hwnd, wParam);
        if (hwnd == field && wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
            SendMessageW(field, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_CHAR:
        // The control characters of Ctrl+letter never reach the field's text.
        if (hwnd == field && wParam < 0x20 && wParam != VK_BACK)
            return 0;
        break;
    default:
        break;
    }
    return CallWindowProcW(original, hwnd, msg, wParam, lParam);
}

HWND Control(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w,
             int h)
{
    const bool own = cls == std::wstring(L"TessalyDigit") || cls == std::wstring(L"TessalyOverlay");
    HWND hwnd = CreateWindowExW(
        cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text,
        WS_CHILD | WS_CLIPSIBLINGS | (cls == std::wstring(L"TessalyOverlay") ? 0 : WS_VISIBLE) | style, x, y,
        w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    designed[hwnd] = RECT{x, y, x + w, y + h};
    if (!own) {
        originalProcs[hwnd] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    }
    return hwnd;
}

// Places every control where the fault puts it: scrolled up, or zoomed from the client area's
// corner with the digits' text; the overlay shows over the rows while it is the fault.
void Layout()
{
    const int zoom = fault.kind == Fault::Zoom ? fault.amount : 100;
    const int up = fault.kind == Fault::Scroll ? fault.amount : 0;
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = MulDiv(font.lfHeight, zoom, 100);
    HFONT previous = digitFont;
    digitFont = CreateFontIndirectW(&font);
    for (const auto& [hwnd, r] : designed) {
        if (hwnd == overlay)
            continue;
        const int x = MulDiv(r.left, zoom, 100), y = MulDiv(r.top, zoom, 100) - up;
        MoveWindow(hwnd, x, y, MulDiv(r.right, zoom, 100) - x, MulDiv(r.bottom, zoom, 100) - up - y, TRUE);
    }
    if (previous)
        DeleteObject(previous);
    if (fault.kind == Fault::Overlay)
        SetWindowPos(overlay, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    else
        ShowWindow(overlay, SW_HIDE);
    RedrawWindow(mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The fault the control file's text names; none for a text that names no fault.
bool ParseFault(const std::string& text, FaultState* out)
{
    static const std::map<std::string, std::pair<Fault, int>> kinds = {
        {"none", {Fault::None, 0}},          {"overlay", {Fault::Overlay, 0}},
        {"scroll", {Fault::Scroll, 30}},     {"zoom", {Fault::Zoom, 125}},
        {"disabled", {Fault::Disabled, 0}},  {"refuse", {Fault::Refuse, 0}},
        {"slow-bet", {Fault::SlowBet, 2000}}};
    std::istringstream words(text);
    std::string kind, number, extra;
    words >> kind >> number >> extra;
    const auto found = kinds.find(kind);
    if (found == kinds.end() || !extra.empty())
        return false;
    int amount = found->second.second;
    if (!number.empty()) {
        if (number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        amount = std::stoi(number);
    }
    if (found->second.first == Fault::Zoom && amount < 10)
        return false;
    *out = FaultState{found->second.first, found->second.first == Fault::None ? 0 : amount};
    return true;
}

void PollControl()
{
    HANDLE file =
        CreateFileW(controlPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char buffer[128];
    DWORD read = 0;
    const BOOL ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    if (!ok)
        return;
    std::string text(buffer, read);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text == controlText)
        return;
    FaultState next;
    // A half-written or unknown text is read again at the next poll.
    if (!ParseFault(text, &next))
        return;
    controlText = text;
    fault = next;
    Layout();
    static const char* const names[] = {"none",     "overlay", "scroll",  "zoom",
                                        "disabled", "refuse",  "slow-bet"};
    Log(std::string("fault\t") + names[static_cast<int>(fault.kind)] + "\t" + std::to_string(fault.amount));
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        LogPointer(hwnd, "click", lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        LogPointer(hwnd, "dblclick", lParam);
        return 0;
    case WM_KEYDOWN:
        LogKey(hwnd, wParam);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kBetId && HIWORD(wParam) == BN_CLICKED)
            Bet();
        return 0;
    case WM_TIMER:
        if (wParam == kPollTimer)
            PollControl();
        else if (wParam == kSlowBetTimer)
            TakePendingBet();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

std::string Centre(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    return std::to_string((r.left + r.right) / 2) + "," + std::to_string((r.top + r.bottom) / 2);
}

// The text of another program's window (the system carries WM_GETTEXT across processes); none
// when it does not answer.
std::optional<std::wstring> TextOf(HWND hwnd)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return std::nullopt;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return std::nullopt;
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void WriteBytes(const wchar_t* path, const std::string& bytes)
{
    HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);
}

int WriteClientOrigin(const wchar_t* className, const wchar_t* path)
{
    HWND hwnd = nullptr;
    while ((hwnd = FindWindowExW(nullptr, hwnd, className, nullptr)) != nullptr && !IsWindowVisible(hwnd)) {
    }
    if (!hwnd)
        return 1;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    WriteBytes(path, std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n");
    return 0;
}

int WriteTextAt(int x, int y, const wchar_t* path)
{
    HWND hwnd = WindowFromPoint(POINT{x, y});
    const std::optional<std::wstring> text = hwnd ? TextOf(hwnd) : std::nullopt;
    if (!text)
        return 1;
    WriteBytes(path, Utf8(*text));
    return 0;
}

BOOL CALLBACK FindBox(HWND hwnd, LPARAM found)
{
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

int AnswerBox(const std::wstring& answer, int ms, const wchar_t* path)
{
    const int button = answer == L"yes" ? IDYES : answer == L"no" ? IDNO : answer == L"ok" ? IDOK : 0;
    if (button == 0)
        return 2;
    HWND box = nullptr;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    while (!box && GetTickCount64() < end) {
        EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box)
            Sleep(100);
    }
    if (!box)
        return 1;
    // The message box's text is its static control 0xFFFF.
    WriteBytes(path, Utf8(TextOf(box).value_or(L"")) + "\n" +
                         Utf8(TextOf(GetDlgItem(box, 0xFFFF)).value_or(L"")) + "\n");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    for (int i = 0; i < 100 && IsWindow(box) && IsWindowVisible(box); ++i)
        Sleep(50);
    return IsWindow(box) && IsWindowVisible(box) ? 1 : 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 4 && std::wstring(argv[1]) == L"--client-origin")
        return WriteClientOrigin(argv[2], argv[3]);
    if (argc == 5 && std::wstring(argv[1]) == L"--text")
        return WriteTextAt(_wtoi(argv[2]), _wtoi(argv[3]), argv[4]);
    if (argc == 5 && std::wstring(argv[1]) == L"--answer")
        return AnswerBox(argv[2], _wtoi(argv[3]), argv[4]);
    if (argc != 3 && argc != 5 && argc != 6)
        return 2;
    const int x0 = argc >= 5 ? _wtoi(argv[3]) : 1340;
    const int y0 = argc >= 5 ? _wtoi(argv[4]) : 40;
    logFile = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (logFile == INVALID_HANDLE_VALUE)
        return 3;

    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &MainProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"TessalyBettingWindow";
    RegisterClassW(&wc);
    WNDCLASSW digitClass{};
    digitClass.style = CS_DBLCLKS;
    digitClass.lpfnWndProc = &DigitProc;
    digitClass.hInstance = instance;
    digitClass.hCursor = LoadCursorW(nullptr, IDC_HAND);
    digitClass.lpszClassName = L"TessalyDigit";
    RegisterClassW(&digitClass);
    WNDCLASSW overlayClass = digitClass;
    overlayClass.lpfnWndProc = &OverlayProc;
    overlayClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    overlayClass.lpszClassName = L"TessalyOverlay";
    RegisterClassW(&overlayClass);
    // A popup without a frame: the client area is the window, so its places are the screen's
    // (X, Y) plus the designed ones.
    HWND main = CreateWindowExW(0, wc.lpszClassName, L"投注页", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, x0,
                                y0, kClientW, kClientH, nullptr, nullptr, instance, nullptr);
    if (!main)
        return 4;
    mainWindow = main;

    static const wchar_t* const rowNames[kRows] = {L"万位", L"千位", L"百位", L"十位", L"个位"};
    for (int r = 0; r < kRows; ++r) {
        Control(main, L"STATIC", rowNames[r], SS_LEFT, -1, 10, kTop + r * kPitch + 8, 50, 20);
        for (int d = 0; d < kDigits; ++d) {
            digitButtons[r][d] =
                Control(main, L"TessalyDigit", std::to_wstring(d).c_str(), 0, kDigitId + r * kDigits + d,
                        kLeft + d * kStep, kTop + r * kPitch, kButtonW, kButtonH);
        }
    }
    Control(main, L"STATIC", L"倍数", SS_LEFT, -1, 10, 228, 50, 20);
    field = Control(main, L"EDIT", L"1", ES_AUTOHSCROLL | ES_NUMBER, kFieldId, kLeft, 224, 80, 26);
    Control(main, L"BUTTON", L"一键投注", BS_PUSHBUTTON, kBetId, kLeft + 120, 220, 100, 34);
    Control(main, L"STATIC", L"空白处", SS_CENTER | SS_NOTIFY | WS_BORDER, kFreeId, kLeft + 260, 264, 140,
            50);
    // Over the rows of digits, from the page's left edge to its right.
    overlay = Control(main, L"TessalyOverlay", L"", 0, kOverlayId, 0, kTop - 6, kClientW, kRows * kPitch + 2);
    Layout();
    if (argc == 6) {
        controlPath = argv[5];
        SetTimer(main, kPollTimer, 50, nullptr);
    }

    ShowWindow(main, SW_SHOWNOACTIVATE);
    UpdateWindow(main);

    std::string points;
    for (int r = 0; r < kRows; ++r) {
        for (int d = 0; d < kDigits; ++d)
            points +=
                "r" + std::to_string(r) + "d" + std::to_string(d) + " " + Centre(digitButtons[r][d]) + "\n";
    }
    points += "multiplier " + Centre(field) + "\n";
    points += "bet " + Centre(GetDlgItem(main, kBetId)) + "\n";
    points += "free " + Centre(GetDlgItem(main, kFreeId)) + "\n";
    points += "pitch " + std::to_string(kPitch) + "\nready\n";
    HANDLE out = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, points.data(), static_cast<DWORD>(points.size()), &written, nullptr);
    CloseHandle(out);
    LocalFree(argv);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CloseHandle(logFile);
    return 0;
}
