// The stored access key in a real keyring: the private D-Bus session with an unlocked
// gnome-keyring that scripts/with-services.sh starts.
#include "platform/secret/secret_keystore.h"
#include "settings/settings_file.h"
#include "support/sim_app.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tessaly::settings {
namespace {

namespace stdfs = std::filesystem;

bool HaveSessionBus()
{
    return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), p))
            out += buffer.data();
        ::pclose(p);
    }
    return out;
}

// Every file under `root` that holds `needle` in clear.
std::vector<std::string> FilesHolding(const stdfs::path& root, const std::string& needle)
{
    std::vector<std::string> found;
    std::error_code ec;
    if (!stdfs::exists(root, ec))
        return found;
    for (auto it =
             stdfs::recursive_directory_iterator(root, stdfs::directory_options::skip_permission_denied, ec);
         it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec || !it->is_regular_file(ec))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

struct KeyringApp
{
    platform::secret::SecretKeyStore keystore;
    testing::SimApp t;
    platform::Services services{t.sim.clock,     t.sim.loop,   t.sim.http,    t.sim.input, t.sim.windowing,
                                t.sim.clipboard, t.sim.shell,  keystore,      t.sim.files, t.sim.dialogs,
                                t.sim.sound,     t.sim.random, t.sim.instance};
    window::App app{t.form, services, t.deploy};
};

TEST(Keyring, StoresTheTrimmedKeyAndAnotherProgramReadsItBack)
{
    if (!HaveSessionBus())
        GTEST_SKIP() << "no session bus: run under scripts/with-services.sh";
    const std::string key = "K" + std::to_string(::getpid()) + "a5b9f0";
    // The item goes again at the end: the programs that later run in the same session (the
    // real Zephrin of the end-to-end tests) would otherwise start with this key, which no
    // draw service knows.
    struct ClearAtEnd
    {
        ~ClearAtEnd() { RunCommand("secret-tool clear path 'Software\\Velkor\\zhuce' name key"); }
    } clearAtEnd;
    {
        KeyringApp z;
        z.t.selectLottery(0);
        Text typed = u" ";
        typed += FromUtf8(key);
        typed += u' ';
        z.t.form.Txtkey.setText(typed);
        CmdSave_Click(z.app);
        EXPECT_TRUE(z.t.sim.dialogs.messages.empty());
    }
    {
        KeyringApp restarted; // a new program start reads what the last one stored
        EXPECT_EQ(GetStoredAccessKey(restarted.app), FromUtf8(key));
    }
    // Another process, through the Secret Service itself.
    EXPECT_EQ(RunCommand("secret-tool lookup path 'Software\\Velkor\\zhuce' name key"), key);
    // The key is in no file in clear: not the settings, not the keyring's own storage.
    if (const char* home = std::getenv("TESSALY_TEST_HOME")) {
        EXPECT_TRUE(FilesHolding(home, key).empty());
    }
}

TEST(Keyring, WithoutASecretServiceTheUserIsToldAndNoFileHoldsTheKey)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessaly-no-bus", 1);
    ::unsetenv("DISPLAY"); // no bus may be launched on a display either
    KeyringApp z;
    z.t.selectLottery(0);
    z.t.form.Txtkey.setText(u"Knosvc000000000");
    CmdSave_Click(z.app);
    ASSERT_EQ(z.t.sim.dialogs.messages.size(), 1u);
    EXPECT_TRUE(Contains(z.t.sim.dialogs.messages[0].prompt, u"密钥环"));
    EXPECT_EQ(z.t.form.Txtkey.text(), u"Knosvc000000000"); // kept for this run
    for (const auto& [path, bytes] : z.t.sim.files.contents)
        EXPECT_EQ(bytes.find("Knosvc000000000"), std::string::npos) << ToUtf8(path);
    EXPECT_EQ(GetStoredAccessKey(z.app), u"");
}

TEST(Keyring, TellsNoKeyApartFromAKey)
{
    if (!HaveSessionBus())
        GTEST_SKIP() << "no session bus: run under scripts/with-services.sh";
    platform::secret::SecretKeyStore store;
    const Text name = u"never-stored-" + FromUtf8(std::to_string(::getpid()));
    EXPECT_EQ(store.lookup(u"Software\\Velkor\\zhuce", name).answer, platform::KeyAnswer::Missing);
    ASSERT_EQ(store.setValue(u"Software\\Velkor\\zhuce", name, u"Kx"), platform::KeyWrite::Stored);
    const platform::KeyLookup found = store.lookup(u"Software\\Velkor\\zhuce", name);
    EXPECT_EQ(found.answer, platform::KeyAnswer::Found);
    EXPECT_EQ(found.text, u"Kx");
}

