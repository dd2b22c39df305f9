#pragma once
// Nothing of ours between the bet entry and the page: before an entry and before each of its
// clicks and keys, the program's own open menus, drop-down lists and tooltips are closed, and a
// grab of the pointer or the keyboard by any client stops the entry. While a popup is open the
// toolkit holds the pointer and the keyboard, so every click and key of the entry would go into
// it, and the page would get nothing of the bet the ledger books.

#include "base/text.h"

namespace tessaly::window {
struct App;
}

namespace tessaly::safety {

inline constexpr TextView kOwnPopupOpenReason =
    u" 本程序的菜单或下拉列表未能关闭(点击会落在其中),已停止自动投注 ";
inline constexpr TextView kPointerGrabbedReason =
    u" 鼠标被某个程序占用(如打开的菜单),点击到不了投注页面,已停止自动投注 ";
inline constexpr TextView kKeyboardGrabbedReason =
    u" 键盘被某个程序占用(如打开的菜单或密码框),按键到不了投注页面,已停止自动投注 ";

/// Closes the program's own popups, then asks whether a grab is held. Empty when the next click
/// or key may go ahead; else the reason to stop before it: a popup of ours that stayed open, or
/// the grab of the pointer or the keyboard that some client (this program included) holds.
Text PopupOrGrabBeforeStep(window::App& app);

} // namespace tessaly::safety
