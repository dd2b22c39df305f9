#include "automation/point_capture.h"

#include "automation/click_map.h"
#include "automation/page_references.h"
#include "base/convert.h"
#include "window/app.h"

namespace tessaly::automation {

namespace {

constexpr int kCaptureTickMs = 100;
constexpr TextView kRowNames[] = {u"万位", u"千位"};

window::ScreenPoint PointerNow(window::App& app)
{
    const platform::PointerPosition p = app.os.input.pointer();
    return {p.x, p.y};
}

/// Every box the capture may write, in a fixed order, for the restore of Esc.
std::vector<window::TextBox*> CaptureBoxes(window::Form1& f)
{
    std::vector<window::TextBox*> boxes;
    for (std::size_t i = 0; i < f.Tww.size(); ++i)
        boxes.push_back(&f.Tww[i]);
    for (window::TextBox* b : {&f.Tbt, &f.Tok, &f.Texcha, &f.Twj, &f.Twj1})
        boxes.push_back(b);
    return boxes;
}

void ShowCaptureGuide(window::App& app)
{
    const std::vector<CapturePoint> points = CapturePoints(app.form);
    const int step = app.form.pointCapture.step;
    if (step < 0 || step >= static_cast<int>(points.size()))
        return;
    const CapturePoint& p = points[static_cast<std::size_t>(step)];
    const window::Form1::PointCapture& c = app.form.pointCapture;
    // The guide names only the keys this capture holds: a key another program keeps would
    // not reach it. A second click on 取点 always cancels.
    const Text take = c.takeKeyHeld ? Text(u"按F8或停留3秒") : Text(u"停留3秒");
    const Text cancel = c.cancelKeyHeld ? Text(u"Esc或再点取点取消") : Text(u"再点取点取消");
    app.os.pointGuide.showGuide(u"取点 " + FormatInt(step + 1) + u"/" +
                                FormatInt(static_cast<std::int64_t>(points.size())) + u": 鼠标移到 " +
                                p.name + u" 上, " + take + u"; " + cancel);
}

void EndCapture(window::App& app)
{
    app.form.pointCapture.step = -1;
    app.form.pointCapture.takeKeyHeld = false;
    app.form.pointCapture.cancelKeyHeld = false;
    app.form.pointCapture.oldTexts.clear();
    app.form.pointCapture.oldReferences.reset();
    app.form.Timer4.setEnabled(false);
    app.os.captureKeys.release();
    app.os.pointGuide.hide();
}

/// A capture that took its last point ends with the page's references taken at the new points.
void FinishCapture(window::App& app)
{
    EndCapture(app);
    CalibratePageReferences(app);
}

/// Puts the pointer's point into the step's box and moves on; false when the point does not fit
/// the step (a second row above the first), which then stays wanted.
bool TakePoint(window::App& app, window::ScreenPoint at)
{
    window::Form1& f = app.form;
    const std::vector<CapturePoint> points = CapturePoints(f);
    // Check1 cleared during the capture leaves the plan points out: the capture is complete.
    if (f.pointCapture.step >= static_cast<int>(points.size())) {
        FinishCapture(app);
        return true;
    }
    const CapturePoint& p = points[static_cast<std::size_t>(f.pointCapture.step)];
    if (p.kind == CapturePoint::Kind::RowStep) {
        const std::optional<window::ScreenPoint> first = ParseScreenPoint(f.Tww[0].text());
        if (!first || at.y < first->y)
            return false;
        p.box->setText(FormatInt(at.y - first->y));
    } else {
        p.box->setText(FormatInt(at.x) + u"," + FormatInt(at.y));
    }
    f.pointCapture.movedSinceTake = false;
    f.pointCapture.rest = at;
    f.pointCapture.restSinceMs = ToEpochMs(app.os.clock.now());
    if (++f.pointCapture.step >= static_cast<int>(CapturePoints(f).size()))
        FinishCapture(app);
    else
        ShowCaptureGuide(app);
    return true;
}

void CaptureTick(window::App& app)
{
    window::Form1& f = app.form;
    // Automatic mode moves the pointer for its own entries: a capture cannot go on beside it.
    if (f.automaticMode()) {
        CancelPointCapture(app);
        return;
    }
    // A press takes the point where the pointer was when the key went down: read a tick (or a
    // busy second) later, the pointer may be on the next point already.
    for (const platform::CapturePress& press : app.os.captureKeys.takePresses()) {
        if (f.pointCapture.step < 0)
            return;
        if (press.key == platform::CaptureKey::Cancel) {
            CancelPointCapture(app);
            return;
        }
        TakePoint(app, {press.at.x, press.at.y});
    }
    if (f.pointCapture.step < 0)
        return;
    const window::ScreenPoint now = PointerNow(app);
    const std::int64_t nowMs = ToEpochMs(app.os.clock.now());
    if (now != f.pointCapture.rest) {
        f.pointCapture.rest = now;
        f.pointCapture.restSinceMs = nowMs;
        f.pointCapture.movedSinceTake = true;
    } else if (f.pointCapture.movedSinceTake && nowMs - f.pointCapture.restSinceMs >= kCaptureRestMs) {
        TakePoint(app, now);
    }
}

/// The points the test shows, with their labels: the boxes as the bet entry would use them in
/// the first row, and digit 0 of the second row when a row step is set.
std::vector<std::pair<window::ScreenPoint, Text>> TestPoints(window::Form1& f)
{
    std::vector<std::pair<window::ScreenPoint, Text>> out;
    for (const CapturePoint& p : CapturePoints(f)) {
        if (p.kind == CapturePoint::Kind::RowStep) {
            const auto first = ParseScreenPoint(f.Tww[0].text());
            const auto step = ToInt16(f.Texcha.text());
            if (first && step && *step != 0)
                out.push_back({{first->x, first->y + *step}, p.name});
        } else if (const auto point = ParseScreenPoint(p.box->text())) {
            out.push_back({*point, p.name});
        }
    }
    return out;
}

/// Ends the point test with the pointer back where the user had it.
void EndTest(window::App& app)
{
    window::Form1& f = app.form;
    if (f.pointCapture.testStep < 0)
        return;
    f.pointCapture.testStep = -1;
    f.Timer4.setEnabled(false);
    app.os.pointGuide.hide();
    app.os.input.moveTo(f.pointCapture.pointerBeforeTest.x, f.pointCapture.pointerBeforeTest.y);
}

void TestTick(window::App& app)
{
    window::Form1& f = app.form;
    // Automatic mode moves the pointer for its own entries: the test ends, as a capture does.
    if (f.automaticMode()) {
        EndTest(app);
        return;
    }
    // The bet entry owns the pointer while it runs; the test waits for the next tick.
    if (f.betEntryRunning)
        return;
    const auto points = TestPoints(f);
    const int step = f.pointCapture.testStep;
    if (step >= static_cast<int>(points.size())) {
        EndTest(app);
        return;
    }
    const auto& [point, name] = points[static_cast<std::size_t>(step)];
    app.os.pointGuide.showMarker(point.x, point.y, name);
    app.os.input.moveTo(point.x, point.y);
    f.cursorPos = point;
    ++f.pointCapture.testStep;
}

} // namespace

std::vector<CapturePoint> CapturePoints(window::Form1& f)
{
    using Kind = CapturePoint::Kind;
    std::vector<CapturePoint> points;
    for (int d = 0; d <= 9; ++d)
        points.push_back(
            {Kind::Box, &f.Tww[static_cast<std::size_t>(d)], Text(kRowNames[0]) + u" 数字" + FormatInt(d)});
    points.push_back({Kind::Box, &f.Tww[11], Text(kRowNames[0]) + u" 数字10"});
    points.push_back({Kind::Box, &f.Tbt, u"倍率输入框"});
    points.push_back({Kind::Box, &f.Tok, u"一键投注按钮"});
    points.push_back({Kind::Box, &f.Tww[10], u"任意空白点"});
    points.push_back({Kind::RowStep, &f.Texcha, Text(kRowNames[1]) + u" 数字0"});
    if (f.Check1.ticked()) {
        points.push_back({Kind::Box, &f.Twj, u"外接复制点"});
        points.push_back({Kind::Box, &f.Twj1, u"外接最前点"});
    }
    return points;
}

void Cmdqudian_Click(window::App& app)
{
    window::Form1& f = app.form;
    // A second click cancels, as Esc does: the one way out when another program holds Esc.
    if (f.pointCapture.step >= 0) {
        CancelPointCapture(app);
        return;
    }
    if (f.pointCapture.testStep >= 0 || f.betEntryRunning || f.automaticMode())
        return;
    f.pointCapture.oldTexts.clear();
    for (window::TextBox* box : CaptureBoxes(f))
        f.pointCapture.oldTexts.push_back(box->text());
    f.pointCapture.oldReferences = f.pageReferences;
    f.pointCapture.step = 0;
    f.pointCapture.rest = PointerNow(app);
    f.pointCapture.restSinceMs = ToEpochMs(app.os.clock.now());
    f.pointCapture.movedSinceTake = false;
    // Without F8 (another program holds it) the capture still goes by the pointer's rest.
    const platform::GrabbedKeys keys = app.os.captureKeys.grab();
    f.pointCapture.takeKeyHeld = keys.take;
    f.pointCapture.cancelKeyHeld = keys.cancel;
    ShowCaptureGuide(app);
    f.Timer4.setInterval(kCaptureTickMs);
    f.Timer4.setEnabled(true);
}

void CancelPointCapture(window::App& app)
{
    window::Form1& f = app.form;
    if (f.pointCapture.step < 0)
        return;
    const std::vector<Text> old = f.pointCapture.oldTexts;
    std::optional<pagecheck::PageReferences> oldReferences = std::move(f.pointCapture.oldReferences);
    f.pointCapture.oldReferences.reset();
    const std::vector<window::TextBox*> boxes = CaptureBoxes(f);
    EndCapture(app);
    for (std::size_t i = 0; i < boxes.size() && i < old.size(); ++i) {
        if (boxes[i]->text() != old[i])
            boxes[i]->setText(old[i]);
    }
    // The boxes stand as they did when the capture began, so the references taken at them hold
    // again; they are what the state folder's file still holds.
    f.pageReferences = std::move(oldReferences);
}

void Cmdshidian_Click(window::App& app)
{
    window::Form1& f = app.form;
    if (f.pointCapture.step >= 0 || f.pointCapture.testStep >= 0 || f.betEntryRunning || f.automaticMode())
        return;
    const window::ScreenPoint before = PointerNow(app);
    // The references first, where the screen can capture; then the map is shown.
    CalibratePageReferences(app);
    f.pointCapture.testStep = 0;
    f.pointCapture.pointerBeforeTest = before;
    f.Timer4.setInterval(kPointTestStepMs);
    f.Timer4.setEnabled(true);
    TestTick(app);
}

void EndPointWork(window::App& app)
{
    CancelPointCapture(app);
    EndTest(app);
}

void Timer4_Timer(window::App& app)
{
    if (app.form.pointCapture.step >= 0)
        CaptureTick(app);
    else if (app.form.pointCapture.testStep >= 0)
        TestTick(app);
    else
        app.form.Timer4.setEnabled(false);
}

void WirePointCapture(window::App& app)
{
    window::Form1& f = app.form;
    f.Cmdqudian.onClick = [&app] { Cmdqudian_Click(app); };
    f.Cmdshidian.onClick = [&app] { Cmdshidian_Click(app); };
    f.Timer4.onTimer = [&app] { Timer4_Timer(app); };
    // A lottery switch loads the other lottery's points into the boxes: a capture going on
    // would then put this lottery's map into them at Esc, and the test would show a map half
    // of one, half of the other. Both end first, the old texts back, before the switch loads.
    // (Wired after the draw data, whose Click this wraps.)
    // The new lottery's page references are loaded once its settings are in the boxes.
    auto switchLottery = std::move(f.Combo2.onClick);
    f.Combo2.onClick = [&app, switchLottery = std::move(switchLottery)] {
        EndPointWork(app);
        if (switchLottery)
            switchLottery();
        LoadPageReferences(app);
    };
    WirePageReferences(app);
}

} // namespace tessaly::automation
