// Zephrin for Windows: the main window on Win32 controls with the Windows services. It builds the
// services, the window and the deployment settings (zephrin.ini beside the program first), hands
// them to the start that both desktops share (program::Start), shows the window and runs the
// message loop. The program has no command line. The 回测 window is Linux's alone (a Qt window
// over the draw store): here its button is hidden.
//
// Operator safety as on Linux: the stop hot key (zephrin.ini: stopHotkey), the window under the
// bet button, the bet journal in %LOCALAPPDATA%\Zephrin and the dry run's marks; the ledger's
// files in %APPDATA%\Zephrin, tray notifications, the point capture's F8 and Esc and the save
// dialog. The point capture's guide is not there yet (its inert stand-in remains). The trace file
// (zephrin.ini: traceFile) is the same as on Linux.

#include "base/text.h"
#include "chrome/chrome.h"
#include "platform/services.h"
#include "platform/trace/file_trace.h"
#include "platform/win32/view/win32_view.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_data_files.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_http.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_instance.h"
#include "platform/win32/win32_keystore.h"
#include "platform/win32/win32_safety.h"
#include "platform/win32/win32_screen_capture.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_state_store.h"
#include "platform/win32/win32_windowing.h"
#include "program/start.h"
#include "window/app.h"
#include "window/deployment.h"
#include "window/form1.h"

#include <chrono>
#include <iostream>
#include <memory>

namespace {

using namespace tessaly;
namespace win32 = platform::win32;

int RunZephrin()
{
    const auto started = std::chrono::steady_clock::now();
    // Calibrated points, the pointer and the window's places are physical pixels on any scaling.
    win32::DeclarePerMonitorDpiAwareness();

    window::Form1 form;
    win32::Win32View view(form);

    win32::Win32EventLoop loop;
    win32::Win32Clock clock;
    win32::Win32Random random;
    win32::Win32Sound sound;
    win32::Win32Shell shell;
    win32::Win32Dialogs dialogs(view.mainWindow(), &loop);
    win32::Win32Windowing windowing(view.mainWindow());
    windowing.setBackdrop([&view] { return view.attachStakeBoxBackdrop(); });
    win32::Win32Files files;

    window::Deployment deploy = window::LoadDeployment(files);
    // The trace of the cycle's actions, only when zephrin.ini names a file. What is wrong with
    // either is told on standard error and, after the load, in the records box.
    platform::trace::RunTrace runTrace(deploy.traceFile);
    platform::Trace& trace = runTrace.trace();
    program::Desktop desktop = program::DesktopFor(deploy, runTrace.problem(), FromUtf8(TESSALY_VERSION));

    win32::HttpOptions httpOptions;
    httpOptions.caFile = deploy.caFile;
    httpOptions.connectTimeoutMs = deploy.connectTimeoutMs;
    httpOptions.requestTimeoutMs = deploy.requestTimeoutMs;
    win32::Win32Http http(httpOptions);
    if (http.caRefused())
        program::Notice(desktop, u"zephrin.ini: " + FromUtf8(win32::Win32Http::kCaFileRefused));

    win32::Win32Input input;
    win32::Win32Clipboard clipboard;
    win32::Win32KeyStore keystore;
    win32::Win32InstanceLock instance;

    // Operator safety: the stop hot key (its presses come through this thread's message loop),
    // the window under the bet button and the bet journal's folder.
    auto stopKey = win32::Win32StopKey::Open(ToUtf8(deploy.stopHotkey));
    if (!stopKey.error.empty()) {
        std::cerr << "zephrin: " << stopKey.error << "\n";
        desktop.stopKeyProblem = FromUtf8(stopKey.error);
    }
    win32::Win32WindowProbe probe;
    win32::Win32StateStore state;
    win32::Win32Marker marker;
    win32::Win32ScreenCapture screen;
    // The ledger's files, the notifications, the point capture's keys, the save dialog.
    win32::Win32DataFiles dataFiles;
    win32::Win32Notifier notifier;
    auto captureKeys = win32::Win32CaptureKeys::Open();
    platform::CaptureKeys& keys =
        captureKeys ? static_cast<platform::CaptureKeys&>(*captureKeys) : platform::NoCaptureKeys::Instance();
    win32::Win32FileDialog fileDialog(view.mainWindow(), loop);

    platform::StopSignal& stop =
        stopKey.key ? static_cast<platform::StopSignal&>(*stopKey.key) : platform::NoStopSignal::Instance();
    platform::Services services{clock,      loop,
                                http,       input,
                                windowing,  clipboard,
                                shell,      keystore,
                                files,      dialogs,
                                sound,      random,
                                instance,   trace,
                                stop,       probe,
                                state,      marker,
                                dataFiles,  notifier,
                                keys,       platform::NoPointGuide::Instance(),
                                fileDialog, screen};
    window::App app{form, services, deploy};
    dialogs.setCentring(
        [&app](int width, int height) { return chrome::CentreMessageBoxProc(app, width, height); });

    if (!program::Start(app, desktop))
        return 0; // another copy runs: this one closes at the end of its start-up
    view.show();
    const auto shownMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    std::cerr << "zephrin: window shown " << shownMs << " ms after start\n";
    return loop.run();
}

} // namespace

int main()
{
    return RunZephrin();
}
