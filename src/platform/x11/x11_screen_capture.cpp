#include "platform/x11/x11_screen_capture.h"

#include "platform/x11/x11_error_trap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <bit>
#include <cstdlib>

namespace tessaly::platform::x11 {
namespace {

std::string DisplayName(const char* displayName)
{
    if (displayName != nullptr)
        return displayName;
    const char* fromEnvironment = std::getenv("DISPLAY");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

/// One channel of a pixel value, scaled to 0 .. 255 whatever the width of its mask.
struct Channel
{
    explicit Channel(unsigned long mask) : shift(std::countr_zero(mask)), max(mask >> std::countr_zero(mask))
    {}
    std::uint8_t of(unsigned long pixel) const
    {
        const unsigned long v = (pixel >> shift) & max;
        return static_cast<std::uint8_t>(max == 255 ? v : (v * 255 + max / 2) / max);
    }
    int shift;
    unsigned long max;
};

} // namespace

X11ScreenCapture::Opened X11ScreenCapture::Open(const char* displayName)
{
    const std::string name = DisplayName(displayName);
    if (name.empty())
        return {nullptr, "没有图形显示（DISPLAY 未设置），无法查看投注页面。"};
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return {nullptr, "无法连接图形显示 " + name + "，无法查看投注页面。"};
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor || visual->red_mask == 0 || visual->green_mask == 0 ||
        visual->blue_mask == 0) {
        XCloseDisplay(display);
        return {nullptr, "图形显示 " + name + " 不是真彩色，无法查看投注页面。"};
    }
    return {std::unique_ptr<X11ScreenCapture>(new X11ScreenCapture(display, RootWindow(display, screen),
                                                                   DisplayWidth(display, screen),
                                                                   DisplayHeight(display, screen))),
            {}};
}

X11ScreenCapture::~X11ScreenCapture()
{
    XCloseDisplay(display_);
}

std::optional<pagecheck::Image> X11ScreenCapture::capture(const pagecheck::Rect& area)
{
    if (area.width < 1 || area.height < 1 || area.x < 0 || area.y < 0 || area.x + area.width > width_ ||
        area.y + area.height > height_) {
        return std::nullopt;
    }
    ErrorTrap trap(display_);
    XImage* image = XGetImage(display_, root_, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (trap.failed() || image == nullptr) {
        if (image != nullptr)
            XDestroyImage(image);
        return std::nullopt;
    }
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    pagecheck::Image out(area.width, area.height);
    const bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < area.height; ++y) {
        std::uint8_t* to = out.row(y);
        if (fast) {
            // The usual 24-bit server: B, G, R, pad in memory.
            const auto* from = reinterpret_cast<const std::uint8_t*>(image->data) +
                               static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
            for (int x = 0; x < area.width; ++x, from += 4, to += 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
            continue;
        }
        for (int x = 0; x < area.width; ++x, to += 3) {
            const unsigned long pixel = XGetPixel(image, x, y);
            to[0] = red.of(pixel);
            to[1] = green.of(pixel);
            to[2] = blue.of(pixel);
        }
    }
    XDestroyImage(image);
    return out;
}

} // namespace tessaly::platform::x11
