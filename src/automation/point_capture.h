#pragma once
// Calibration by pointing. 取点 walks through the points of the click map one by one: a small
// topmost guide names the point wanted, the user rests the pointer on it and presses F8 (taken
// from the whole desktop while the capture runs), or keeps the pointer still for three seconds
// after moving it there. Each point goes into its box through the model, so the box's Change
// runs as if typed. Esc puts every box back as it was. Nothing is saved: 保存设置 does that.
// 试点 then shows the map: the pointer visits each point in turn, with a marker, and clicks
// nowhere. Where the screen can capture, a capture that took its last point and 试点 first take
// the page's references (see page_references.h), which click the digit buttons twice each.

#include "base/text.h"

#include <vector>

namespace tessaly::window {
struct App;
class Form1;
class TextBox;
} // namespace tessaly::window

namespace tessaly::automation {

/// A point the capture asks for, in order.
struct CapturePoint
{
    enum class Kind
    {
        Box,    // the pointer's x,y into the box
        RowStep // the pointer's height below Tww(0) into Texcha (a digit 0 of the second row)
    };
    Kind kind = Kind::Box;
    window::TextBox* box = nullptr;
    Text name; // for the guide: "万位 数字 3", "倍率输入框"
};

/// The points of the capture for the window as it stands: digits 0 .. 9 of the first row,
/// digit 10, the multiplier field, the bet button, the free point, digit 0 of the second row
/// (for Texcha), then the two plan-tool points when Check1 is ticked.
std::vector<CapturePoint> CapturePoints(window::Form1& form);

/// The pointer must rest this long (after it moved) for a point to be taken without F8.
inline constexpr int kCaptureRestMs = 3000;
/// The pace of the point test: one point per this many milliseconds.
inline constexpr int kPointTestStepMs = 800;

/// The Click of Cmdqudian: starts the capture (nothing while a test or a bet entry runs); a
/// click while a capture runs cancels it.
void Cmdqudian_Click(window::App& app);
/// The Click of Cmdshidian: starts the point test (not in automatic mode, nor during an entry).
void Cmdshidian_Click(window::App& app);
/// The Timer event of Timer4: one step of whichever runs.
void Timer4_Timer(window::App& app);
/// Ends a capture and puts the old texts back (Esc does this, and a second click on 取点).
void CancelPointCapture(window::App& app);
/// Ends whichever of the capture (its old texts back) and the point test runs: automatic mode
/// and a lottery switch cannot go on beside them.
void EndPointWork(window::App& app);

void WirePointCapture(window::App& app);

} // namespace tessaly::automation
