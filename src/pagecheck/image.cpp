#include "pagecheck/image.h"

#include <algorithm>
#include <cstring>

namespace tessaly::pagecheck {

Image::Image(int width, int height, Rgb fill)
{
    if (width < 1 || height < 1) {
        return;
    }
    width_ = width;
    height_ = height;
    rgb_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < rgb_.size(); i += 3) {
        rgb_[i] = fill.r;
        rgb_[i + 1] = fill.g;
        rgb_[i + 2] = fill.b;
    }
}

Rgb Image::at(int x, int y) const
{
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

void Image::set(int x, int y, Rgb colour)
{
    std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void Image::fill(Rect area, Rgb colour)
{
    const int left = std::max(area.x, 0);
    const int top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, width_);
    const int bottom = std::min(area.y + area.height, height_);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            set(x, y, colour);
        }
    }
}

std::optional<Image> Image::crop(Rect area) const
{
    if (area.width < 1 || area.height < 1 || area.x < 0 || area.y < 0 || area.x + area.width > width_ ||
        area.y + area.height > height_) {
        return std::nullopt;
    }
    Image part(area.width, area.height);
    const std::size_t bytes = static_cast<std::size_t>(area.width) * 3;
    for (int y = 0; y < area.height; ++y) {
        std::memcpy(part.row(y), row(area.y + y) + static_cast<std::size_t>(area.x) * 3, bytes);
    }
    return part;
}

std::string EncodePpm(const Image& image)
{
    if (image.empty()) {
        return {};
    }
    std::string out =
        "P6\n" + std::to_string(image.width()) + " " + std::to_string(image.height()) + "\n255\n";
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 3;
    for (int y = 0; y < image.height(); ++y) {
        out.append(reinterpret_cast<const char*>(image.row(y)), rowBytes);
    }
    return out;
}

} // namespace tessaly::pagecheck
