// Zephrin for Windows: the main window on Win32 controls with the Windows services. The same
// start-up as on the other desktops: it builds the services, the window and the deployment
// settings (zephrin.ini beside the program first), wires the events, runs the window's load,
// shows the window and hands over to the message loop. The program has no command line.
//
// Windows has no stop hot key, window probe, marker, ledger files, notifications,
// point capture keys or save dialog of ours yet: their inert stand-ins of the seams remain. The
// trace file (zephrin.ini: traceFile) is the same as on Linux.

#include "base/text.h"
#include "chrome/chrome.h"
#include "platform/services.h"
#include "platform/trace/file_trace.h"
#include "platform/win32/view/win32_view.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_http.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_instance.h"
#include "platform/win32/win32_keystore.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_state_store.h"
#include "platform/win32/win32_windowing.h"
#include "program/startup.h"
#include "window/app.h"
#include "window/deployment.h"
#include "window/form1.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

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
    // What the start-up finds wrong goes to the records box too: started from Explorer, the
    // program has no console for standard error.
    std::vector<Text> notices = deploy.problems;
    for (const Text& problem : deploy.problems)
        std::cerr << "zephrin: " << ToUtf8(problem) << "\n";
    // The trace of the cycle's actions, only when zephrin.ini names a file.
    std::unique_ptr<platform::trace::FileTrace> fileTrace;
    if (!deploy.traceFile.empty()) {
        fileTrace = std::make_unique<platform::trace::FileTrace>(ToUtf8(deploy.traceFile));
        if (!fileTrace->ok()) {
            std::cerr << "zephrin: the trace file cannot be written: " << ToUtf8(deploy.traceFile) << "\n";
            notices.push_back(u"zephrin.ini: the trace file cannot be written: " + deploy.traceFile);
            fileTrace.reset();
        }
    }
    platform::Trace& trace =
        fileTrace ? static_cast<platform::Trace&>(*fileTrace) : platform::NoTrace::Instance();

    win32::HttpOptions httpOptions;
    httpOptions.caFile = deploy.caFile;
    httpOptions.connectTimeoutMs = deploy.connectTimeoutMs;
    httpOptions.requestTimeoutMs = deploy.requestTimeoutMs;
    win32::Win32Http http(httpOptions);
    if (http.caRefused()) {
        std::cerr << "zephrin: " << win32::Win32Http::kCaFileRefused << "\n";
        notices.push_back(u"zephrin.ini: " + FromUtf8(win32::Win32Http::kCaFileRefused));
    }

    win32::Win32Input input;
    win32::Win32Clipboard clipboard;
    win32::Win32KeyStore keystore;
    win32::Win32InstanceLock instance;

    // The bet journal's folder: automatic betting enters no bet it could not write down first.
    win32::Win32StateStore state;

    platform::Services services{clock,
                                loop,
                                http,
                                input,
                                windowing,
                                clipboard,
                                shell,
                                keystore,
                                files,
                                dialogs,
                                sound,
                                random,
                                instance,
                                trace,
                                platform::NoStopSignal::Instance(),
                                platform::NoWindowProbe::Instance(),
                                state};
    window::App app{form, services, deploy};
    dialogs.setCentring(
        [&app](int width, int height) { return chrome::CentreMessageBoxProc(app, width, height); });

    program::WireForm(app);
    if (!program::Form_Load(app))
        return 0; // another copy runs: this one closes at the end of its start-up
    program::ShowStartupNotices(app, notices);
    program::StartTimers(app);

    // The version, from the build, shows where the program names itself.
    form.Label28.setToolTip(u"Zephrin " + FromUtf8(TESSALY_VERSION));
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
