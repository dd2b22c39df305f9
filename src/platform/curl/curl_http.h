#pragma once
// The draw-results service's client for Linux: one blocking HTTPS GET per call, through libcurl.

#include "platform/http.h"

#include <cstddef>
#include <string>

namespace tessaly::platform::curl {

struct CurlOptions
{
    /// An extra CA bundle (PEM) trusted besides the system's CAs; empty: the system's alone.
    std::string caFile;
    // The cycle acts at marks three seconds apart (the draw is fetched at 0:08 and settled at
    // 0:11), and a download blocks the window thread. A request therefore gives up within three
    // seconds in all, so that a stalled service costs one fetch but never the settlement; two
    // seconds for the connection leave the rest for TLS and the answer. A loopback or nearby
    // service answers in a few milliseconds.
    long connectTimeoutMs = 2000;
    long requestTimeoutMs = 3000;
    /// A draw document is about a hundred bytes; anything near a megabyte is not one.
    std::size_t maxBodyBytes = 1 << 20;
    /// The folder of the system's hashed CA certificates; empty: the one libcurl was built with
    /// (/etc/ssl/certs on Debian). Tests point it elsewhere to prove that both sets are trusted.
    std::string systemCaDir;
};

class CurlHttp final : public Http
{
public:
    explicit CurlHttp(CurlOptions options = {});

    /// The body of a 2xx or 3xx answer, decoded from UTF-8 as a whole; an empty text on any
    /// failure. Only https addresses are fetched; redirects are not followed.
    Text get(const Text& url) override;

    const CurlOptions& options() const { return options_; }

private:
    CurlOptions options_;
};

} // namespace tessaly::platform::curl
