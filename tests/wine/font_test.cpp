// Chinese text under Wine: the font asked for by name, and the substitute the prefix maps to it.
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::winetest {
namespace {

struct FontCase
{
    const wchar_t* asked;
    const wchar_t* expectFace; // what the system made of the name
};

class ChineseFontTest : public ::testing::TestWithParam<FontCase>
{};

TEST_P(ChineseFontTest, TheFontHasGlyphsForChinese)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, GetParam().asked);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE]{};
    GetTextFaceW(dc, LF_FACESIZE, face);
    const wchar_t text[] = L"一键投注";
    WORD glyphs[4]{};
    const DWORD n = GetGlyphIndicesW(dc, text, 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    EXPECT_EQ(std::wstring(face), std::wstring(GetParam().expectFace));
    ASSERT_EQ(n, 4u);
    for (WORD g : glyphs)
        EXPECT_NE(g, 0xFFFF) << "a box instead of a character";
}

INSTANTIATE_TEST_SUITE_P(Faces, ChineseFontTest,
                         ::testing::Values(FontCase{L"WenQuanYi Zen Hei", L"WenQuanYi Zen Hei"},
                                           // set up by scripts/wine-tests.sh in the prefix
                                           FontCase{L"Microsoft YaHei", L"WenQuanYi Zen Hei"},
                                           FontCase{L"SimSun", L"WenQuanYi Zen Hei"}));

} // namespace
} // namespace tessaly::winetest
