#include "window/refresh_queue.h"

namespace tessaly::window {

void RefreshQueue::add(Control& control)
{
    if (queuedSet_.insert(&control).second)
        queued_.push_back(&control);
}

bool RefreshQueue::takeFlushRequest()
{
    if (requested_ || queued_.empty())
        return false;
    requested_ = true;
    return true;
}

void RefreshQueue::flush(const std::function<void(Control&)>& draw)
{
    requested_ = false;
    std::vector<Control*> work;
    work.swap(queued_);
    queuedSet_.clear();
    for (Control* control : work)
        draw(*control);
}

} // namespace tessaly::window
