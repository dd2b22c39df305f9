#include "installer/installer.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace tessaly::installer {
namespace {

struct Started
{
    Command command;
    int timeLimitMs = kStepTimeLimitMs; // waited for, at most this long
    bool operator==(const Started&) const = default;
};
struct Slept
{
    int ms;
    bool operator==(const Slept&) const = default;
};
using Step = std::variant<Started, Slept>;

class RecordingLauncher final : public Launcher
{
public:
    bool StartAndWait(const Command& command, int timeLimitMs) override
    {
        steps.emplace_back(Started{command, timeLimitMs});
        return true;
    }
    void Sleep(int milliseconds) override { steps.emplace_back(Slept{milliseconds}); }
    std::vector<Step> steps;
};

Command Copy(std::string line, std::string folder)
{
    return Command{std::move(line), std::move(folder)};
}
Command Register(std::string line)
{
    return Command{std::move(line), {}};
}

// Each command is waited for before the fixed wait: a copy slower than 2 s once let its
// registration start on a missing file. copy /y: a second run once left cmd on "Overwrite?".
TEST(InstallComponents, CopiesAndRegistersBothFilesInOrderWaitingForEachThenTheFixedWaits)
{
    RecordingLauncher launcher;
    InstallComponents(launcher, Place{"C:\\Windows", true, "D:\\Setup"});

    const std::vector<Step> expected{
        Started{
            Copy(R"("C:\Windows\syswow64\cmd.exe" /v:off /c copy /y "richtx32.ocx" "C:\Windows\syswow64\")",
                 R"(D:\Setup)")},
        Slept{2000},
        Started{Register(R"("C:\Windows\syswow64\regsvr32.exe" /s "C:\Windows\syswow64\richtx32.ocx")")},
        Slept{300},
        Started{
            Copy(R"("C:\Windows\syswow64\cmd.exe" /v:off /c copy /y "SSubTmr6.dll" "C:\Windows\syswow64\")",
                 R"(D:\Setup)")},
        Slept{2000},
        Started{Register(R"("C:\Windows\syswow64\regsvr32.exe" /s "C:\Windows\syswow64\SSubTmr6.dll")")},
    };
    EXPECT_EQ(launcher.steps, expected); // and nothing after the last registration has ended
}

TEST(InstallComponents, Uses32BitSystemFolderWithoutWow64)
{
    RecordingLauncher launcher;
    InstallComponents(launcher, Place{"C:\\WINNT", false, "C:\\Orvane"});

    ASSERT_EQ(launcher.steps.size(), 7u);
    for (const Step& step : launcher.steps) {
        if (const auto* started = std::get_if<Started>(&step)) {
            EXPECT_NE(started->command.line.find(R"("C:\WINNT\system32\)"), std::string::npos)
                << started->command.line;
            EXPECT_EQ(started->command.line.find("syswow64"), std::string::npos) << started->command.line;
        }
    }
    EXPECT_EQ(std::get<Started>(launcher.steps[6]).command,
              Register(R"("C:\WINNT\system32\regsvr32.exe" /s "C:\WINNT\system32\SSubTmr6.dll")"));
}

TEST(SystemDir, AppendsTheFolderOf32BitProgramsWithATrailingBackslash)
{
    EXPECT_EQ(SystemDir("C:\\Windows", true), "C:\\Windows\\syswow64\\");
    EXPECT_EQ(SystemDir("C:\\Windows", false), "C:\\Windows\\system32\\");
}

TEST(FolderOf, CutsTheFileNameAndTheBackslash)
{
    EXPECT_EQ(FolderOf(R"(C:\Program Files\Tessaly\Orvane.exe)"), R"(C:\Program Files\Tessaly)");
    EXPECT_EQ(FolderOf(R"(C:\Orvane.exe)"), "C:");
    EXPECT_EQ(FolderOf("Orvane.exe"), "");
}

// A folder name is outside input to the command interpreter: it enters no text the interpreter
// reads, neither the command line nor a variable, only the copy's working directory. (Under Wine,
// the installer run for real from such folders is in tests/integration/installer.)
TEST(CopyCommand, KeepsAnyFolderNameOutOfWhatTheInterpreterReads)
{
    const std::string systemDir = "C:\\Windows\\syswow64\\";
    const std::string expectedLine =
        R"("C:\Windows\syswow64\cmd.exe" /v:off /c copy /y "richtx32.ocx" "C:\Windows\syswow64\")";
    for (const std::string& folder : std::vector<std::string>{
             R"(C:\Users\Ann Lee\Downloads\Tessaly & Co)", R"(C:\a" & del /q C:\*.* & ")",
             R"(C:\100%\%PATH%\x)", R"(C:\Hey!(1)^ | <2> ;,=)",
             "C:\\\xE5\xAE\x89\xE8\xA3\x85 \xE7\xA8\x8B\xE5\xBA\x8F", // a Chinese folder name
         }) {
        const Command command = CopyCommand(folder, "richtx32.ocx", systemDir);
        EXPECT_EQ(command.line, expectedLine) << folder;
        EXPECT_EQ(command.workingDirectory, folder);
    }
}

TEST(RegisterCommand, QuotesTheToolAndTheFile)
{
    EXPECT_EQ(RegisterCommand(R"(C:\My Windows\system32\)", "SSubTmr6.dll"),
              Register(R"("C:\My Windows\system32\regsvr32.exe" /s "C:\My Windows\system32\SSubTmr6.dll")"));
}

} // namespace
} // namespace tessaly::installer
