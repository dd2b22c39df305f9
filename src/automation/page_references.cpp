#include "automation/page_references.h"

#include "automation/click_map.h"
#include "automation/page_look.h"
#include "automation/pointer_actions.h"
#include "base/convert.h"
#include "safety/operator_stop.h"
#include "window/app.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

namespace tessaly::automation {
namespace {

using pagecheck::DigitReference;
using pagecheck::Image;
using pagecheck::PageKind;
using pagecheck::PageReferences;
using pagecheck::Point;
using pagecheck::PointLook;

// The file: "ZPRF", the version, the page kind, then each point (x, y as 32-bit signed) with its
// images (width, height as 16-bit, then the RGB rows), the digits row by row first, and last an
// FNV-1a checksum of everything before it. All numbers little-endian.
constexpr std::string_view kMagic = "ZPRF";
constexpr std::uint8_t kVersion = 1;
// No reference is near this size (25 x 21 pixels); a larger one is a damaged file.
constexpr int kMaxImageSide = 512;

// The waits of the taking: the page redraws a button within a frame or two after its click, but a
// loaded machine or a slow browser may take longer, so the look is polled until it turns, within
// a bound, and taken a poll later, once the redraw has settled.
constexpr int kLookPollMs = 50;
constexpr int kLookWithinMs = 2000;

std::uint32_t Checksum(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

void PutUnsigned(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutPoint(std::string& out, Point p)
{
    PutUnsigned(out, static_cast<std::uint32_t>(p.x), 4);
    PutUnsigned(out, static_cast<std::uint32_t>(p.y), 4);
}

void PutImage(std::string& out, const Image& image)
{
    PutUnsigned(out, static_cast<std::uint32_t>(image.width()), 2);
    PutUnsigned(out, static_cast<std::uint32_t>(image.height()), 2);
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.row(y)), static_cast<std::size_t>(image.width()) * 3);
}

/// Reads the file front to back; any read past its end or of an impossible value fails it.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return at_ == bytes_.size(); }

