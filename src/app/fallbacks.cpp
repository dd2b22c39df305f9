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
        std::cerr << "zephrin: this build has no input synthesis; clicks and keys are not sent\n";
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

Text NoHttp::get(const Text&)
{
    if (!warned_)
        std::cerr << "zephrin: this build has no HTTPS client; the draw service cannot be reached\n";
    warned_ = true;
    return {};
}

bool SessionKeyStore::setValue(const Text& keyPath, const Text& valueName, const Text& value)
{
    values_[{keyPath, valueName}] = value;
    return true;
}

std::optional<Text> SessionKeyStore::value(const Text& keyPath, const Text& valueName)
{
    const auto it = values_.find({keyPath, valueName});
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

Text OwnerAwareClipboard::text()
{
    const QClipboard* board = QGuiApplication::clipboard();
    if (!other_ || (board && board->ownsClipboard()))
        return own_.text();
    return other_->text();
}

} // namespace tessaly::app
