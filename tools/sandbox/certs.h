#pragma once
// The sandbox's own certificate authority: a fresh CA and a server certificate for 127.0.0.1 and
// localhost, made at every start, so that clients verify TLS against it exactly as they would
// against a public service.

#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <optional>
#include <string>

namespace tessaly::sandbox {

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree
{
    void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

struct CertificateSet
{
    KeyPtr caKey;
    CertPtr caCert;
    KeyPtr serverKey;
    CertPtr serverCert;
    std::string caPemPath;     ///< the CA alone: what a client trusts
    std::string serverPemPath; ///< the server certificate followed by the CA
    std::string serverKeyPath;
};

struct CertificateTimes
{
    /// The certificates are valid from this many days before now, so that a client whose clock
    /// is shifted into the past (faketime) still accepts them.
    long startDaysAgo = 1;
    /// ... until this many days after now.
    long validDays = 30;
};

/// Makes the CA and the server certificate and writes them as PEM files into `stateDir`.
/// Returns nothing (and prints why on stderr) when OpenSSL or the file system refuses.
std::optional<CertificateSet> MakeCertificates(const std::string& stateDir, const CertificateTimes& times);

} // namespace tessaly::sandbox
