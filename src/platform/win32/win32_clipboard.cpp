#include "platform/win32/win32_clipboard.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tessaly::platform::win32 {

namespace {

/// The read itself, on whichever thread calls it.
Text ReadClipboard(int attempts, int pauseMs)
{
    bool open = false;
    for (int attempt = 0; attempt < attempts && !open; ++attempt) {
        if (attempt > 0)
            Sleep(static_cast<DWORD>(pauseMs));
        open = OpenClipboard(nullptr);
    }
    if (!open)
        return {};
    Text text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Up to the terminating zero, never past the block.
            const std::size_t cap = GlobalSize(data) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < cap && chars[length] != L'\0')
                ++length;
            text = FromWide(std::wstring_view(chars, length));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace

Text Win32Clipboard::text()
{
    // An owner that renders on request and hangs would hold GetClipboardData for good: the read
    // runs on a thread of its own, and after the deadline the text counts as absent.
    struct Read
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Text text;
    };
    auto read = std::make_shared<Read>();
    std::thread([read, attempts = attempts_, pauseMs = pauseMs_] {
        Text text = ReadClipboard(attempts, pauseMs);
        std::lock_guard lock(read->mutex);
        read->text = std::move(text);
        read->finished = true;
        read->done.notify_all();
    }).detach();
    std::unique_lock lock(read->mutex);
    const int waitMs = attempts_ * pauseMs_ + deadlineMs_;
    if (!read->done.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return read->finished; }))
        return {};
    return std::move(read->text);
}

} // namespace tessaly::platform::win32