// A locked login keyring whose unlock prompt is dismissed or cannot be shown (no display):
// libsecret's lookup then gives NULL without an error, as for no item. It once read as "no
// key", and the next save stored "" over the user's key.
TEST(Keyring, ALockedKeyringIsNoAnswerNotNoKey)
{
    if (!HaveSessionBus())
        GTEST_SKIP() << "no session bus: run under scripts/with-services.sh";
    if (!std::getenv("TESSALY_PRIVATE_KEYRING")) {
        // The lock cannot be undone without a prompt, so the test runs again in a session and
        // keyring of its own, which end with it; the shared keyring stays unlocked.
        const std::string self = stdfs::read_symlink("/proc/self/exe").string();
        const stdfs::path home =
            stdfs::temp_directory_path() / ("tessaly-locked-" + std::to_string(::getpid()));
        stdfs::create_directories(home);
        const std::string command =
            "env -u DISPLAY HOME='" + home.string() +
            "' TESSALY_PRIVATE_KEYRING=1 dbus-run-session -- sh -c '"
            "eval \"$(printf tessaly-test | gnome-keyring-daemon --unlock --components=secrets)\"; export "
            "GNOME_KEYRING_CONTROL; \"$0\" --gtest_filter=Keyring.ALockedKeyringIsNoAnswerNotNoKey' '" +
            self + "' >/dev/null 2>&1";
        const int rc = std::system(command.c_str());
        std::error_code ec;
        stdfs::remove_all(home, ec);
        EXPECT_EQ(rc, 0) << "the locked-keyring run failed; run it alone to see why";
        return;
    }
    platform::secret::SecretKeyStore store;
    const Text name = u"locked-" + FromUtf8(std::to_string(::getpid()));
    ASSERT_EQ(store.setValue(u"Software\\Velkor\\zhuce", name, u"Kuser123"), platform::KeyWrite::Stored);
    ASSERT_EQ(store.lookup(u"Software\\Velkor\\zhuce", name).answer, platform::KeyAnswer::Found);
    // Lock the login collection, as a screen lock or a fresh session does.
    ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets --object-path "
                          "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
                          "\"[objectpath '/org/freedesktop/secrets/collection/login']\" >/dev/null"),
              0);
    EXPECT_EQ(store.lookup(u"Software\\Velkor\\zhuce", name).answer, platform::KeyAnswer::NoAnswer);
    // An item never stored is unknown too while the collection is locked.
    EXPECT_EQ(store.lookup(u"Software\\Velkor\\zhuce", name + u"-none").answer,
              platform::KeyAnswer::NoAnswer);
}

// A keyring that answers after the deadline: a locked one whose unlock prompt waits for the
// user. Its calls take `delay`; the store's deadline is much shorter.
struct SlowKeyring : std::enable_shared_from_this<SlowKeyring>
{
    std::mutex lock;
    std::map<std::string, std::string> items;
    std::vector<std::string> written; // in the order the keyring received them
    std::atomic<int> delayMs{400};

    platform::secret::KeyringCalls calls()
    {
        platform::secret::KeyringCalls c;
        c.store = [self = shared_from_this()](const std::string& path, const std::string& name,
                                              const std::string& secret) {
            std::this_thread::sleep_for(std::chrono::milliseconds(self->delayMs.load()));
            std::lock_guard g(self->lock);
            self->items[path + "|" + name] = secret;
            self->written.push_back(secret);
            return true;
        };
        c.lookup = [self = shared_from_this()](const std::string& path, const std::string& name,
                                               bool&) -> std::optional<std::string> {
            std::this_thread::sleep_for(std::chrono::milliseconds(self->delayMs.load()));
            std::lock_guard g(self->lock);
            const auto it = self->items.find(path + "|" + name);
            return it == self->items.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        return c;
    }
    std::optional<std::string> item()
    {
        std::lock_guard g(lock);
        const auto it = items.find("Software\\Velkor\\zhuce|key");
        return it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

TEST(SlowKeyring, ALateAnswerIsNoAnswerAndALateStoreCompletesInOrder)
{
    auto keyring = std::make_shared<SlowKeyring>();
    keyring->items["Software\\Velkor\\zhuce|key"] = "Kold";
    platform::secret::SecretKeyStore store(std::chrono::milliseconds(50), keyring->calls());
    EXPECT_EQ(store.lookup(u"Software\\Velkor\\zhuce", u"key").answer, platform::KeyAnswer::NoAnswer);

    EXPECT_EQ(store.setValue(u"Software\\Velkor\\zhuce", u"key", u"Kfirst"),
              platform::KeyWrite::NotConfirmed);
    EXPECT_EQ(store.setValue(u"Software\\Velkor\\zhuce", u"key", u"Ksecond"),
              platform::KeyWrite::NotConfirmed);
    // The writes complete after the deadline; the newer one is what stays.
    for (int i = 0; i < 40 && keyring->item() != "Ksecond"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // a late older write would land now
    EXPECT_EQ(keyring->item(), "Ksecond");
    keyring->delayMs = 0;
    const platform::KeyLookup now = store.lookup(u"Software\\Velkor\\zhuce", u"key");
    EXPECT_EQ(now.answer, platform::KeyAnswer::Found);
    EXPECT_EQ(now.text, u"Ksecond");
}

// The start-up against that keyring: the user is told once, Txtkey stays empty, and a save
// without a typed key leaves the stored key alone.
TEST(SlowKeyring, StartUpAndSaveDoNotEraseTheStoredKey)
{
    auto keyring = std::make_shared<SlowKeyring>();
    keyring->items["Software\\Velkor\\zhuce|key"] = "Kuser";
    platform::secret::SecretKeyStore store(std::chrono::milliseconds(50), keyring->calls());
    testing::SimApp t;
    platform::Services services{t.sim.clock,     t.sim.loop,   t.sim.http,    t.sim.input, t.sim.windowing,
                                t.sim.clipboard, t.sim.shell,  store,         t.sim.files, t.sim.dialogs,
                                t.sim.sound,     t.sim.random, t.sim.instance};
    window::App app{t.form, services, t.deploy};
    t.selectLottery(0);
    RestoreAccessKey(app);
    EXPECT_EQ(t.form.Txtkey.text(), u"");
    ASSERT_EQ(t.sim.dialogs.messages.size(), 1u);
    CmdSave_Click(app);
    CmdSave_Click(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(keyring->item(), "Kuser");
    std::lock_guard g(keyring->lock);
    EXPECT_TRUE(keyring->written.empty()) << "a save wrote over the key it could not read";
}

} // namespace
} // namespace tessaly::settings
