// What the page check adds to a bet on X11: the captures and comparisons of a row of eleven digit
// buttons before the first click, after each digit click and after the bet button, and the
// multiplier field before and after it is typed. The row is the sim's betting page drawn into
// an X window of its own on an Xvfb display (or $DISPLAY), so the comparisons meet a real page's
// edges and glyphs rather than a blank screen.
//
//   BM_PageCheckCapture/row:R         one capture of a point's search area (33 × 29), or of the
//                                     whole row's (R 1)
//   BM_PageCheckReadRow/row:R         a row read with one capture per button (R 0) or one of
//                                     the whole row, cropped (R 1)
//   BM_PageCheck/digits:N/row:R       every check of one bet of N digits
//   BM_PageCheckEntry/digits:N/rows:R the looks the bet entry takes of one bet of N digits
//                                     (automation::PageLook, one capture of the row each): the
//                                     row before every click and after each digit, the field
//                                     and the bet button before their clicks, the field after
//                                     the multiple, the row after the bet button; R rows have
//                                     references, and step 1 captures the span of them all.
//                                     The page is redrawn between the looks outside the timing.

#include "automation/page_look.h"
#include "e2e/x_session.h"
#include "pagecheck/compare.h"
#include "platform/sim/sim_betting_page.h"
#include "platform/x11/x11_screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

namespace pc = tessaly::pagecheck;
using tessaly::platform::sim::SimBettingPage;

constexpr int kButtons = 11;

/// The sim page's picture in a window at the screen's corner, and the page's points.
class PageWindow
{
public:
    PageWindow()
    {
        if (!display_.name().empty())
            display = XOpenDisplay(display_.name().c_str());
        if (display == nullptr)
            return;
        tessaly::platform::sim::SimClock clock;
        tessaly::platform::sim::RecordingInput input{clock};
        SimBettingPage page(clock, input);
        const pc::Image picture = page.capture({0, 0, 560, 340}).value();
        for (int d = 0; d < kButtons; ++d)
            points.push_back(page.digitPoint(0, d));
        field = page.multiplierPoint();

        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 560, 340, 0, 0, 0);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
        XMapRaised(display, window);
        XSync(display, False);
        // The picture as the server's 24-bit true colour pixels.
        XImage* image =
            XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, nullptr, 560, 340, 32, 0);
        image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * 340));
        for (int y = 0; y < 340; ++y)
            for (int x = 0; x < 560; ++x) {
                const pc::Rgb c = picture.at(x, y);
                XPutPixel(image, x, y, (static_cast<unsigned long>(c.r) << 16) | (c.g << 8) | c.b);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, 560, 340);
        XSync(display, False);
        XDestroyImage(image);
        capture = tessaly::platform::x11::X11ScreenCapture::Open(display_.name().c_str()).capture;
        if (!capture)
            return;
        for (const pc::Point p : points) {
            pc::ButtonReferences refs;
            refs.unselected = capture->capture(pc::ReferenceRect(p)).value();
            // The selected look: the same button drawn red (the row's capture is all it needs).
            refs.selected = refs.unselected;
            for (int y = 0; y < refs.selected.height(); ++y)
                for (int x = 0; x < refs.selected.width(); ++x)
                    if (refs.selected.at(x, y) == pc::Rgb{239, 239, 239})
                        refs.selected.set(x, y, {204, 51, 51});
            references.push_back(std::move(refs));
        }
    }
    /// Draws the sim page's picture (as `page` shows it now) into the window.
    void draw(SimBettingPage& page)
    {
        const int screen = DefaultScreen(display);
        const pc::Image picture = page.capture({0, 0, 560, 340}).value();
        XImage* image =
            XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, nullptr, 560, 340, 32, 0);
        image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * 340));
        for (int y = 0; y < 340; ++y)
            for (int x = 0; x < 560; ++x) {
                const pc::Rgb c = picture.at(x, y);
                XPutPixel(image, x, y, (static_cast<unsigned long>(c.r) << 16) | (c.g << 8) | c.b);
            }
        XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, 560, 340);
        XSync(display, False);
        XDestroyImage(image);
    }
    ~PageWindow()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    tessaly::e2e::TestDisplay display_;
    Display* display = nullptr;
    Window window = 0;
    std::unique_ptr<tessaly::platform::x11::X11ScreenCapture> capture;
    std::vector<pc::Point> points;
    std::vector<pc::ButtonReferences> references;
    pc::Point field;
};

PageWindow* Page(benchmark::State& state)
{
    static PageWindow page;
    if (!page.capture) {
        state.SkipWithError("no X display to capture");
        return nullptr;
    }
    return &page;
}

/// One row read: every button's look, each from a capture of its own or cropped from one.
std::vector<pc::ButtonReading> ReadRow(PageWindow& page, bool oneCapture)
{
    std::vector<pc::ButtonReading> readings;
    if (!oneCapture) {
        for (int d = 0; d < kButtons; ++d)
            readings.push_back(pc::ReadButton(page.references[d],
                                              page.capture->capture(pc::SearchRect(page.points[d])).value()));
        return readings;
    }
    const pc::Rect row = pc::SearchSpan(page.points);
    return pc::ReadRow(page.references, page.points, page.capture->capture(row).value(), row);
}

