// The page references' file: what is written reads back the same, and every damaged form of it
// (cut short, grown, another version, a changed byte, an impossible image) reads as none. Its
// name comes from the feed and never lets the feed reach another path.
#include "automation/page_references.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace tessaly::automation {
namespace {

using pagecheck::Image;
using pagecheck::PageKind;
using pagecheck::PageReferences;

/// References with looks in a few places (the rest empty, as for points without), each image
/// of its own colours so that a mix-up shows.
PageReferences Sample()
{
    PageReferences refs;
    refs.kind = PageKind::KeepsRow;
    for (int row = 0; row < 5; row += 2) {
        for (int d = 0; d < 10; d += 3) {
            auto& digit = refs.digits[static_cast<std::size_t>(row)][static_cast<std::size_t>(d)];
            digit.at = {100 + 42 * d, 35 + 40 * row};
            digit.looks.unselected = Image(25, 21, {239, 239, static_cast<std::uint8_t>(d)});
            digit.looks.selected = Image(25, 21, {204, 51, static_cast<std::uint8_t>(row)});
            digit.looks.selected.set(3, 4, {255, 255, 255});
        }
    }
    refs.multiplier = {{135, 250}, Image(25, 21, {255, 255, 255})};
    refs.betButton = {{-5, 70000}, Image(3, 2, {220, 220, 220})};
    return refs;
}

bool SameReferences(const PageReferences& a, const PageReferences& b)
{
    for (std::size_t row = 0; row < 5; ++row) {
        for (std::size_t d = 0; d < 10; ++d) {
            const auto &x = a.digits[row][d], &y = b.digits[row][d];
            if (x.at != y.at || x.looks.unselected != y.looks.unselected ||
                x.looks.selected != y.looks.selected)
                return false;
        }
    }
    return a.kind == b.kind && a.multiplier.at == b.multiplier.at && a.multiplier.look == b.multiplier.look &&
           a.betButton.at == b.betButton.at && a.betButton.look == b.betButton.look;
}

TEST(PageReferencesFile, WhatIsWrittenReadsBackTheSame)
{
    const PageReferences refs = Sample();
    const std::string bytes = EncodePageReferences(refs);
    const auto read = DecodePageReferences(bytes);
    ASSERT_TRUE(read);
    EXPECT_TRUE(SameReferences(*read, refs));
    EXPECT_LT(bytes.size(), kMaxPageReferencesBytes);
    // All fifty buttons with both looks still fit far inside the cap.
    PageReferences full = refs;
    for (auto& row : full.digits)
        for (auto& digit : row)
            digit.looks = {Image(25, 21), Image(25, 21)};
    EXPECT_LT(EncodePageReferences(full).size(), kMaxPageReferencesBytes / 4);
}

/// The file's bytes with its checksum made right again: the damage is past the checksum.
std::string Resealed(std::string bytes)
{
    bytes.resize(bytes.size() - 4);
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((hash >> (8 * i)) & 0xFF));
    return bytes;
}

struct Damage
{
    const char* name;
    std::string (*spoil)(std::string);
};

class DamagedFile : public ::testing::TestWithParam<Damage>
{};

TEST_P(DamagedFile, ReadsAsNone)
{
    EXPECT_FALSE(DecodePageReferences(GetParam().spoil(EncodePageReferences(Sample()))));
}

// Offsets: "ZPRF" 0..3, version 4, kind 5, digit 0 of row 0 from 6 (x, y, then the unselected
// look's width at 14).
INSTANTIATE_TEST_SUITE_P(
    Forms, DamagedFile,
    ::testing::Values(Damage{"Empty", [](std::string) { return std::string(); }},
                      Damage{"CutByOneByte", [](std::string b) { return b.substr(0, b.size() - 1); }},
                      Damage{"CutInHalf", [](std::string b) { return b.substr(0, b.size() / 2); }},
                      Damage{"OneByteMore", [](std::string b) { return b + "x"; }},
                      Damage{"OneByteMoreResealed",
                             [](std::string b) { return Resealed(b.insert(b.size() - 4, "x")); }},
                      Damage{"AChangedByte",
                             [](std::string b) {
                                 b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 1);
                                 return b;
                             }},
                      Damage{"AnotherMagic",
                             [](std::string b) {
                                 b[0] = 'X';
                                 return Resealed(b);
                             }},
                      Damage{"AnotherVersion",
                             [](std::string b) {
                                 b[4] = 2;
                                 return Resealed(b);
                             }},
                      Damage{"AnUnknownKind",
                             [](std::string b) {
                                 b[5] = 7;
                                 return Resealed(b);
                             }},
                      Damage{"AnImageTooWide",
                             [](std::string b) {
                                 b[14] = static_cast<char>(0x00);
                                 b[15] = static_cast<char>(0x7F); // 32512 pixels across
                                 return Resealed(b);
                             }},
                      Damage{"AnImageWithoutHeight",
                             [](std::string b) {
                                 b[16] = 0; // 25 x 0
                                 b[17] = 0;
                                 return Resealed(b);
                             }}),
    testing::CaseName());

TEST(PageReferencesFile, TheNameComesFromThePlainFeedNameOnly)
{
    const std::pair<const char16_t*, std::optional<Text>> cases[] = {
        {u"/HN60.json", u"page-HN60.ref"},
        {u"/BABTCFFC.json", u"page-BABTCFFC.ref"},
        {u"/a_b-1.json", u"page-a_b-1.ref"},
        {u"HN60", u"page-HN60.ref"},
        {u"/../x.json", std::nullopt},
        {u"/a/b.json", std::nullopt},
        {u"/a b.json", std::nullopt},
        {u"/a.b.json", std::nullopt},
        {u"/中.json", std::nullopt},
        {u"/.json", std::nullopt},
        {u"", std::nullopt},
        {u"/a\\b.json", std::nullopt},
    };
    for (const auto& [feed, name] : cases)
        EXPECT_EQ(PageReferencesFileName(feed), name) << ToUtf8(feed);
}

} // namespace
} // namespace tessaly::automation
