// The views' refresh queue: one flush asked per burst of changes, each control drawn once, in
// the order of its first change, and a change made while drawing drawn at the next flush.
#include "window/controls.h"
#include "window/form1.h"
#include "window/refresh_queue.h"

#include <gtest/gtest.h>
#include <vector>

namespace tessaly::window {
namespace {

struct Drawn
{
    int asked = 0;
    bool canAsk = true;
    RefreshQueue queue{[this] {
        asked += canAsk;
        return canAsk;
    }};
    std::vector<Control*> controls;
    void flush()
    {
        queue.flush([this](Control& control) { controls.push_back(&control); });
    }
};

TEST(RefreshQueue, ABurstAsksOneFlushAndDrawsEachControlOnceInTheOrderOfItsFirstChange)
{
    Label a{u"Label1"}, b{u"Label2"}, c{u"Label3"};
    Drawn d;
    for (Control* changed : {&b, &a, &b, &c, &a})
        d.queue.controlChanged(*changed);
    EXPECT_EQ(d.asked, 1);
    d.flush();
    EXPECT_EQ(d.controls, (std::vector<Control*>{&b, &a, &c}));
    EXPECT_TRUE(d.queue.empty());
    d.flush();
    EXPECT_EQ(d.controls.size(), 3u) << "a second flush draws nothing again";
    d.queue.controlChanged(a);
    EXPECT_EQ(d.asked, 2) << "the next burst asks again";
}

TEST(RefreshQueue, AChangeWhileDrawingIsDrawnAtTheNextFlushWhichItAsksFor)
{
    Label a{u"Label1"}, b{u"Label2"};
    Drawn d;
    d.queue.controlChanged(a);
    d.queue.flush([&](Control& control) {
        d.controls.push_back(&control);
        d.queue.controlChanged(b); // drawing one control changes another
        d.queue.controlChanged(a); // and itself
    });
    EXPECT_EQ(d.controls, (std::vector<Control*>{&a}));
    EXPECT_EQ(d.asked, 2);
    d.flush();
    EXPECT_EQ(d.controls, (std::vector<Control*>{&a, &b, &a}));
}

TEST(RefreshQueue, AViewWithoutAWindowYetAsksAgainAtTheNextChange)
{
    Label a{u"Label1"}, b{u"Label2"};
    Drawn d;
    d.canAsk = false;
    d.queue.controlChanged(a);
    d.canAsk = true;
    d.queue.controlChanged(b);
    EXPECT_EQ(d.asked, 1);
    d.flush();
    EXPECT_EQ(d.controls, (std::vector<Control*>{&a, &b}));
}

TEST(RefreshQueue, HearsTheFormsControlsUntilItForgetsThem)
{
    Form1 form;
    Drawn d;
    d.queue.observe(form);
    form.Text2.setText(u"x");
    form.Label2.setCaption(u"y");
    d.flush();
    EXPECT_NE(std::find(d.controls.begin(), d.controls.end(), &form.Text2), d.controls.end());
    EXPECT_NE(std::find(d.controls.begin(), d.controls.end(), &form.Label2), d.controls.end());
    d.queue.forget(form);
    d.controls.clear();
    form.Text2.setText(u"z");
    d.flush();
    EXPECT_TRUE(d.controls.empty());
}

} // namespace
} // namespace tessaly::window
