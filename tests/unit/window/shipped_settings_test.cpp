// The zephrin.ini files the packages ship (the Linux one installed in /etc/zephrin, the Windows
// one beside Zephrin.exe in the ZIP): as shipped they must hold exactly the compiled-in defaults,
// and the installed Linux program must find its file, and a user's own file before it.

#include "platform/sim/sim_platform.h"
#include "shipped_zephrin_ini.h"
#include "window/deployment.h"

#include <gtest/gtest.h>
#include <string_view>

namespace tessaly::window {
namespace {

// Every setting starts away from its default, so a key the file lacks or misspells, or a value
// that drifted from the compiled-in one, shows as a difference. The Windows file names no caFile
// (Zephrin for Windows refuses one): there the field must keep what it held.
void ExpectCompiledInDefaults(std::string_view shipped, bool withCaFile)
{
    Deployment d;
    for (Text* t :
         {&d.drawServiceBaseUrl, &d.defaultAccessKey, &d.platformBaseUrl, &d.platformHomeUrl, &d.infoPageUrl,
          &d.signUpUrl, &d.planSiteUrl, &d.drawServiceWebUrl, &d.caFile, &d.traceFile})
        *t = u"not the default";
    d.connectTimeoutMs = 1;
    d.requestTimeoutMs = 1;
    d.notify = false;

    ApplyDeploymentText(d, shipped);

    const Deployment defaults;
    EXPECT_TRUE(d.problems.empty()) << ToUtf8(d.problems.empty() ? Text() : d.problems.front());
    EXPECT_EQ(d.drawServiceBaseUrl, defaults.drawServiceBaseUrl);
    EXPECT_EQ(d.defaultAccessKey, defaults.defaultAccessKey);
    EXPECT_EQ(d.platformBaseUrl, defaults.platformBaseUrl);
    EXPECT_EQ(d.platformHomeUrl, defaults.platformHomeUrl);
    EXPECT_EQ(d.infoPageUrl, defaults.infoPageUrl);
    EXPECT_EQ(d.signUpUrl, defaults.signUpUrl);
    EXPECT_EQ(d.planSiteUrl, defaults.planSiteUrl);
    EXPECT_EQ(d.drawServiceWebUrl, defaults.drawServiceWebUrl);
    EXPECT_EQ(d.caFile, withCaFile ? defaults.caFile : Text(u"not the default"));
    EXPECT_EQ(d.traceFile, defaults.traceFile);
    EXPECT_EQ(d.connectTimeoutMs, defaults.connectTimeoutMs);
    EXPECT_EQ(d.requestTimeoutMs, defaults.requestTimeoutMs);
    EXPECT_EQ(d.notify, defaults.notify);
}

TEST(ShippedSettings, EveryKeyHoldsTheCompiledInDefault)
{
    {
        SCOPED_TRACE("packaging/zephrin.ini");
        ExpectCompiledInDefaults(kShippedZephrinIni, true);
    }
    {
        SCOPED_TRACE("packaging/windows/zephrin.ini");
        ExpectCompiledInDefaults(kShippedWindowsZephrinIni, false);
    }
}

TEST(ShippedSettings, InstalledProgramReadsTheUsersFileElseTheSystemOne)
{
    struct Case
    {
        const char* what;
        bool besideProgram;
        bool user;
        bool system;
        Text expected; // the file used; empty for the compiled-in defaults
    };
    const Case cases[] = {
        {"only the package's file", false, false, true, u"/sim/etc/zephrin/zephrin.ini"},
        {"the user's file replaces the package's", false, true, true,
         u"/sim/home/.config/zephrin/zephrin.ini"},
        {"a file beside the program still comes first", true, true, true, u"/sim/program/zephrin.ini"},
        {"no file at all", false, false, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::sim::MemoryFiles files;
        if (c.besideProgram)
            files.contents[u"/sim/program/zephrin.ini"] = "platformBaseUrl=http://beside\n";
        if (c.user)
            files.contents[u"/sim/home/.config/zephrin/zephrin.ini"] = "platformBaseUrl=http://user\n";
        if (c.system)
            files.contents[u"/sim/etc/zephrin/zephrin.ini"] = std::string(kShippedZephrinIni);
        const Deployment d = LoadDeployment(files);
        EXPECT_EQ(d.sourcePath, c.expected);
        EXPECT_TRUE(d.problems.empty());
    }
}

} // namespace
} // namespace tessaly::window
