#include "platform/secret/secret_keystore.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <libsecret/secret.h>
#include <mutex>
#include <thread>

namespace tessaly::platform::secret {

namespace {

const SecretSchema* Schema()
{
    static const SecretSchema schema = {"org.tessaly.Zephrin.Registry",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"path", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Runs `work` on a helper thread and waits at most `timeout` for its answer; nullopt when
// none came. A call that never returns keeps its thread, but not the window; a late one
// still runs to its end.
template <typename T, typename Work>
std::optional<T> WithDeadline(std::chrono::milliseconds timeout, Work work)
{
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    std::future<T> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (answer.wait_for(timeout) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

// Whether the item, or the collection it would be stored in, is locked. The lookup never
// unlocks: when the unlock prompt is dismissed or cannot be shown, it gives NULL without an
// error, as it does for no item at all. A question the service does not answer counts as
// locked: the key is then unknown, not missing.
bool LockedOrUnknown(const std::string& path, const std::string& name)
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        if (error)
            g_error_free(error);
        return true;
    }
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("path"), const_cast<char*>(path.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("name"), const_cast<char*>(name.c_str()));
    GList* items =
        secret_service_search_sync(service, Schema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    bool locked = false;
    if (error) {
        locked = true;
        g_clear_error(&error);
    }
    for (GList* l = items; l; l = l->next)
        locked = locked || secret_item_get_locked(SECRET_ITEM(l->data)) != FALSE;
    g_list_free_full(items, g_object_unref);
    if (!locked) {
        SecretCollection* collection = secret_collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        if (error) {
            locked = true;
            g_clear_error(&error);
        }
        if (collection) {
            locked = secret_collection_get_locked(collection) != FALSE;
            g_object_unref(collection);
        }
    }
    g_object_unref(service);
    return locked;
}

} // namespace

// What the helper threads share with the store, kept alive by them after the store is gone.
struct SecretKeyStore::Shared
{
    KeyringCalls calls;
    std::mutex writing;                      // one write at a time
    std::atomic<std::uint64_t> lastWrite{0}; // the newest write asked for
};

KeyringCalls LibsecretCalls()
{
    KeyringCalls calls;
    calls.store = [](const std::string& path, const std::string& name, const std::string& secret) {
        GError* error = nullptr;
        const std::string label = "Zephrin " + path + " " + name;
        const gboolean ok =
            secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                       nullptr, &error, "path", path.c_str(), "name", name.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok != FALSE;
    };
    calls.lookup = [](const std::string& path, const std::string& name,
                      bool& failed) -> std::optional<std::string> {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "path", path.c_str(), "name",
                                                   name.c_str(), nullptr);
        if (error) {
            failed = true;
            g_error_free(error);
        }
        if (!found) {
            if (!failed && LockedOrUnknown(path, name))
                failed = true;
            return std::nullopt;
        }
        std::string text = found;
        secret_password_free(found);
        return text;
    };
    return calls;
}

SecretKeyStore::SecretKeyStore(std::chrono::milliseconds timeout, KeyringCalls calls)
    : timeout_(timeout), shared_(std::make_shared<Shared>())
{
    shared_->calls = std::move(calls);
}

bool SecretKeyStore::createKey(const Text&)
{
    return true;
}

KeyWrite SecretKeyStore::setValue(const Text& keyPath, const Text& valueName, const Text& value)
{
    // Never the write lock here: a write stuck in the keyring holds it.
    const std::uint64_t ticket = ++shared_->lastWrite;
    const auto stored = WithDeadline<bool>(timeout_,
                                           [shared = shared_, ticket, path = ToUtf8(keyPath),
                                            name = ToUtf8(valueName), secret = ToUtf8(value)]() -> bool {
                                               // Writes run one after another; a write overtaken by a newer
                                               // one while it waited is dropped, so a late old key never
                                               // lands over a newer one.
                                               std::lock_guard lock(shared->writing);
                                               if (ticket != shared->lastWrite)
                                                   return true;
                                               return shared->calls.store(path, name, secret);
                                           });
    if (!stored)
        return KeyWrite::NotConfirmed;
    return *stored ? KeyWrite::Stored : KeyWrite::Failed;
}

KeyLookup SecretKeyStore::lookup(const Text& keyPath, const Text& valueName)
{
    struct Answer
    {
        bool failed = false;
        std::optional<std::string> secret;
    };
    const auto answer = WithDeadline<Answer>(
        timeout_, [shared = shared_, path = ToUtf8(keyPath), name = ToUtf8(valueName)]() -> Answer {
            Answer a;
            a.secret = shared->calls.lookup(path, name, a.failed);
            return a;
        });
    if (!answer || (answer->failed && !answer->secret))
        return {KeyAnswer::NoAnswer, {}};
    if (!answer->secret)
        return {KeyAnswer::Missing, {}};
    return {KeyAnswer::Found, FromUtf8(*answer->secret)};
}

} // namespace tessaly::platform::secret
