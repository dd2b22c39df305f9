// A message box on the real toolkit loop: its own loop runs the window's timers, and the bet
// trigger, ticking behind it, enters nothing.
#include "cycle/cycle_loop.h"
#include "gui_support.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_services.h"
#include "platform/sim/sim_platform.h"
#include "window/app.h"
#include "window/catalogue.h"

#include <QDateTime>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace tessaly::platform::qt {
namespace {

TEST(QtModalHold, ABoxHeldOpenThreeSecondsFromTheCycleSeesNoBetEntered)
{
    TESSALY_REQUIRE_DISPLAY();
    // The program's state on the sim services, but the toolkit's loop and boxes. The sim clock
    // stands still at the bet mark 0:35, so every tick of the trigger is at its mark.
    sim::SimPlatform sim(LocalDateTime{Date{2024, 3, 15}, 12, 35, 35, 0});
    // The timers outlive the loop that drives them, as the window's do in the program.
    window::Form1 form;
    window::Deployment deploy;
    QtEventLoop loop;
    QWidget main;
    QtDialogs dialogs(&main, loop);
    Services services{sim.clock,    loop,      sim.http, sim.input, sim.windowing, sim.clipboard, sim.shell,
                      sim.keystore, sim.files, dialogs,  sim.sound, sim.random,    sim.instance,  sim.trace};
    window::App app{form, services, deploy};
    window::SelectLottery(form, deploy.platformBaseUrl, 0); // a one-minute lottery: the bet at 0:35
    ASSERT_EQ(form.betMark, u"0:35");
    for (TextView row : {u"万位定胆", u"千位定胆"})
        form.Combo1.addItem(row);
    form.Combo1.setListIndex(0);
    form.Text1.setText(u"1 2 3 ");
    form.Tbt.setText(u"700,500");
    form.Tok.setText(u"800,600");
    cycle::WireCycle(app);

    // The box opens from the cycle's tick and stays open 3 s; the trigger ticks every 500 ms.
    std::int64_t openedAt = 0, closedAt = 0;
    dialogs.onShown = [&](QWidget& box) {
        openedAt = QDateTime::currentMSecsSinceEpoch();
        QTimer::singleShot(3000, Qt::PreciseTimer, &box,
                           [&box] { box.close(); }); // a coarse timer may fire 5 % early
    };
    int cycleTicks = 0;
    form.Timer1.onTimer = [&] {
        if (++cycleTicks == 1) {
            dialogs.messageBox(Text(cycle::kSettlementFailureText), u"提示", MessageIcon::Information);
            closedAt = QDateTime::currentMSecsSinceEpoch();
        }
    };
    int triggerTicksWhileOpen = 0;
    // The trigger's ticks before the box is up would enter the bet legitimately (the clock
    // stands at the bet mark): only the ticks while it is open are the question here.
    form.Timer3.onTimer = [&] {
        if (openedAt == 0 || closedAt != 0)
            return;
        ++triggerTicksWhileOpen;
        cycle::Timer3_Timer(app);
    };
    form.Timer1.setInterval(1000);
    form.Timer1.setEnabled(true);
    form.Timer3.setInterval(500);
    form.Timer3.setEnabled(true);
    form.Cmdzidong.setEnabled(false); // automatic mode
    loop.addTimer(form.Timer1);
    loop.addTimer(form.Timer3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedAt != 0; }, 10000));
    form.Timer1.setEnabled(false);
    form.Timer3.setEnabled(false);

    EXPECT_GE(closedAt - openedAt, 2900);
    EXPECT_GE(triggerTicksWhileOpen, 4) << "the box's own loop ran the trigger";
    EXPECT_TRUE(sim.input.events().empty()) << "no digit, key or bet button behind the box";
    EXPECT_FALSE(form.betPlaced);
    EXPECT_FALSE(loop.modalOpen());
}

} // namespace
} // namespace tessaly::platform::qt
