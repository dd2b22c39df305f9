#include "platform/win32/win32_desktop.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

#include <commdlg.h>
#include <string>

namespace tessaly::platform::win32 {
namespace {

constexpr int kTakeId = 0x5A11;
constexpr int kCancelId = 0x5A12;
constexpr UINT kTrayId = 1;

/// Where the pointer is as a press is read. The hot key's message carries no place of its own
/// under Wine (its point is 0,0), so the press is placed when the message loop hands it over,
/// before the capture's next tick: by then the user may have moved on to the next point.
PointerPosition PointerNow()
{
    POINT p{};
    if (!GetCursorPos(&p))
        return {};
    return {p.x, p.y};
}

HWND MessageWindow(const wchar_t* className, WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassExW(&wc); // a second registration fails harmlessly
    return CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

LRESULT CALLBACK CaptureKeysProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOTKEY) {
        if (auto* keys = reinterpret_cast<Win32CaptureKeys*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            keys->pressed(wParam, PointerNow());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

/// Copies the text into a fixed field of the shell's structure, cut to fit with its NUL.
template <std::size_t N> void CopyField(wchar_t (&field)[N], const Text& text)
{
    const std::wstring wide = Wide(text);
    const std::size_t n = wide.size() < N ? wide.size() : N - 1;
    wide.copy(field, n);
    field[n] = L'\0';
}

} // namespace

// --- The capture keys ------------------------------------------------------------------------

std::unique_ptr<Win32CaptureKeys> Win32CaptureKeys::Open()
{
    HWND window = MessageWindow(L"TessalyCaptureKeys", CaptureKeysProc);
    if (window == nullptr)
        return nullptr;
    std::unique_ptr<Win32CaptureKeys> keys(new Win32CaptureKeys(window));
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(keys.get()));
    return keys;
}

Win32CaptureKeys::~Win32CaptureKeys()
{
    release();
    SetWindowLongPtrW(static_cast<HWND>(window_), GWLP_USERDATA, 0);
    DestroyWindow(static_cast<HWND>(window_));
}

GrabbedKeys Win32CaptureKeys::grab()
{
    const HWND window = static_cast<HWND>(window_);
    // A held key is one press: the system sends no hot key for its repeat (MOD_NOREPEAT).
    if (!take_)
        take_ = RegisterHotKey(window, kTakeId, MOD_NOREPEAT, VK_F8) != 0;
    if (!cancel_)
        cancel_ = RegisterHotKey(window, kCancelId, MOD_NOREPEAT, VK_ESCAPE) != 0;
    presses_.clear();
    return {take_, cancel_};
}

void Win32CaptureKeys::release()
{
    const HWND window = static_cast<HWND>(window_);
    if (take_)
        UnregisterHotKey(window, kTakeId);
    if (cancel_)
        UnregisterHotKey(window, kCancelId);
    take_ = cancel_ = false;
    takeHeld_ = cancelHeld_ = false;
    // Presses still queued belong to the capture that ended.
    MSG msg{};
    while (PeekMessageW(&msg, window, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
    }
    presses_.clear();
}

void Win32CaptureKeys::pressed(unsigned long long id, PointerPosition at)
{
    // MOD_NOREPEAT is not honoured everywhere (Wine sends a hot key for every repeat): a key is
    // taken once until it has been seen up again. A second press in the same poll is lost rather
    // than a repeat taken as a second point.
    if (id == kTakeId && take_ && !takeHeld_) {
        presses_.push_back({CaptureKey::Take, at});
        takeHeld_ = true;
    } else if (id == kCancelId && cancel_ && !cancelHeld_) {
        presses_.push_back({CaptureKey::Cancel, at});
        cancelHeld_ = true;
    }
}

std::vector<CapturePress> Win32CaptureKeys::takePresses()
{
    // The loop may not have dispatched the latest ones yet: they follow those it did, in order.
    MSG msg{};
    while (PeekMessageW(&msg, static_cast<HWND>(window_), WM_HOTKEY, WM_HOTKEY, PM_REMOVE))
        pressed(msg.wParam, PointerNow());
    // With the queue empty, a key that is up now has ended its hold.
    if ((GetAsyncKeyState(VK_F8) & 0x8000) == 0)
        takeHeld_ = false;
    if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) == 0)
        cancelHeld_ = false;
    std::vector<CapturePress> out;
    out.swap(presses_);
    return out;
}

// --- The save dialog -------------------------------------------------------------------------

std::wstring Win32FileDialog::FilterOf(const Text& filter)
{
    const std::wstring wide = Wide(filter);
    const auto open = wide.find(L'(');
    const auto close = wide.find(L')', open == std::wstring::npos ? 0 : open);
    std::wstring patterns;
    if (open != std::wstring::npos && close != std::wstring::npos) {
        // "*.csv *.txt" in the brackets: the dialog separates them by semicolons.
        for (wchar_t c : wide.substr(open + 1, close - open - 1))
            patterns += c == L' ' ? L';' : c;
    }
    std::wstring out;
    if (!patterns.empty() && !wide.empty()) {
        out += wide;
        out += L'\0';
        out += patterns;
        out += L'\0';
    }
    out += L"All files (*.*)";
    out += L'\0';
    out += L"*.*";
    out += L'\0';
    out += L'\0';
    return out;
}

std::optional<Text> Win32FileDialog::askSavePath(const Text& title, const Text& suggestedName,
                                                 const Text& filter)
{
    const ModalScope open(loop_);
    const std::wstring filters = FilterOf(filter);
    const std::wstring caption = Wide(title);
    std::wstring file(32768, L'\0');
    const std::wstring suggested = Wide(suggestedName);
    suggested.copy(file.data(), std::min<std::size_t>(suggested.size(), file.size() - 1));
    // The suggested name's extension is added when the user types a name without one.
    const auto dot = suggested.find_last_of(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : suggested.substr(dot + 1);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(owner_);
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetSaveFileNameW(&ofn))
        return std::nullopt;
    file.resize(wcsnlen(file.c_str(), file.size()));
    if (file.empty())
        return std::nullopt;
    return FromWide(file);
}

// --- Notifications ---------------------------------------------------------------------------

Win32Notifier::~Win32Notifier()
{
    if (added_) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = static_cast<HWND>(window_);
        data.uID = kTrayId;
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (window_ != nullptr)
        DestroyWindow(static_cast<HWND>(window_));
}

bool Win32Notifier::notify(const Text& title, const Text& body)
{
    if (window_ == nullptr)
        window_ = MessageWindow(L"TessalyNotifier", DefWindowProcW);
    if (window_ == nullptr)
        return false;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = static_cast<HWND>(window_);
    data.uID = kTrayId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_INFO;
    // The program's own icon when it has one, else the system's.
    data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (data.hIcon == nullptr)
        data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    CopyField(data.szTip, u"Zephrin");
    CopyField(data.szInfoTitle, title);
    CopyField(data.szInfo, body);
    data.dwInfoFlags = NIIF_INFO;
    if (!added_)
        added_ = Shell_NotifyIconW(NIM_ADD, &data) != 0;
    else if (!Shell_NotifyIconW(NIM_MODIFY, &data))
        return false;
    return added_;
}

// --- The dry run's mark ----------------------------------------------------------------------

namespace {

LRESULT CALLBACK MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        const int step = static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const int s = Win32Marker::kSize;
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        const RECT all{0, 0, s, s};
        FillRect(dc, &all, white);
        DeleteObject(white);
        HPEN red = CreatePen(PS_SOLID, 4, RGB(0xD0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, red);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, 2, 2, s - 2, s - 2);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(red);
        const std::wstring number = std::to_wstring(step % 100);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT box = all;
        DrawTextW(dc, number.c_str(), static_cast<int>(number.size()), &box,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

Win32Marker::~Win32Marker()
{
    if (window_ != nullptr)
        DestroyWindow(static_cast<HWND>(window_));
}

void Win32Marker::show(int x, int y, int step)
{
    if (window_ == nullptr) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MarkerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TessalyMarker";
        RegisterClassExW(&wc);
        // Topmost, no frame, not in the task bar, never activated, and transparent to the
        // pointer: a click at the point goes to the page below.
        HWND window = CreateWindowExW(
            WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT,
            wc.lpszClassName, L"", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr, wc.hInstance, nullptr);
        if (window == nullptr)
            return;
        SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
        // A ring with the number in its hole: the page stays visible around and through it.
        HRGN ring = CreateEllipticRgn(0, 0, kSize, kSize);
        HRGN hole = CreateEllipticRgn(5, 5, kSize - 5, kSize - 5);
        HRGN number = CreateRectRgn(8, 8, kSize - 8, kSize - 8);
        CombineRgn(ring, ring, hole, RGN_DIFF);
        CombineRgn(ring, ring, number, RGN_OR);
        DeleteObject(hole);
        DeleteObject(number);
        SetWindowRgn(window, ring, FALSE); // the window owns the region from here on
        window_ = window;
    }
    const HWND window = static_cast<HWND>(window_);
    step_ = step;
    SetWindowLongPtrW(window, GWLP_USERDATA, step);
    SetWindowPos(window, HWND_TOPMOST, x - kSize / 2, y - kSize / 2, kSize, kSize,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Painted now: the entry's waits run no messages.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

void Win32Marker::hide()
{
    if (window_ != nullptr)
        ShowWindow(static_cast<HWND>(window_), SW_HIDE);
}

} // namespace tessaly::platform::win32
