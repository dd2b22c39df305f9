// What both views draw alike: the faces picked from what is installed, and the backdrop tile.
#include "window/paint.h"

#include <gtest/gtest.h>
#include <set>

namespace tessaly::window {
namespace {

TEST(PaintFaces, TheFirstInstalledFaceOfEachListElseTheFallback)
{
    struct Case
    {
        std::set<Text> installed;
        Text window, kai;
    };
    const Case cases[] = {
        {{u"SimSun", u"宋体", u"楷体"}, u"宋体", u"楷体"},
        {{u"WenQuanYi Zen Hei", u"AR PL UKai CN"}, u"WenQuanYi Zen Hei", u"AR PL UKai CN"},
        {{u"Noto Serif CJK SC", u"KaiTi"}, u"Noto Serif CJK SC", u"KaiTi"},
        {{u"NSimSun"}, u"NSimSun", u"NSimSun"},
        {{u"Arial"}, u"Sans", u"Sans"},
    };
    for (const Case& c : cases) {
        const Faces faces =
            PickFaces([&](TextView name) { return c.installed.count(Text(name)) > 0; }, u"Sans");
        EXPECT_EQ(faces.window, c.window);
        EXPECT_EQ(faces.kai, c.kai);
    }
}

TEST(PaintBackdrop, PaleWithALatticeAndDotsThatTileSeamlessly)
{
    const Tile& tile = StakeBoxBackdrop();
    ASSERT_EQ(tile.width, 100);
    ASSERT_EQ(tile.height, 100);
    ASSERT_EQ(tile.pixels.size(), 100u * 100u);
    constexpr Rgb kPaper{250, 246, 232}, kLattice{234, 224, 196}, kDot{226, 232, 214};
    EXPECT_EQ(tile.at(5, 0), kPaper);
    EXPECT_EQ(tile.at(30, 5), kLattice); // the diagonal from (25, 0)
    EXPECT_EQ(tile.at(12, 12), kDot);
    EXPECT_EQ(tile.at(62, 62), kDot);
    // Each line that leaves one edge goes on, one pixel diagonally, at the opposite edge of the
    // next tile.
    auto lattice = [&](int x, int y) { return tile.at(x, y) == kLattice; };
    int crossings = 0;
    for (int i = 1; i + 1 < 100; ++i) {
        if (lattice(99, i)) {
            ++crossings;
            EXPECT_TRUE(lattice(0, i - 1) || lattice(0, i + 1)) << "right edge, row " << i;
        }
        if (lattice(i, 99)) {
            EXPECT_TRUE(lattice(i - 1, 0) || lattice(i + 1, 0)) << "bottom edge, column " << i;
        }
    }
    EXPECT_GE(crossings, 6);
}

} // namespace
} // namespace tessaly::window
