#include "platform/win32/win32_clipboard.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

Text Win32Clipboard::text()
{
    bool open = false;
    for (int attempt = 0; attempt < attempts_ && !open; ++attempt) {
        if (attempt > 0)
            Sleep(static_cast<DWORD>(pauseMs_));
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

} // namespace tessaly::platform::win32
