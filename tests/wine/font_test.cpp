// Chinese text under Wine: the font asked for by name, and the faces the prefix maps to it
// (scripts/wine-tests.sh sets the substitutes).
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::winetest {
namespace {

// Select asks GDI for a font by name on a memory DC and records which face it got, how large the
// font file is and how many of four Chinese characters lack a glyph. One test asks for the real
// font by name. The other asks for common Windows faces and compares font file sizes with the real
// one, so a substitute is recognised by its file and not by the name GDI reports.
struct Seen
{
    std::wstring face;
    DWORD fontBytes = 0; // the size of the font file the system chose
    // -1 means not measured, so a failed DC or glyph lookup cannot pass for 0 missing.
    int missingGlyphs = -1;
};

Seen Select(const wchar_t* asked)
{
    Seen seen;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return seen;
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, asked);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE]{};
    GetTextFaceW(dc, LF_FACESIZE, face);
    seen.face = face;
    // With no table, no offset and no buffer, GetFontData returns the size of the font data, or
    // GDI_ERROR on failure.
    seen.fontBytes = GetFontData(dc, 0, 0, nullptr, 0);
    const wchar_t text[] = L"一键投注";
    WORD glyphs[4]{};
    if (GetGlyphIndicesW(dc, text, 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 4) {
        seen.missingGlyphs = 0;
        for (WORD g : glyphs)
            seen.missingGlyphs += g == 0xFFFF ? 1 : 0;
    }
    // The font must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return seen;
}

TEST(ChineseFontTest, TheFontAskedForByNameHasTheCharacters)
{
    const Seen wqy = Select(L"WenQuanYi Zen Hei");
    EXPECT_EQ(wqy.face, L"WenQuanYi Zen Hei");
    EXPECT_EQ(wqy.missingGlyphs, 0) << "boxes instead of characters";
}

class SubstituteTest : public ::testing::TestWithParam<const wchar_t*>
{};

TEST_P(SubstituteTest, TheWindowsFaceIsWenQuanYiZenHei)
{
    const Seen wqy = Select(L"WenQuanYi Zen Hei");
    const Seen seen = Select(GetParam());
    EXPECT_EQ(seen.missingGlyphs, 0) << "boxes instead of characters";
    // Without this, two failed size queries would compare equal and pass.
    ASSERT_NE(wqy.fontBytes, GDI_ERROR);
    EXPECT_EQ(seen.fontBytes, wqy.fontBytes) << "the same font file behind the name";
}

INSTANTIATE_TEST_SUITE_P(Faces, SubstituteTest, ::testing::Values(L"Microsoft YaHei", L"SimSun", L"SimHei"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& param) {
                             // Test names may not contain spaces: "Microsoft YaHei" becomes
                             // "MicrosoftYaHei".
                             std::string name;
                             for (const wchar_t* c = param.param; *c; ++c)
                                 if (*c != L' ')
                                     name += static_cast<char>(*c);
                             return name;
                         });

} // namespace
} // namespace tessaly::winetest
