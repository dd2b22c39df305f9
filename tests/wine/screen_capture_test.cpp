// The Win32 screen capture on a window of known colours: the colours in the right channel order
// at the right place, and nothing for an area that leaves the screen.

#include "platform/win32/win32_screen_capture.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

constexpr COLORREF kLeft = RGB(204, 51, 17), kRight = RGB(10, 120, 230);

LRESULT CALLBACK TwoColours(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    RECT left = client, right = client;
    left.right = right.left = client.right / 2;
    for (const auto& [rect, colour] : {std::pair{left, kLeft}, {right, kRight}}) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    EndPaint(window, &paint);
    return 0;
}

TEST(ScreenCaptureTest, ReadsAWindowsColoursWhereItLies)
{
    Win32ScreenCapture capture;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TwoColours;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TessalyCaptureTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 120,
                                  90, 60, 40, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    const auto shows = [&] {
        const auto image = capture.capture({120, 90, 60, 40});
        return image && image->at(5, 5) == pagecheck::Rgb{204, 51, 17};
    };
    EXPECT_TRUE(winetest::PumpUntil(shows, 5000));
    const std::optional<pagecheck::Image> image = capture.capture({110, 85, 80, 50});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->at(10 + 29, 5 + 39), (pagecheck::Rgb{204, 51, 17}));
    EXPECT_EQ(image->at(10 + 30, 5), (pagecheck::Rgb{10, 120, 230}));
    EXPECT_EQ(image->at(10 + 59, 5 + 39), (pagecheck::Rgb{10, 120, 230}));
    DestroyWindow(window);

    EXPECT_FALSE(capture.capture({GetSystemMetrics(SM_CXVIRTUALSCREEN) - 5, 0, 10, 10}).has_value());
    EXPECT_FALSE(capture.capture({0, 0, 0, 10}).has_value());
}

} // namespace
} // namespace tessaly::platform::win32
