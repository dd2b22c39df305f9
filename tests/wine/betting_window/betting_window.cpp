// A betting window of our own for the end-to-end test under Wine: what a betting page looks like
// to Zephrin, at fixed places, and a log of everything that reached it.
//
//   tessaly_wine_betting_window LOG POINTS [X Y]
//
// The window sits with its client area's top left corner at screen point (X, Y) (default
// 1340, 40): five rows 万位 … 个位 of toggle buttons 0 … 9 and a further "10", rows 40 px apart,
// a multiplier field (text "1"), the one-click bet button 一键投注 and a free area 空白处.
// POINTS receives the screen centre of each of them, one "name x,y" line (r<row>d<digit>,
// multiplier, bet, free, then "pitch 40" and "ready"), once the window shows.
// LOG receives one tab-separated line per event, flushed at once, the time first (wall clock, ms
// since 1970):
//   T click|dblclick TARGET ROW DIGIT X Y    TARGET digit, multiplier, bet, free or page; ROW and
//                                            DIGIT are "-" off the digit buttons; X Y on screen
//   T key VK CTRL TARGET                     a key going down (VK decimal, CTRL 1 when held)
//   T bet ROW0 ROW1 ROW2 ROW3 ROW4 MULT      the bet button pressed: each row's selected digits
//                                            ("1,3,5", "-" for none) and the field's text; the
//                                            selection is cleared as a page does after a bet
// The field takes digits and Backspace, and Ctrl+A selects its whole text.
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
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 5;
constexpr int kDigits = 11; // 0 … 9 and "10"
constexpr int kPitch = 40;
constexpr int kButtonW = 36, kButtonH = 30;
constexpr int kLeft = 70, kTop = 10, kStep = 40;
constexpr int kDigitId = 100; // + row * kDigits + digit
constexpr int kFieldId = 200, kBetId = 201, kFreeId = 202;
constexpr int kClientW = kLeft + kDigits * kStep + 10, kClientH = 330;

HANDLE logFile = INVALID_HANDLE_VALUE;
HWND field = nullptr;
std::array<std::array<HWND, kDigits>, kRows> digitButtons{};
std::map<HWND, WNDPROC> originalProcs;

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

void LogBet()
{
    std::string line = "bet";
    for (int r = 0; r < kRows; ++r) {
        std::string digits;
        for (int d = 0; d < kDigits; ++d) {
            if (SendMessageW(digitButtons[r][d], BM_GETCHECK, 0, 0) == BST_CHECKED) {
                digits += (digits.empty() ? "" : ",") + std::to_string(d);
                SendMessageW(digitButtons[r][d], BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        line += "\t" + (digits.empty() ? std::string("-") : digits);
    }
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    Log(line + "\t" + (text.empty() ? std::string("-") : Utf8(text)));
}

// Every control logs its own pointer presses and keys, then does what it always does.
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
    HWND hwnd = CreateWindowExW(
        cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y,
        w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    originalProcs[hwnd] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    return hwnd;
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
            LogBet();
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

int WriteClientOrigin(const wchar_t* className, const wchar_t* path)
{
    HWND hwnd = nullptr;
    while ((hwnd = FindWindowExW(nullptr, hwnd, className, nullptr)) != nullptr && !IsWindowVisible(hwnd)) {
    }
    if (!hwnd)
        return 1;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const std::string text = std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n";
    HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(out);
    return 0;
}

int WriteTextAt(int x, int y, const wchar_t* path)
{
    HWND hwnd = WindowFromPoint(POINT{x, y});
    if (!hwnd)
        return 1;
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return 1;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return 1;
    text.resize(static_cast<std::size_t>(copied));
    const std::string bytes = Utf8(text);
    HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);
    return 0;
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
    if (argc != 3 && argc != 5)
        return 2;
    const int x0 = argc == 5 ? _wtoi(argv[3]) : 1340;
    const int y0 = argc == 5 ? _wtoi(argv[4]) : 40;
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
    // A popup without a frame: the client area is the window, so its places are the screen's
    // (X, Y) plus the designed ones.
    HWND main = CreateWindowExW(0, wc.lpszClassName, L"投注页", WS_POPUP | WS_BORDER, x0, y0, kClientW,
                                kClientH, nullptr, nullptr, instance, nullptr);
    if (!main)
        return 4;

    static const wchar_t* const rowNames[kRows] = {L"万位", L"千位", L"百位", L"十位", L"个位"};
    for (int r = 0; r < kRows; ++r) {
        Control(main, L"STATIC", rowNames[r], SS_LEFT, -1, 10, kTop + r * kPitch + 8, 50, 20);
        for (int d = 0; d < kDigits; ++d) {
            digitButtons[r][d] =
                Control(main, L"BUTTON", std::to_wstring(d).c_str(), BS_AUTOCHECKBOX | BS_PUSHLIKE,
                        kDigitId + r * kDigits + d, kLeft + d * kStep, kTop + r * kPitch, kButtonW, kButtonH);
        }
    }
    Control(main, L"STATIC", L"倍数", SS_LEFT, -1, 10, 228, 50, 20);
    field = Control(main, L"EDIT", L"1", ES_AUTOHSCROLL | ES_NUMBER, kFieldId, kLeft, 224, 80, 26);
    Control(main, L"BUTTON", L"一键投注", BS_PUSHBUTTON, kBetId, kLeft + 120, 220, 100, 34);
    Control(main, L"STATIC", L"空白处", SS_CENTER | SS_NOTIFY | WS_BORDER, kFreeId, kLeft + 260, 264, 140,
            50);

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
