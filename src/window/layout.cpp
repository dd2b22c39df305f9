#include "window/layout.h"

#include <array>

namespace tessaly::window {

namespace {

// The layout follows the window's design: three frames one under the other at the designed
// tops and heights (twips / 15), the history box, its button, the bet digits and the hot/cold
// line beside the third frame, and the hidden work boxes beyond the right edge of the visible
// sizes. Inside the frames the places are our own; only the frame order and the three window
// sizes carry meaning.
struct Row
{
    TextView name;
    int index;
    Parent parent;
    int x, y, width, height;
    Look look = {};
};

constexpr Parent W = Parent::Window;
constexpr Parent F1 = Parent::Frame1;
constexpr Parent F2 = Parent::Frame2;
constexpr Parent F3 = Parent::Frame3;
constexpr Parent F4 = Parent::Frame4;

// The motto is written twice in the brush face: a shadow, and the bright copy over it.
constexpr Look kMottoShadow{Face::Kai, false, false};
constexpr Look kMotto{Face::Kai, false, true};
// A kill-number slot: its digit in the middle, over its circle.
constexpr Look kSlot{Face::Window, true, true};

constexpr std::array kRows = {
    // The frames: Frame1 top 0 height 2415, Frame2 top 2520 height 1815, Frame3 top 4440
    // height 2172 (twips).
    Row{u"Frame1", -1, W, 2, 0, 634, 161},
    Row{u"Frame2", -1, W, 2, 168, 634, 121},
    Row{u"Frame3", -1, W, 2, 296, 320, 145},

    // Frame1: the draw, the log, the stake plan, the run buttons, the ledger and the panel.
    Row{u"Label2", -1, F1, 6, 15, 340, 20},
    Row{u"Label1", -1, F1, 6, 37, 200, 16},
    Row{u"Label25", -1, F1, 210, 37, 36, 16},
    Row{u"Label3", -1, F1, 6, 55, 244, 16},
    Row{u"Text2", -1, F1, 6, 73, 244, 84},
    Row{u"Check1", -1, F1, 352, 16, 96, 18},
    Row{u"Label4", -1, F1, 256, 40, 62, 16},
    Row{u"Tyczq", -1, F1, 318, 38, 26, 20},
    Row{u"Label6", -1, F1, 348, 40, 38, 16},
    Row{u"Text4", -1, F1, 386, 38, 28, 20},
    Row{u"Label11", -1, F1, 416, 40, 12, 16},
    Row{u"Text5", -1, F1, 428, 38, 28, 20},
    Row{u"Tbts", -1, F1, 256, 62, 200, 40},
    Row{u"Combo1", -1, F1, 256, 106, 96, 22},
    Row{u"Text6", -1, F1, 356, 106, 26, 22},
    Row{u"Tjiangjin", -1, F1, 386, 106, 70, 22},
    Row{u"Textshang", -1, F1, 256, 132, 40, 22},
    Row{u"Textxia", -1, F1, 300, 132, 40, 22},
    Row{u"cmdtest", -1, F1, 344, 131, 36, 24},
    Row{u"Cmdzidong", -1, F1, 382, 131, 36, 24},
    Row{u"Cmdstop", -1, F1, 420, 131, 36, 24},
    Row{u"Label32", -1, F1, 614, 20, 16, 16},
    Row{u"Label37", -1, F1, 614, 48, 14, 16},
    Row{u"Shape1", -1, F1, 464, 76, 20, 20},
    Row{u"Label29", -1, F1, 490, 78, 120, 16},
    Row{u"Label18", -1, F1, 464, 98, 120, 16},
    Row{u"Label19", -1, F1, 586, 98, 26, 16},
    Row{u"Label21", -1, F1, 614, 98, 14, 16},
    Row{u"Label20", -1, F1, 464, 114, 120, 16},
    Row{u"Label23", -1, F1, 586, 114, 42, 16},
    Row{u"Label14", -1, F1, 464, 129, 106, 31},
    Row{u"Label28", -1, F1, 570, 140, 44, 16},
    Row{u"Label16", -1, F1, 616, 142, 14, 14},

    // Frame2: the click map, the lottery, the number set, the key, the links.
    Row{u"Label7", -1, F2, 6, 18, 40, 16},
    Row{u"Label8", -1, F2, 6, 42, 40, 16},
    Row{u"Label17", -1, F2, 616, 12, 14, 14},
    // Beside the coordinate boxes: capture and test the click map, export the ledger.
    Row{u"Cmdqudian", -1, F2, 468, 14, 46, 22},
    Row{u"Cmdshidian", -1, F2, 518, 14, 46, 22},
    Row{u"Cmddaochu", -1, F2, 568, 14, 44, 22},
    // Under 导出, the backtest (回测): in the part of the window that the smaller size keeps.
    Row{u"Cmdhuice", -1, F2, 568, 38, 44, 22},
    Row{u"Label9", -1, F2, 290, 42, 44, 16},
    Row{u"Tbt", -1, F2, 334, 40, 58, 20},
    Row{u"Label10", -1, F2, 396, 42, 44, 16},
    Row{u"Tok", -1, F2, 440, 40, 58, 20},
    Row{u"Label13", -1, F2, 6, 66, 66, 16},
    Row{u"Twj", -1, F2, 72, 64, 58, 20},
    Row{u"Twj1", -1, F2, 134, 64, 58, 20},
    Row{u"Label15", -1, F2, 196, 66, 62, 16},
    Row{u"Texcha", -1, F2, 258, 64, 30, 20},
    Row{u"Txtcishu", -1, F2, 294, 64, 30, 20},
    Row{u"Label22", -1, F2, 328, 66, 56, 16},
    Row{u"Label35", 1, F2, 398, 62, 220, 28, kMottoShadow},
    Row{u"Label35", 0, F2, 396, 60, 220, 28, kMotto},
    Row{u"Combo2", -1, F2, 6, 90, 136, 22},
    Row{u"Texshu", -1, F2, 146, 90, 80, 22},
    Row{u"Cmdxiugai", -1, F2, 146, 90, 80, 22},
    Row{u"Label38", -1, F2, 230, 94, 66, 16},
    Row{u"Txtkey", -1, F2, 296, 90, 94, 22},
    Row{u"CmdSave", -1, F2, 394, 88, 64, 26},
    Row{u"Label5", -1, F2, 464, 94, 48, 16},
    Row{u"Label12", -1, F2, 514, 94, 48, 16},
    Row{u"Label24", -1, F2, 564, 94, 48, 16},
    Row{u"Label33", -1, F2, 616, 102, 14, 14},

    // Beside Frame3: the history, its depth and button, the bet digits, the hot/cold line.
    Row{u"Ttj", -1, W, 326, 300, 310, 80},
    Row{u"Tjiange", -1, W, 326, 384, 36, 22},
    Row{u"Ctj", -1, W, 366, 382, 130, 26},
    Row{u"Text1", -1, W, 500, 384, 136, 22},
    Row{u"Rlengre", -1, W, 326, 412, 310, 26},

    // Frame3: the number-choice settings, and Frame4 with the dynamic position.
    Row{u"Check2", -1, F3, 6, 16, 60, 18},
    Row{u"Check3", -1, F3, 70, 16, 90, 18},
    Row{u"Cshuahao", -1, F3, 180, 14, 110, 24},
    Row{u"Label34", -1, F3, 300, 12, 14, 14},
    Row{u"Label26", -1, F3, 6, 44, 60, 16},
    Row{u"Txuanhaojiange", -1, F3, 66, 42, 36, 20},
    Row{u"Label30", -1, F3, 110, 44, 36, 16},
    Row{u"Tbuju", -1, F3, 146, 42, 30, 20},
    Row{u"Check5", -1, F3, 230, 44, 60, 18}, // 演练, the dry run
    Row{u"Label27", -1, F3, 6, 68, 100, 16},
    Row{u"Tnew", -1, F3, 106, 66, 44, 20},
    Row{u"Label36", -1, F3, 156, 68, 60, 16},
    Row{u"txtcls", -1, F3, 216, 66, 30, 20},
    Row{u"Label39", -1, F3, 252, 68, 24, 16},
    Row{u"Frame4", -1, F3, 6, 88, 306, 52},
    Row{u"Check4", -1, F4, 6, 22, 18, 18},
    Row{u"Label31", -1, F4, 282, 24, 18, 16},

    // The hidden work boxes, at the right edge of the designed window.
    Row{u"Rdaxiao", -1, W, 660, 0, 120, 40},
    Row{u"Rshutong", -1, W, 660, 44, 120, 40},
    Row{u"Rdandu", -1, W, 660, 88, 120, 40},
    Row{u"Tgua", -1, W, 660, 132, 120, 22},
};

} // namespace

std::optional<Placement> PlacementOf(TextView name, int index)
{
    for (const Row& row : kRows) {
        if (row.name == name && row.index == index)
            return Placement{row.parent, row.x, row.y, row.width, row.height, row.look};
    }
    // The control arrays.
    if (name == u"Tww" && index >= 0 && index <= 6)
        return Placement{F2, 46 + index * 60, 16, 58, 20};
    if (name == u"Tww" && index >= 7 && index <= 10)
        return Placement{F2, 46 + (index - 7) * 60, 40, 58, 20};
    if (name == u"Tww" && index == 11)
        return Placement{W, 660, 160, 58, 20};
    if (name == u"Option1" && index >= 0 && index <= 4) // 万位 (4) on the left, 个位 (0) on the right
        return Placement{F4, 28 + (4 - index) * 50, 22, 50, 18};
    if ((name == u"Shape2" || name == u"Lb") && index >= 0 && index <= 9) {
        const int column = index % 5;
        const int row = index / 5;
        return Placement{F1, 464 + column * 29, 16 + row * 28, 24, 24, name == u"Lb" ? kSlot : Look{}};
    }
    return std::nullopt;
}

} // namespace tessaly::window
