#include "platform/secret/secret_keystore.h"

#include <future>
#include <libsecret/secret.h>
#include <memory>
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

// Runs `work` on a helper thread and waits at most `timeout` for its answer. A call that
// never returns keeps its thread, but not the window.
template <typename T, typename Work>
std::optional<T> WithDeadline(std::chrono::milliseconds timeout, Work work)
{
    auto task = std::make_shared<std::packaged_task<std::optional<T>()>>(std::move(work));
    std::future<std::optional<T>> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (answer.wait_for(timeout) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

} // namespace

SecretKeyStore::SecretKeyStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

bool SecretKeyStore::createKey(const Text&)
{
    return true;
}

bool SecretKeyStore::setValue(const Text& keyPath, const Text& valueName, const Text& value)
{
    const std::string path = ToUtf8(keyPath);
    const std::string name = ToUtf8(valueName);
    const std::string secret = ToUtf8(value);
    const auto stored = WithDeadline<bool>(timeout_, [path, name, secret]() -> std::optional<bool> {
        GError* error = nullptr;
        const std::string label = "Zephrin " + path + " " + name;
        const gboolean ok =
            secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                       nullptr, &error, "path", path.c_str(), "name", name.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok != FALSE;
    });
    return stored.value_or(false);
}

std::optional<Text> SecretKeyStore::value(const Text& keyPath, const Text& valueName)
{
    const std::string path = ToUtf8(keyPath);
    const std::string name = ToUtf8(valueName);
    return WithDeadline<Text>(timeout_, [path, name]() -> std::optional<Text> {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "path", path.c_str(), "name",
                                                   name.c_str(), nullptr);
        if (error)
            g_error_free(error);
        if (!found)
            return std::nullopt;
        Text text = FromUtf8(found);
        secret_password_free(found);
        return text;
    });
}

} // namespace tessaly::platform::secret
