#include "platform/win32/win32_screen_capture.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_input.h"

#include <vector>

namespace tessaly::platform::win32 {
namespace {

/// A device context or a GDI object, released when it goes.
struct ScreenDc
{
    ScreenDc() : dc(GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (dc)
            ReleaseDC(nullptr, dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC dc;
};

struct MemoryDc
{
    explicit MemoryDc(HDC screen) : dc(CreateCompatibleDC(screen)) {}
    ~MemoryDc()
    {
        if (dc)
            DeleteDC(dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC dc;
};

struct Bitmap
{
    Bitmap(HDC screen, int width, int height) : bitmap(CreateCompatibleBitmap(screen, width, height)) {}
    ~Bitmap()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    HBITMAP bitmap;
};

} // namespace

Win32ScreenCapture::Win32ScreenCapture()
{
    static const bool declared = DeclarePerMonitorDpiAwareness();
    (void)declared;
}

std::optional<pagecheck::Image> Win32ScreenCapture::capture(const pagecheck::Rect& area)
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (area.width < 1 || area.height < 1 || area.x < left || area.y < top ||
        area.x + area.width > left + width || area.y + area.height > top + height) {
        return std::nullopt;
    }
    ScreenDc screen;
    if (!screen.dc)
        return std::nullopt;
    MemoryDc memory(screen.dc);
    Bitmap bitmap(screen.dc, area.width, area.height);
    if (!memory.dc || !bitmap.bitmap)
        return std::nullopt;
    const HGDIOBJ previous = SelectObject(memory.dc, bitmap.bitmap);
    // CAPTUREBLT takes layered windows too (a tooltip, a translucent overlay): what the user sees.
    const bool copied = BitBlt(memory.dc, 0, 0, area.width, area.height, screen.dc, area.x, area.y,
                               SRCCOPY | CAPTUREBLT) != 0;
    SelectObject(memory.dc, previous);
    if (!copied)
        return std::nullopt;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = area.width;
    info.bmiHeader.biHeight = -area.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(area.width) *
                                   static_cast<std::size_t>(area.height) * 4);
    if (GetDIBits(memory.dc, bitmap.bitmap, 0, static_cast<UINT>(area.height), bgrx.data(), &info,
                  DIB_RGB_COLORS) != area.height)
        return std::nullopt;
    pagecheck::Image image(area.width, area.height);
    const std::uint8_t* from = bgrx.data();
    for (int y = 0; y < area.height; ++y) {
        std::uint8_t* to = image.row(y);
        for (int x = 0; x < area.width; ++x, from += 4, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return image;
}

} // namespace tessaly::platform::win32
