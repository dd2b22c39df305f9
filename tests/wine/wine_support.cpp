#include "wine/wine_support.h"

#include <atomic>
#include <cstdio>

namespace tessaly::winetest {

std::wstring Env(const wchar_t* name)
{
    wchar_t buffer[4096];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    // A buffer that is too small makes the call return the size needed, so n >= 4096 means nothing
    // usable was copied. Unset, empty and overlong variables all come back as an empty string.
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring ProgramDir()
{
    wchar_t path[MAX_PATH + 1]{};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    // The separator is cut off too: C:\t\a.exe gives C:\t, so callers add their own backslash.
    return p.substr(0, p.find_last_of(L"\\/"));
}

std::wstring UniqueName(const wchar_t* stem)
{
    static std::atomic<int> counter{0};
    // The process id separates programs running side by side, the atomic counter separates calls,
    // even from several threads: stem "zephrin" in process 312 first gives zephrin.312.1.
    return std::wstring(stem) + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::to_wstring(++counter);
}

namespace {
// An empty argument is quoted as well; bare, it would vanish from the command line and shift those
// after it.
std::wstring Quote(const std::wstring& argument)
{
    // The helper's arguments are plain words and paths without quotes.
    return argument.find_first_of(L" \t") == std::wstring::npos && !argument.empty()
               ? argument
               : L"\"" + argument + L"\"";
}
} // namespace

Helper::Helper(const std::vector<std::wstring>& arguments)
    : name_(UniqueName(L"Local\\TessalyWineHelper")), mode_(arguments.empty() ? L"" : arguments.front())
{
    ready_ = CreateEventW(nullptr, TRUE, FALSE, (name_ + L".ready").c_str());
    quit_ = CreateEventW(nullptr, TRUE, FALSE, (name_ + L".quit").c_str());
    const std::wstring exe = ProgramDir() + L"\\tessaly_wine_helper.exe";
    std::wstring line = Quote(exe) + L" " + name_;
    for (const auto& a : arguments)
        line += L" " + Quote(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
    }
}

Helper::~Helper()
{
    if (process_) {
        SetEvent(quit_);
        if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process_, 99);
        CloseHandle(process_);
    }
    CloseHandle(ready_);
    CloseHandle(quit_);
}

bool Helper::running() const
{
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool Helper::waitReady(DWORD ms)
{
    if (!process_) {
        std::fwprintf(stderr, L"the helper %ls did not start (error %lu)\n", mode_.c_str(), GetLastError());
        return false;
    }
    HANDLE both[] = {ready_, process_};
    const DWORD waited = WaitForMultipleObjects(2, both, FALSE, ms);
    if (waited == WAIT_OBJECT_0)
        return true;
    DWORD code = 0;
    if (waited == WAIT_OBJECT_0 + 1 && GetExitCodeProcess(process_, &code))
        std::fwprintf(stderr, L"the helper %ls ended with code %lu before it was ready\n", mode_.c_str(),
                      code);
    else
        std::fwprintf(stderr, L"the helper %ls gave no sign of being ready within %lu ms\n", mode_.c_str(),
                      ms);
    return false;
}

std::optional<DWORD> Helper::finish(DWORD ms)
{
    if (!process_)
        return std::nullopt;
    SetEvent(quit_);
    // On a timeout the helper is left running; a later finish, kill or the destructor can still
    // end it.
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

void Helper::kill()
{
    if (process_) {
        TerminateProcess(process_, 9);
        // Termination is asynchronous, so wait until the process is really gone. The handle stays
        // open, and finish can still read the exit code.
        WaitForSingleObject(process_, 5000);
    }
}

namespace {
constexpr wchar_t kCountingClass[] = L"TessalyCountingWindow";
}

// Expects an absolute path: /build/a.exe becomes Z:\build\a.exe.
std::wstring WindowsPath(const std::string& unixPath)
{
    std::wstring path = L"Z:";
    for (char ch : unixPath)
        path.push_back(ch == '/' ? L'\\' : static_cast<wchar_t>(ch));
    return path;
}

namespace {

bool WriteWhole(const std::wstring& path, const std::string& bytes)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure too.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

struct FoundWindow
{
    DWORD process;
    HWND hwnd;
};

BOOL CALLBACK FindZephrinWindow(HWND hwnd, LPARAM param)
{
    auto* found = reinterpret_cast<FoundWindow*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t kind[64]{};
    GetClassNameW(hwnd, kind, 64);
    // The process id keeps a window of another running instance from being taken for ours.
    // Returning FALSE ends the enumeration at the first match.
    if (pid == found->process && std::wstring(kind) == L"TessalyZephrinWindow" && IsWindowVisible(hwnd)) {
        found->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

ZephrinInItsFolder::ZephrinInItsFolder(const char* exe) : exe_(exe)
{
    wchar_t temp[MAX_PATH]{};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW's result ends in a backslash. Process ids recur, so the tick count keeps a
    // folder left by an earlier run from blocking CreateDirectoryW in start.
    dir_ = std::wstring(temp) + UniqueName(L"zephrin") + L"." + std::to_wstring(GetTickCount64());
}

ZephrinInItsFolder::~ZephrinInItsFolder()
{
    if (process_.hProcess != nullptr) {
        // The program has to be gone before the deletions below, as the file of a running
        // executable cannot be deleted.
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 9);
            WaitForSingleObject(process_.hProcess, 5'000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    // RemoveDirectoryW takes only an empty folder, so any further file put there must be added to
    // this list.
    for (const wchar_t* name : {L"\\Zephrin.exe", L"\\zephrin.ini", L"\\shezhi.ini", L"\\trace.txt"})
        DeleteFileW((dir_ + name).c_str());
    RemoveDirectoryW(dir_.c_str());
}

bool ZephrinInItsFolder::start(const std::string& ini)
{
    const std::wstring exe = dir_ + L"\\Zephrin.exe";
    std::string shezhi;
    // Ten points in a row, from 100,200 to 370,200.
    for (int d = 0; d < 10; ++d)
        shezhi += std::to_string(100 + d * 30) + ",200\r\n";
    shezhi += "100,300\r\n200,300\r\n0,0\r\n1,2,4,8,16,32,64\r\n5\r\n400,400\r\n400,200\r\n40\r\n0,0\r\n";
    // The first failing step skips the rest. CreateDirectoryW refuses an existing folder, so a
    // second start on the same object returns false.
    if (!CreateDirectoryW(dir_.c_str(), nullptr) ||
        !CopyFileW(WindowsPath(exe_).c_str(), exe.c_str(), FALSE) ||
        !WriteWhole(dir_ + L"\\zephrin.ini", ini) || !WriteWhole(dir_ + L"\\shezhi.ini", shezhi))
        return false;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    std::wstring command = L"\"" + exe + L"\"";
    return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(), &si,
                          &process_) != 0;
}

HWND ZephrinInItsFolder::waitForWindow()
{
    FoundWindow found{process_.dwProcessId, nullptr};
    PumpUntil(
        [&] {
            EnumWindows(&FindZephrinWindow, reinterpret_cast<LPARAM>(&found));
            return found.hwnd != nullptr;
        },
        kOtherProcessMs);
    if (found.hwnd == nullptr)
        std::fwprintf(stderr, L"Zephrin.exe in %ls showed no window within %lu ms%ls\n", dir_.c_str(),
                      kOtherProcessMs,
                      WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0 ? L"; it has ended" : L"");
    return found.hwnd;
}

std::optional<DWORD> ZephrinInItsFolder::close(HWND window)
{
    if (window != nullptr)
        PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD code = 0;
    if (WaitForSingleObject(process_.hProcess, kOtherProcessMs) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process_.hProcess, &code))
        return code;
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, 5'000);
    return std::nullopt;
}

CountingWindow::CountingWindow(int x, int y, int width, int height, const wchar_t* title)
{
    // A class name can be registered only once per module, so the windows share this one result.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &CountingWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kCountingClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered)
        return;
    // `this` travels in the creation parameters to Proc. A bare popup has no frame, so its client
    // area fills the whole rectangle.
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST, kCountingClass, title, WS_POPUP | WS_VISIBLE, x, y, width, height,
                            nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

CountingWindow::~CountingWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

bool CountingWindow::activate()
{
    if (!hwnd_)
        return false;
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
    return PumpUntil([this] { return GetForegroundWindow() == hwnd_ && GetFocus() == hwnd_; }, 3000);
}

LRESULT CALLBACK CountingWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages before this one find no object and get default handling. This one must reach
    // DefWindowProcW as well, whose result lets the creation go on.
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CountingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: {
            // The coordinates are signed 16-bit halves: without the casts, -1 would read as 65535.
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ClientToScreen(hwnd, &p);
            self->clicks.push_back({p, msg == WM_LBUTTONDOWN});
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
            self->keys.push_back({static_cast<int>(wParam), msg == WM_KEYDOWN, GetKeyState(VK_CONTROL) < 0});
            return 0;
        case WM_CHAR:
            // These messages exist only because PumpUntil calls TranslateMessage on the key
            // messages.
            self->chars.push_back(static_cast<wchar_t>(wParam));
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace tessaly::winetest