void BM_PageCheckCapture(benchmark::State& state)
{
    PageWindow* page = Page(state);
    if (page == nullptr)
        return;
    const pc::Rect area =
        state.range(0) != 0 ? pc::SearchSpan(page->points) : pc::SearchRect(page->points[5]);
    for (auto _ : state)
        benchmark::DoNotOptimize(page->capture->capture(area));
}
BENCHMARK(BM_PageCheckCapture)->ArgName("row")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PageCheckReadRow(benchmark::State& state)
{
    PageWindow* page = Page(state);
    if (page == nullptr)
        return;
    for (auto _ : state) {
        const auto readings = ReadRow(*page, state.range(0) != 0);
        if (pc::CommonShift(readings) != pc::Shift{})
            state.SkipWithError("the row does not read as unselected where it was drawn");
    }
}
BENCHMARK(BM_PageCheckReadRow)->ArgName("row")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One bet's checks: the row before the first click, after each of `digits` clicks and after the
// bet button, and the multiplier field before and after it is typed.
void BM_PageCheck(benchmark::State& state)
{
    PageWindow* page = Page(state);
    if (page == nullptr)
        return;
    const auto digits = static_cast<int>(state.range(0));
    const bool oneCapture = state.range(1) != 0;
    const pc::Rect field = pc::ReferenceRect(page->field, {40, 10});
    for (auto _ : state) {
        const pc::Image before = page->capture->capture(field).value();
        auto previous = ReadRow(*page, oneCapture);
        for (int d = 0; d < digits; ++d) {
            const auto now = ReadRow(*page, oneCapture);
            benchmark::DoNotOptimize(pc::OthersChanged(previous, now, d));
            previous = now;
        }
        benchmark::DoNotOptimize(pc::Changed(before, page->capture->capture(field).value()));
        benchmark::DoNotOptimize(ReadRow(*page, oneCapture));
    }
}
BENCHMARK(BM_PageCheck)
    ->ArgNames({"digits", "row"})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond);

// The entry's own looks, on a page that reacts: each digit drawn selected after its click, the
// field with the multiple typed, the row cleared after the bet button.
void BM_PageCheckEntry(benchmark::State& state)
{
    PageWindow* window = Page(state);
    if (window == nullptr)
        return;
    const auto digits = static_cast<int>(state.range(0));
    tessaly::platform::sim::SimClock clock;
    tessaly::platform::sim::RecordingInput input{clock};
    SimBettingPage page(clock, input);
    const auto click = [&](pc::Point p) {
        input.moveTo(p.x, p.y);
        input.leftClick();
    };
    const auto rows = static_cast<int>(state.range(1));
    pc::PageReferences refs;
    for (int r = 0; r < rows; ++r) {
        for (int d = 0; d < 10; ++d) {
            const pc::Point at = page.digitPoint(r, d);
            auto& ref = refs.digits[static_cast<std::size_t>(r)][static_cast<std::size_t>(d)];
            ref.at = at;
            ref.looks.unselected = page.capture(pc::ReferenceRect(at)).value();
            click(at);
            ref.looks.selected = page.capture(pc::ReferenceRect(at)).value();
            click(at);
        }
    }
    refs.multiplier = {page.multiplierPoint(),
                       page.capture(pc::ReferenceRect(page.multiplierPoint())).value()};
    refs.betButton = {page.betPoint(), page.capture(pc::ReferenceRect(page.betPoint())).value()};
    tessaly::automation::LookPoints points;
    for (int d = 0; d < 10; ++d)
        points.digits[static_cast<std::size_t>(d)] = page.digitPoint(0, d);
    for (int r = 0; r < rows; ++r) {
        for (int d = 0; d < 10; ++d)
            points.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(d)] = page.digitPoint(r, d);
    }
    points.field = page.multiplierPoint();
    points.betButton = page.betPoint();
    points.rowName = u"万位";
    const tessaly::automation::PageLook::Wait wait = [](int) { return true; };
    const auto redraw = [&](auto&& change) {
        state.PauseTiming();
        change();
        window->draw(page);
        state.ResumeTiming();
    };
    using Target = tessaly::automation::PageLook::Target;
    for (auto _ : state) {
        redraw([] {});
        tessaly::automation::PageLook look(*window->capture, refs, 0, points);
        bool failed = look.beforeFirstClick().has_value();
        for (int d = 0; d < digits && !failed; ++d) {
            failed = look.beforeDigit(d).has_value();
            redraw([&] { click(page.digitPoint(0, d)); });
            failed = failed || look.afterDigit(d, 300, wait).has_value();
        }
        failed = failed || look.before(Target::Field).has_value();
        redraw([&] {
            click(page.multiplierPoint());
            input.keyDown(tessaly::platform::kVkControl);
            input.keyDown(tessaly::platform::kVkA);
            input.keyUp(tessaly::platform::kVkA);
            input.keyUp(tessaly::platform::kVkControl);
        });
        look.fieldSelected();
        redraw([&] {
            input.keyDown(tessaly::platform::kVk0 + 6);
            input.keyUp(tessaly::platform::kVk0 + 6);
        });
        failed = failed || look.afterMultiplier().has_value();
        failed = failed || look.before(Target::BetButton).has_value();
        redraw([&] { click(page.betPoint()); });
        failed = failed || look.afterBetButton(wait).seen != tessaly::pagecheck::PageSeen::Taken;
        if (failed) {
            state.SkipWithError("the entry's look failed on a page that took the bet");
            break;
        }
    }
}
BENCHMARK(BM_PageCheckEntry)
    ->ArgNames({"digits", "rows"})
    ->Args({5, 1})
    ->Args({10, 1})
    ->Args({5, 5})
    ->Args({10, 5})
    ->Unit(benchmark::kMillisecond);

} // namespace
