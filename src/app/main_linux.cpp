// Zephrin for Linux: the main window on Qt with the X11, libcurl and Secret Service adapters. It
// builds the services, the window and the deployment settings, hands them to the start that both
// desktops share (program::Start), shows the window and runs the event loop. The program has no
// command line.

#include "app/backtest_opener.h"
#include "app/backtest_store.h"
#include "app/fallbacks.h"
#include "base/text.h"
#include "chrome/chrome.h"
#include "platform/curl/curl_http.h"
#include "platform/fs/disk_data_files.h"
#include "platform/fs/disk_files.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/state_store.h"
#include "platform/qt/dbus_notifier.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_view.h"
#include "platform/secret/secret_keystore.h"
#include "platform/services.h"
#include "platform/trace/file_trace.h"
#include "platform/x11/x11_capture_keys.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_safety.h"
#include "platform/x11/x11_screen_capture.h"
#include "platform/x11/xtest_input.h"
#include "program/start.h"
#include "window/app.h"
#include "window/deployment.h"
#include "window/form1.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <memory>

using namespace tessaly;

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zephrin"));
    QApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    // The menu entry's name: desktops match the window to it (and to its icon) by this id on
    // Wayland and by the window's class, "zephrin", on X11.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tessaly.Zephrin"));

    window::Form1 form;
    platform::qt::QtView view(form);

    platform::qt::QtEventLoop loop;
    platform::qt::QtClock clock;
    platform::qt::QtRandom random;
    platform::qt::QtSound sound;
    platform::qt::QtShell shell;
    platform::qt::QtDialogs dialogs(view.mainWindow(), loop);
    platform::qt::QtWindowing windowing(view);
    platform::fs::DiskFiles files(platform::qt::FromQString(QCoreApplication::applicationDirPath()));

    window::Deployment deploy = window::LoadDeployment(files);
    // The trace of the cycle's actions, only when zephrin.ini names a file. What is wrong with
    // either is told on standard error and, after the load, in the records box.
    platform::trace::RunTrace runTrace(deploy.traceFile);
    platform::Trace& trace = runTrace.trace();
    program::Desktop desktop = program::DesktopFor(deploy, runTrace.problem(), FromUtf8(TESSALY_VERSION));

    platform::curl::CurlOptions curlOptions;
    curlOptions.caFile = ToUtf8(deploy.caFile);
    curlOptions.connectTimeoutMs = deploy.connectTimeoutMs;
    curlOptions.requestTimeoutMs = deploy.requestTimeoutMs;
    platform::curl::CurlHttp http(curlOptions);

    // Without a usable X display (or without XTest) the fallbacks stand in, and the reason is told.
    auto xtest = platform::x11::XTestInput::Open();
    auto xclipboard = platform::x11::X11Clipboard::Open();
    app::PointerOnlyInput pointerOnly;
    platform::qt::QtClipboard qtClipboard;
    for (const std::string* error : {&xtest.error, &xclipboard.error}) {
        if (!error->empty())
            program::Notice(desktop, *error);
    }
    platform::Input& input = xtest.input ? static_cast<platform::Input&>(*xtest.input) : pointerOnly;
    // While Zephrin itself owns the clipboard (the user copied inside its window), the X11
    // reader could not get an answer from this very thread; the toolkit answers that one.
    app::OwnerAwareClipboard ownerAware(xclipboard.clipboard.get(), qtClipboard);
    platform::Clipboard& clipboard =
        xclipboard.clipboard ? static_cast<platform::Clipboard&>(ownerAware) : qtClipboard;
    platform::secret::SecretKeyStore keystore;
    platform::posix::PosixInstanceLock instance;

    // Operator safety: the stop hot key, the window under the bet button, the bet journal's
    // folder and the dry run's marks. Without a display the inert stand-ins of the seams remain.
    auto stopKey = platform::x11::X11StopKey::Open(ToUtf8(deploy.stopHotkey));
    if (!stopKey.error.empty()) {
        std::cerr << "zephrin: " << stopKey.error << "\n";
        desktop.stopKeyProblem = FromUtf8(stopKey.error);
    }
    auto probe = platform::x11::X11WindowProbe::Open();
    auto marker = platform::x11::X11Marker::Open();
    auto screenCapture = platform::x11::X11ScreenCapture::Open();
    if (!screenCapture.error.empty())
        std::cerr << "zephrin: " << screenCapture.error << "\n";
    platform::posix::PosixStateStore state;
    std::unique_ptr<QSocketNotifier> stopNotifier;
    if (stopKey.key) {
        // A press while no entry runs arrives as an event of the window's thread.
        stopNotifier = std::make_unique<QSocketNotifier>(stopKey.key->fd(), QSocketNotifier::Read);
        QObject::connect(stopNotifier.get(), &QSocketNotifier::activated,
                         [&stopKey] { stopKey.key->dispatch(); });
    }

    // The ledger files, the notifications, the point capture's keys and guide, the save dialog.
    platform::fs::DiskDataFiles dataFiles;
    platform::qt::DBusNotifier notifier;
    auto captureKeys = platform::x11::X11CaptureKeys::Open();
    if (!captureKeys.error.empty())
        program::Notice(desktop, captureKeys.error);
    platform::CaptureKeys& keys = captureKeys.keys ? static_cast<platform::CaptureKeys&>(*captureKeys.keys)
                                                   : platform::NoCaptureKeys::Instance();
    platform::qt::QtPointGuide pointGuide;
    platform::qt::QtFileDialog fileDialog(view.mainWindow(), loop);

    platform::StopSignal& stop =
        stopKey.key ? static_cast<platform::StopSignal&>(*stopKey.key) : platform::NoStopSignal::Instance();
    platform::WindowProbe& windowProbe =
        probe ? static_cast<platform::WindowProbe&>(*probe) : platform::NoWindowProbe::Instance();
    platform::Marker& dryRunMarker =
        marker ? static_cast<platform::Marker&>(*marker) : platform::NoMarker::Instance();
    platform::ScreenCapture& screen = screenCapture.capture
                                          ? static_cast<platform::ScreenCapture&>(*screenCapture.capture)
                                          : platform::NoScreenCapture::Instance();
    platform::Services services{clock,     loop,     http,  input,       windowing,  clipboard,
                                shell,     keystore, files, dialogs,     sound,      random,
                                instance,  trace,    stop,  windowProbe, state,      dryRunMarker,
                                dataFiles, notifier, keys,  pointGuide,  fileDialog, screen};
    window::App app{form, services, deploy};
    dialogs.setCentring(
        [&app](int width, int height) { return chrome::CentreMessageBoxProc(app, width, height); });

    // The 回测 window, on its button once the window is wired.
    std::unique_ptr<app::BacktestOpener> backtest;
    desktop.wireBacktest = [&] {
        backtest = std::make_unique<app::BacktestOpener>(app, view.mainWindow(),
                                                         app::DiskBacktestStore(app, curlOptions));
    };
    if (!program::Start(app, desktop))
        return 0; // another copy runs: this one closes at the end of its start-up
    view.flush();
    view.mainWindow()->show();
    QTimer::singleShot(0, [&] {
        const auto shownMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        std::cerr << "zephrin: window shown " << shownMs << " ms after start, " << loop.sleptMs()
                  << " ms of it in the start-up's waits\n";
    });
    return application.exec();
}