    std::uint32_t unsignedOf(int bytes)
    {
        if (failed_ || bytes_.size() - at_ < static_cast<std::size_t>(bytes)) {
            failed_ = true;
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint32_t{static_cast<std::uint8_t>(bytes_[at_++])} << (8 * i);
        return value;
    }
    Point point()
    {
        const auto x = static_cast<std::int32_t>(unsignedOf(4));
        const auto y = static_cast<std::int32_t>(unsignedOf(4));
        return {x, y};
    }
    Image image()
    {
        const int width = static_cast<int>(unsignedOf(2));
        const int height = static_cast<int>(unsignedOf(2));
        // An empty image has no size at all; a half-empty one is no image this program writes.
        if (failed_ || width > kMaxImageSide || height > kMaxImageSide || (width == 0) != (height == 0)) {
            failed_ = true;
            return {};
        }
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        if (bytes_.size() - at_ < size) {
            failed_ = true;
            return {};
        }
        Image image(width, height);
        for (int y = 0; y < height; ++y) {
            const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
            std::copy_n(bytes_.data() + at_, rowBytes, reinterpret_cast<char*>(image.row(y)));
            at_ += rowBytes;
        }
        return image;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

Point AsPoint(window::ScreenPoint p)
{
    return {p.x, p.y};
}

std::optional<Point> FieldPoint(const window::TextBox& box)
{
    const auto p = ParseScreenPoint(box.text());
    return p ? std::optional<Point>(AsPoint(*p)) : std::nullopt;
}

std::optional<Point> DigitPoint(const window::Form1& form, int row, int digit)
{
    const auto p = ResolveNumberPointInRow(form, digit, row);
    return p ? std::optional<Point>(AsPoint(*p)) : std::nullopt;
}

bool HasLooks(const DigitReference& d)
{
    return !d.looks.unselected.empty() && !d.looks.selected.empty();
}

Text DigitName(int row, int digit)
{
    return DigitPointName(kPageRowNames[static_cast<std::size_t>(row)], digit);
}

Text TellTitle(const window::Form1& form)
{
    return form.Frame1.caption() + u"试点";
}

/// One look of the page at a point: its reference area, as the check captures it.
std::optional<Image> LookAt(window::App& app, Point p)
{
    return app.os.screen.capture(pagecheck::ReferenceRect(p));
}

/// How one button's taking went.
enum class Taken
{
    Looks,          // both looks, and back to unselected
    NoSelection,    // the click showed no change: the page shows no selection there
    LeftSelected,   // the second click did not bring the first look back
    NoCapture,      // the screen gave no picture there
    OwnWindow,      // the point lies under this program's window: nothing is clicked there
    SelectedBefore, // it showed selected before its first click: its looks would be swapped
    Stopped,        // the hot key or the corner
};

struct ButtonTaking
{
    Taken taken = Taken::NoCapture;
    pagecheck::ButtonReferences looks;
};

/// True when the point lies under the main window: a click there would press one of its own
/// controls, and a look there is the window's, not the page's.
bool UnderOwnWindow(window::App& app, Point p)
{
    const platform::ScreenRect r = app.os.windowing.mainWindowRect();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

/// The look at `p` once it has turned from `before` (`changed`) or back to it (not `changed`),
/// polled within kLookWithinMs and taken one poll later; the last look when it never did. `waited`
/// goes false when the hot key or the corner cut a wait short.
std::optional<Image> LookOnceTurned(window::App& app, Point p, const Image& before, bool changed,
                                    bool& waited)
{
    std::optional<Image> look;
    for (int ms = 0; ms < kLookWithinMs; ms += kLookPollMs) {
        waited = safety::EntryWait(app, kLookPollMs).empty();
        if (!waited)
            return look;
        look = LookAt(app, p);
        if (look && pagecheck::Changed(before, *look) == changed) {
            waited = safety::EntryWait(app, kLookPollMs).empty();
            return waited ? LookAt(app, p) : look;
        }
    }
    return look;
}

/// Clicks the button twice, with a look before, between and after: the page toggles a digit at
/// each click, so it is left as it was found.
ButtonTaking TakeButton(window::App& app, Point p)
{
    ButtonTaking out;
    if (UnderOwnWindow(app, p)) {
        out.taken = Taken::OwnWindow;
        return out;
    }
    const std::optional<Image> before = LookAt(app, p);
    if (!before)
        return out;
    if (!safety::StopBeforeStep(app).empty()) {
        out.taken = Taken::Stopped;
        return out;
    }
    detail::ClickAt(app, window::ScreenPoint{p.x, p.y});
    bool waited = true;
    const std::optional<Image> selected = LookOnceTurned(app, p, *before, true, waited);
    // The second click comes whatever the first showed: a selection the page made but the
    // screen did not show must not stay on the page.
    if (!safety::StopBeforeStep(app).empty() || !waited) {
        out.taken = Taken::Stopped;
        return out;
    }
    detail::ClickAt(app, window::ScreenPoint{p.x, p.y});
    const std::optional<Image> after = LookOnceTurned(app, p, *before, false, waited);
    if (!waited) {
        out.taken = Taken::Stopped;
        return out;
    }
    if (!selected || !after)
        out.taken = Taken::NoCapture;
    else if (pagecheck::Changed(*before, *after))
        out.taken = Taken::LeftSelected;
    else if (!pagecheck::Changed(*before, *selected))
        out.taken = Taken::NoSelection;
    else
        out = {Taken::Looks, {*before, *selected}};
    return out;
}

/// The buttons of a row whose first look is more like the other buttons' selected looks than
/// their unselected ones: they were selected when the taking came, so their two looks are the
/// wrong way round (the page toggled them off and on again and still shows them selected).
std::vector<int> SelectedBefore(const std::array<DigitReference, PageReferences::kDigits>& row)
{
    const int noise = pagecheck::Tolerance{}.noise;
    const auto comparable = [](const Image& a, const Image& b) {
        return !a.empty() && a.width() == b.width() && a.height() == b.height();
    };
    std::vector<int> out;
    for (int d = 0; d < PageReferences::kDigits; ++d) {
        const auto& mine = row[static_cast<std::size_t>(d)].looks;
        int likeSelected = 0, likeUnselected = 0;
        for (int e = 0; e < PageReferences::kDigits; ++e) {
            const auto& other = row[static_cast<std::size_t>(e)].looks;
            if (e == d || !comparable(mine.unselected, other.unselected) ||
                !comparable(mine.unselected, other.selected))
                continue;
            const double toUnselected = pagecheck::Distance(mine.unselected, other.unselected, 0, 0, noise);
            const double toSelected = pagecheck::Distance(mine.unselected, other.selected, 0, 0, noise);
            ++(toSelected < toUnselected ? likeSelected : likeUnselected);
        }
        if (likeSelected > likeUnselected)
            out.push_back(d);
    }
    return out;
}

Text WhyWithout(Taken taken)
{
    switch (taken) {
    case Taken::NoSelection:
        return u"点击后样子不变(页面不显示选中)";
    case Taken::LeftSelected:
        return u"再次点击后没有恢复未选中";
    case Taken::NoCapture:
        return u"截屏失败(点在屏幕外?)";
    case Taken::OwnWindow:
        return u"在本程序的窗口下面,未点击";
    case Taken::SelectedBefore:
        return u"试点前已被选中";
    default:
        return {};
    }
}

} // namespace

std::optional<Text> PageReferencesFileName(TextView feedName)
{
    TextView name = feedName;
    if (!name.empty() && name.front() == u'/')
        name.remove_prefix(1);
    constexpr TextView kJson = u".json";
    if (name.size() > kJson.size() && name.substr(name.size() - kJson.size()) == kJson)
        name.remove_suffix(kJson.size());
    if (name.empty())
        return std::nullopt;
    for (const char16_t c : name) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'-';
        if (!plain)
            return std::nullopt;
    }
    return u"page-" + Text(name) + u".ref";
}

std::string EncodePageReferences(const PageReferences& references)
{
    std::string out(kMagic);
    PutUnsigned(out, kVersion, 1);
    PutUnsigned(out, references.kind == PageKind::KeepsRow ? 1u : 0u, 1);
    for (const auto& row : references.digits) {
        for (const DigitReference& digit : row) {
            PutPoint(out, digit.at);
            PutImage(out, digit.looks.unselected);
            PutImage(out, digit.looks.selected);
        }
    }
    for (const PointLook* point : {&references.multiplier, &references.betButton}) {
        PutPoint(out, point->at);
        PutImage(out, point->look);
    }
    PutUnsigned(out, Checksum(out), 4);
    return out;
}

std::optional<PageReferences> DecodePageReferences(std::string_view bytes)
{
    if (bytes.size() < kMagic.size() + 6 || bytes.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader sum(bytes.substr(bytes.size() - 4));
    if (sum.unsignedOf(4) != Checksum(body))
        return std::nullopt;
    Reader in(body.substr(kMagic.size()));
    if (in.unsignedOf(1) != kVersion)
        return std::nullopt;
    PageReferences references;
    const std::uint32_t kind = in.unsignedOf(1);
    if (kind > 1)
        return std::nullopt;
    references.kind = kind == 1 ? PageKind::KeepsRow : PageKind::ClearsRow;
    for (auto& row : references.digits) {
        for (DigitReference& digit : row) {
            digit.at = in.point();
            digit.looks.unselected = in.image();
            digit.looks.selected = in.image();
        }
    }
    for (PointLook* point : {&references.multiplier, &references.betButton}) {
        point->at = in.point();
        point->look = in.image();
    }
    if (in.failed() || !in.atEnd())
        return std::nullopt;
    return references;
}

void LoadPageReferences(window::App& app)
{
    window::Form1& f = app.form;
    f.pageReferences.reset();
    const std::optional<Text> name = PageReferencesFileName(f.feedName);
    if (!name || !app.os.state.exists(*name))
        return;
    const std::optional<std::string> bytes = app.os.state.read(*name, kMaxPageReferencesBytes);
    std::optional<PageReferences> references = bytes ? DecodePageReferences(*bytes) : std::nullopt;
    if (!references) {
        // Told once per file and run; the lottery then bets as one without references.
        if (std::find(f.damagedReferencesTold.begin(), f.damagedReferencesTold.end(), *name) ==
            f.damagedReferencesTold.end()) {
            f.damagedReferencesTold.push_back(*name);
            app.os.dialogs.messageBox(u"投注页面的核对参照文件已损坏或无法读取,不能使用:\r\n" +
                                          app.os.state.location() + u"/" + *name +
                                          u"\r\n请用试点重新取参照。",
                                      TellTitle(f), platform::MessageIcon::Warning);
        }
        return;
    }
    f.pageReferences = std::move(references);
    // A settings file saved with other points since the references were taken.
    DropStaleReferences(f);
}

bool StorePageReferences(window::App& app, const PageReferences& references)
{
    app.form.pageReferences = references;
    const std::optional<Text> name = PageReferencesFileName(app.form.feedName);
    return name && app.os.state.replaceDurably(*name, EncodePageReferences(references));
}

bool PageReferencesUsable(const window::Form1& form)
{
    if (!form.pageReferences)
        return false;
    const PageReferences& references = *form.pageReferences;
    const int row = form.Combo1.listIndex();
    if (row < 0 || row >= PageReferences::kRows)
        return false;
    for (int digit = 0; digit < PageReferences::kDigits; ++digit) {
        const DigitReference& d =
            references.digits[static_cast<std::size_t>(row)][static_cast<std::size_t>(digit)];
        if (!HasLooks(d) || DigitPoint(form, row, digit) != d.at)
            return false;
    }
    return !references.multiplier.look.empty() && FieldPoint(form.Tbt) == references.multiplier.at &&
           !references.betButton.look.empty() && FieldPoint(form.Tok) == references.betButton.at;
}

void DropStaleReferences(window::Form1& form)
{
    if (!form.pageReferences)
        return;
    PageReferences& references = *form.pageReferences;
    for (int row = 0; row < PageReferences::kRows; ++row) {
        for (int digit = 0; digit < PageReferences::kDigits; ++digit) {
            DigitReference& d =
                references.digits[static_cast<std::size_t>(row)][static_cast<std::size_t>(digit)];
            if (HasLooks(d) && DigitPoint(form, row, digit) != d.at)
                d.looks = {};
        }
    }
    for (auto [point, box] :
         {std::pair{&references.multiplier, &form.Tbt}, std::pair{&references.betButton, &form.Tok}}) {
        if (!point->look.empty() && FieldPoint(*box) != point->at)
            point->look = {};
    }
}

ReferencesTaken TakePageReferences(window::App& app)
{
    window::Form1& f = app.form;
    ReferencesTaken out;
    PageReferences& references = out.references;
    const auto note = [&out](int row, int digit, Taken taken) {
        if (taken == Taken::LeftSelected || taken == Taken::SelectedBefore)
            out.pageLeftSelected = true;
        out.without.push_back(DigitName(row, digit) + u": " + WhyWithout(taken));
    };
    for (int row = 0; row < PageReferences::kRows && !out.stopped; ++row) {
        auto& refs = references.digits[static_cast<std::size_t>(row)];
        const auto& first = references.digits[0];
        // A row below the first that shows every button as the first row does, and selects its
        // digit 0 as the first row does, selects the others alike: it shares their selected looks.
        bool alike = row > 0;
        for (int digit = 0; digit < PageReferences::kDigits && alike; ++digit) {
            const auto& top = first[static_cast<std::size_t>(digit)];
            const auto p = DigitPoint(f, row, digit);
            const auto look = p && !UnderOwnWindow(app, *p) ? LookAt(app, *p) : std::nullopt;
            alike = HasLooks(top) && look && !pagecheck::Changed(top.looks.unselected, *look);
            if (alike)
                refs[static_cast<std::size_t>(digit)] = {*p, {*look, top.looks.selected}};
        }
        int from = 0;
        if (alike) {
            const Point p = refs[0].at;
            const ButtonTaking probe = TakeButton(app, p);
            if (probe.taken == Taken::Stopped) {
                out.stopped = true;
                break;
            }
            alike = probe.taken == Taken::Looks &&
                    !pagecheck::Changed(first[0].looks.selected, probe.looks.selected);
            if (probe.taken == Taken::LeftSelected)
                out.pageLeftSelected = true;
            if (alike)
                continue;
            if (probe.taken == Taken::Looks) {
                refs[0] = {p, probe.looks};
                from = 1;
            }
        }
        if (!alike) {
            for (int digit = from; digit < PageReferences::kDigits; ++digit)
                refs[static_cast<std::size_t>(digit)] = {};
        }
        for (int digit = from; digit < PageReferences::kDigits; ++digit) {
            const auto p = DigitPoint(f, row, digit);
            if (!p)
                continue; // no point in this row: the row cannot be bet, it needs no references
            const ButtonTaking taking = TakeButton(app, *p);
            if (taking.taken == Taken::Stopped) {
                out.stopped = true;
                break;
            }
            if (taking.taken == Taken::Looks)
                refs[static_cast<std::size_t>(digit)] = {*p, taking.looks};
            else
                note(row, digit, taking.taken);
        }
        // A digit the user left selected reads the wrong way round: it gets none, and the user
        // clears the page.
        for (const int digit : SelectedBefore(refs)) {
            refs[static_cast<std::size_t>(digit)].looks = {};
            note(row, digit, Taken::SelectedBefore);
        }
    }
    for (auto [point, box, name] : {std::tuple{&references.multiplier, &f.Tbt, TextView(u"倍率输入框")},
                                    std::tuple{&references.betButton, &f.Tok, TextView(u"一键投注按钮")}}) {
        const auto p = FieldPoint(*box);
        const bool own = p && UnderOwnWindow(app, *p);
        const auto look = p && !own ? LookAt(app, *p) : std::nullopt;
        if (look)
            *point = {*p, *look};
        else
            out.without.push_back(Text(name) + u": " + WhyWithout(own ? Taken::OwnWindow : Taken::NoCapture));
    }
    return out;
}

void CalibratePageReferences(window::App& app)
{
    window::Form1& f = app.form;
    if (!app.os.screen.available())
        return;
    const Text title = TellTitle(f);
    if (!app.os.dialogs.yesNoBox(
            u"现在为每次投注的核对取投注页面的参照:\r\n"
            u"每行的每个号码按钮会被点击两次(选中,再取消),并截取倍率输入框和一键投注按钮的样子。\r\n"
            u"不会点击投注按钮,不会投注。\r\n"
            u"请先打开投注页面,确认页面上没有已选的号码,不要移动鼠标。\r\n"
            u"现在开始吗?",
            title))
        return;
    ReferencesTaken taken = TakePageReferences(app);
    if (taken.stopped) {
        app.os.dialogs.messageBox(u"取参照已被紧急停止,没有保存参照。投注页面上可能留有选中的号码,请先清除。",
                                  title, platform::MessageIcon::Warning);
        return;
    }
    // After the bet button's look: how the page answers a bet it took.
    taken.references.kind = app.os.dialogs.yesNoBox(u"投注页面在投注成功后会清空所选的号码吗?\r\n"
                                                    u"是: 清空所选号码\r\n"
                                                    u"否: 所选号码保留在页面上",
                                                    title)
                                ? PageKind::ClearsRow
                                : PageKind::KeepsRow;
    const bool stored = StorePageReferences(app, taken.references);
    Text report = PageReferencesUsable(f) ? Text(u"已取得投注页面的参照,投注时将核对页面。")
                                          : Text(u"投注页面的参照不完整,当前位置的投注不能核对。");
    if (!taken.without.empty())
        report += u"\r\n没有参照的点:\r\n" + Join(taken.without, u"\r\n");
    if (taken.pageLeftSelected)
        report += u"\r\n投注页面上留有选中的号码,请先清除。";
    if (!stored)
        report += u"\r\n参照无法保存到 " + app.os.state.location() + u",只在本次运行中有效。";
    app.os.dialogs.messageBox(report, title,
                              stored && taken.without.empty() && !taken.pageLeftSelected
                                  ? platform::MessageIcon::Information
                                  : platform::MessageIcon::Warning);
}

void WirePageReferences(window::App& app)
{
    window::Form1& f = app.form;
    std::vector<window::TextBox*> boxes{&f.Tbt, &f.Tok, &f.Texcha};
    for (std::size_t i = 0; i < 10; ++i)
        boxes.push_back(&f.Tww[i]);
    // After whatever else the box's Change does.
    for (window::TextBox* box : boxes) {
        box->onChange = [&f, before = std::move(box->onChange)] {
            if (before)
                before();
            DropStaleReferences(f);
        };
    }
}

} // namespace tessaly::automation
