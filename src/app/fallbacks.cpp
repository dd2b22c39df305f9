/*
 * Moves the pointer and reads the clipboard through Qt where the X11 services cannot. Clicks and
 * key presses share one flag, so only the first of them prints the warning; key releases stay
 * silent.
 */
#include "app/fallbacks.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <iostream>

namespace tessaly::app {

void PointerOnlyInput::moveTo(int x, int y)
{
    QCursor::setPos(x, y);
}

void PointerOnlyInput::leftClick()
{
    if (!warned_)
        std::cerr << "zephrin: without XTest on an X display, clicks and keys are not sent\n";
    warned_ = true;
}

void PointerOnlyInput::keyDown(int)
{
    leftClick();
}

void PointerOnlyInput::keyUp(int) {}

platform::PointerPosition PointerOnlyInput::pointer()
{
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

Text OwnerAwareClipboard::text()
{
    const QClipboard* board = QGuiApplication::clipboard();
    // Without an X11 reader, own_ answers whoever owns the clipboard.
    if (!other_ || (board && board->ownsClipboard()))
        return own_.text();
    return other_->text();
}

} // namespace tessaly::app
