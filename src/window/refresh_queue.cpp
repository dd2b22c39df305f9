#include "window/refresh_queue.h"

#include "window/form1.h"

namespace tessaly::window {

void RefreshQueue::observe(Form1& form)
{
    form.forEachControl([this](Control& c) { c.setObserver(this); });
}

void RefreshQueue::forget(Form1& form)
{
    form.forEachControl([](Control& c) { c.setObserver(nullptr); });
}

void RefreshQueue::controlChanged(Control& control)
{
    if (queuedSet_.insert(&control).second)
        queued_.push_back(&control);
    if (!asked_)
        asked_ = askFlush_();
}

void RefreshQueue::flush(const std::function<void(Control&)>& draw)
{
    asked_ = false;
    std::vector<Control*> work;
    work.swap(queued_);
    queuedSet_.clear();
    for (Control* control : work)
        draw(*control);
}

} // namespace tessaly::window
