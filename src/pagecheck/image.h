#pragma once
// A small RGB image: what a capture of the screen gives and what a point's reference keeps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::pagecheck {

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A rectangle of the screen (or of an image): its top left corner and its size, in pixels.
struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Rows of RGB pixels, top row first, three bytes a pixel and no padding.
class Image
{
public:
    Image() = default;
    /// A width × height image of one colour; a size below 1 gives the empty image.
    Image(int width, int height, Rgb fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0; }

    Rgb at(int x, int y) const;
    void set(int x, int y, Rgb colour);
    /// The first byte of row y (x = 0, red).
    const std::uint8_t* row(int y) const { return rgb_.data() + rowOffset(y); }
    std::uint8_t* row(int y) { return rgb_.data() + rowOffset(y); }

    /// Paints the part of `area` that lies inside the image.
    void fill(Rect area, Rgb colour);
    /// The part `area` of the image; none unless `area` lies wholly inside it and is not empty.
    [[nodiscard]] std::optional<Image> crop(Rect area) const;

    friend bool operator==(const Image&, const Image&) = default;

private:
    std::size_t rowOffset(int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 3;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

/// The image as a binary PPM file (P6, 8 bits a channel): what a failed check keeps of the
/// area it looked at. An empty image gives an empty text.
[[nodiscard]] std::string EncodePpm(const Image& image);

} // namespace tessaly::pagecheck
