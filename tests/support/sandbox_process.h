#pragma once
// Starts tessaly-sandbox as a child process for a test, reads the ports and the CA it prints, and
// stops it again (by its process id) when the object goes.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tessaly::testsupport {

struct SandboxOptions
{
    std::vector<std::string> args; ///< extra command-line options
    std::vector<std::string> env;  ///< extra NAME=VALUE (faketime, for instance)
    std::chrono::milliseconds startTimeout{10'000};
};

struct HttpReply
{
    int status = 0; ///< 0 when the request failed (no connection, time-out, TLS refused)
    std::string body;
    bool ok() const { return status >= 200 && status < 300; }
};

class SandboxProcess
{
public:
    explicit SandboxProcess(SandboxOptions options = {});
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    /// True once the sandbox printed its ready line; false when it could not start.
    bool running() const { return pid_ > 0 && ready_; }
    /// What went wrong when it is not running.
    const std::string& error() const { return error_; }

    int port() const { return port_; }         ///< HTTPS: draw service (and everything else)
    int pagePort() const { return pagePort_; } ///< plain HTTP: pages, records, control
    const std::string& caFile() const { return caFile_; }
    const std::string& stateDir() const { return stateDir_; }
    /// https://127.0.0.1:port/ : the draw service's base address, ending in "/".
    std::string baseUrl() const;
    /// http://127.0.0.1:page_port + path (path begins with "/").
    std::string pageUrl(std::string_view path) const;

    /// Plain HTTP on the page port.
    HttpReply get(const std::string& path, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    HttpReply post(const std::string& path, const std::string& body = {}) const;
    /// HTTPS on the service port, verified against caFile().
    HttpReply getHttps(const std::string& path,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    /// POST /control/fault; kind "none" clears it.
    bool setFault(std::string_view kind, int ms = 0, int count = -1) const;

    /// SIGTERM, then SIGKILL if it has not ended within two seconds. Safe to call twice.
    void stop();

    /// The sandbox binary this build made.
    static std::string binaryPath();

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string error_;
    int port_ = 0;
    int pagePort_ = 0;
    std::string caFile_;
    std::string stateDir_;
};

} // namespace tessaly::testsupport
