#include "platform/curl/curl_http.h"

#include <curl/curl.h>
#include <memory>
#include <string>

namespace tessaly::platform::curl {

namespace {

struct EasyFree
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void GlobalInit()
{
    // Once per process, before the first handle; a function-local static makes it thread-safe.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

/// The system's CA folder that libcurl was built with, or empty.
std::string BuiltInCaDir()
{
    std::unique_ptr<CURL, EasyFree> probe(curl_easy_init());
    char* path = nullptr;
    if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &path) == CURLE_OK && path != nullptr) {
        return path;
    }
    return {};
}

struct Transfer
{
    std::string body;
    std::size_t cap = 0;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->cap) {
        return 0; // fewer bytes than offered: libcurl ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

long OrDefault(long value, long fallback)
{
    // libcurl reads 0 as "no time-out": a zero or negative setting must not disable it.
    return value > 0 ? value : fallback;
}

} // namespace

CurlHttp::CurlHttp(CurlOptions options) : options_(std::move(options))
{
    GlobalInit();
    const CurlOptions defaults;
    options_.connectTimeoutMs = OrDefault(options_.connectTimeoutMs, defaults.connectTimeoutMs);
    options_.requestTimeoutMs = OrDefault(options_.requestTimeoutMs, defaults.requestTimeoutMs);
    if (options_.systemCaDir.empty()) {
        options_.systemCaDir = BuiltInCaDir();
    }
}

Text CurlHttp::get(const Text& url)
{
    // A fresh handle per call: no connection, session or cache outlives the call.
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy) {
        return {};
    }
    CURL* h = easy.get();
    const std::string address = ToUtf8(url);
    Transfer transfer;
    transfer.cap = options_.maxBodyBytes;

    std::unique_ptr<curl_slist, ListFree> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (!headers || curl_slist_append(headers.get(), "Pragma: no-cache") == nullptr) {
        return {};
    }

    bool ok = curl_easy_setopt(h, CURLOPT_URL, address.c_str()) == CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    // The service is HTTPS only; no other scheme (file:, ftp: ...) can be slipped into the address.
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // Direct, as the service is asked without a proxy: proxy variables of the environment are
    // ignored.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_USERAGENT, "Chrome");
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_NOSIGNAL, 1L); // time-outs without SIGALRM: safe beside the window's threads
    set(CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    set(CURLOPT_TIMEOUT_MS, options_.requestTimeoutMs);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // CURLOPT_CAINFO replaces the system bundle, so the system's CAs come in through their
    // hashed folder instead: OpenSSL trusts the file and the folder together.
    if (!options_.caFile.empty()) {
        set(CURLOPT_CAINFO, options_.caFile.c_str());
    }
    if (!options_.systemCaDir.empty()) {
        set(CURLOPT_CAPATH, options_.systemCaDir.c_str());
    }
    // A body announced as too long is refused before it is read; one that is not announced is
    // cut off by the write callback.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
    set(CURLOPT_WRITEFUNCTION, &Receive);
    set(CURLOPT_WRITEDATA, &transfer);
    if (!ok || curl_easy_perform(h) != CURLE_OK) {
        return {};
    }
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status >= 400) {
        return {};
    }
    // Decoded once, as a whole: a multi-byte character may straddle two reads.
    return FromUtf8(transfer.body);
}

} // namespace tessaly::platform::curl
