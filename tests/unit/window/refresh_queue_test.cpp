// The views' refresh queue: one flush asked per burst of changes, each control drawn once, in
// the order of its first change, and a change made while drawing drawn at the next flush.
#include "window/controls.h"
#include "window/refresh_queue.h"

#include <gtest/gtest.h>
#include <vector>

namespace tessaly::window {
namespace {

TEST(RefreshQueue, ABurstAsksOneFlushAndDrawsEachControlOnceInTheOrderOfItsFirstChange)
{
    Label a{u"Label1"}, b{u"Label2"}, c{u"Label3"};
    RefreshQueue queue;
    EXPECT_FALSE(queue.takeFlushRequest()) << "nothing changed";
    int asked = 0;
    for (Control* changed : {&b, &a, &b, &c, &a}) {
        queue.add(*changed);
        asked += queue.takeFlushRequest();
    }
    EXPECT_EQ(asked, 1);
    std::vector<Control*> drawn;
    queue.flush([&](Control& control) { drawn.push_back(&control); });
    EXPECT_EQ(drawn, (std::vector<Control*>{&b, &a, &c}));
    EXPECT_TRUE(queue.empty());
    queue.flush([&](Control& control) { drawn.push_back(&control); });
    EXPECT_EQ(drawn.size(), 3u) << "a second flush draws nothing again";
}

TEST(RefreshQueue, AChangeWhileDrawingIsDrawnAtTheNextFlushWhichItAsksFor)
{
    Label a{u"Label1"}, b{u"Label2"};
    RefreshQueue queue;
    queue.add(a);
    ASSERT_TRUE(queue.takeFlushRequest());
    std::vector<Control*> drawn;
    queue.flush([&](Control& control) {
        drawn.push_back(&control);
        if (&control == &a) {
            queue.add(b); // drawing one control changes another
            queue.add(a); // and itself
        }
    });
    EXPECT_EQ(drawn, (std::vector<Control*>{&a}));
    EXPECT_TRUE(queue.takeFlushRequest());
    queue.flush([&](Control& control) { drawn.push_back(&control); });
    EXPECT_EQ(drawn, (std::vector<Control*>{&a, &b, &a}));
}

TEST(RefreshQueue, AViewWithoutAWindowYetAsksAtTheNextChange)
{
    Label a{u"Label1"}, b{u"Label2"};
    RefreshQueue queue;
    queue.add(a); // no window to post a flush to: the request is not taken
    queue.add(b);
    EXPECT_TRUE(queue.takeFlushRequest());
}

} // namespace
} // namespace tessaly::window
