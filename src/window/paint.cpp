#include "window/paint.h"

namespace tessaly::window {

Faces PickFaces(const std::function<bool(TextView)>& installed, const Text& fallback)
{
    auto first = [&](std::initializer_list<TextView> wanted, const Text& otherwise) {
        for (TextView name : wanted)
            if (installed(name))
                return Text(name);
        return otherwise;
    };
    Faces faces;
    faces.window = first(
        {u"宋体", u"SimSun", u"NSimSun", u"WenQuanYi Zen Hei", u"Noto Sans CJK SC", u"Noto Serif CJK SC"},
        fallback);
    faces.kai = first({u"楷体", u"KaiTi", u"AR PL UKai CN"}, faces.window);
    return faces;
}

namespace {

Tile MakeBackdrop()
{
    constexpr int kSize = 100;
    constexpr Rgb kPaper{250, 246, 232}, kLattice{234, 224, 196}, kDot{226, 232, 214};
    Tile tile{kSize, kSize, std::vector<Rgb>(kSize * kSize, kPaper)};
    auto put = [&](int x, int y, Rgb c) {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize)
            tile.pixels[static_cast<std::size_t>(y * kSize + x)] = c;
    };
    // Diagonals both ways every 25 pixels: the tile's edges meet the next tile's seamlessly.
    for (int i = -kSize; i < kSize; i += 25)
        for (int y = 0; y < kSize; ++y) {
            put(i + y, y, kLattice);
            put(i + kSize - 1 - y, y, kLattice);
        }
    // A dot of radius 3 in each 50-pixel square, centred on its lattice crossing.
    for (int cy = 0; cy < kSize; cy += 50)
        for (int cx = 0; cx < kSize; cx += 50)
            for (int y = cy + 9; y < cy + 17; ++y)
                for (int x = cx + 9; x < cx + 17; ++x) {
                    const double dx = x + 0.5 - (cx + 12.5), dy = y + 0.5 - (cy + 12.5);
                    if (dx * dx + dy * dy <= 9.0)
                        put(x, y, kDot);
                }
    return tile;
}

} // namespace

const Tile& StakeBoxBackdrop()
{
    static const Tile tile = MakeBackdrop();
    return tile;
}

} // namespace tessaly::window
