/*
 * Builds a self-signed CA and a server certificate signed by it, then writes both and the server's
 * key as PEM files. MakeCertificates makes the keys first, then the CA certificate, then the
 * server's, because the latter copies its issuer name and key identifier from the finished CA. The
 * OpenSSL objects pass to the caller in the returned set, whose smart pointers also free them when
 * a step fails.
 */
#include "certs.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace tessaly::sandbox {

namespace {

constexpr long kSecondsPerDay = 24L * 60 * 60;

KeyPtr MakeKey()
{
    // P-256 keys take a millisecond to make; RSA would take far longer.
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// The context supplies what some values are computed from: "hash" reads the public key of `cert`,
// "keyid" the key identifier of `issuer`. Both must be in place before the call.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        return false;
    }
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    X509_EXTENSION_free(ext);
    return added;
}

bool SetName(X509_NAME* name, const char* commonName)
{
    return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char*>("Tessaly sandbox"), -1, -1,
                                      0) == 1 &&
           X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1;
}

CertPtr MakeCertificate(EVP_PKEY* subjectKey, const char* commonName, X509* issuerCert, EVP_PKEY* issuerKey,
                        const CertificateTimes& times)
{
    CertPtr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    if (!cert || X509_set_version(cert.get(), 2) != 1) {
        return nullptr;
    }
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) {
        return nullptr;
    }
    serial[0] &= 0x7F; // a positive serial number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet =
        bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(bn);
    if (!serialSet) {
        return nullptr;
    }
    // The offsets are seconds from now: the default times give -86400 and 2592000.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -times.startDaysAgo * kSecondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), times.validDays * kSecondsPerDay);
    if (!SetName(X509_get_subject_name(cert.get()), commonName) ||
        X509_set_pubkey(cert.get(), subjectKey) != 1) {
        return nullptr;
    }
    // No issuer certificate means a self-signed CA; the caller then passes the subject's own key
    // as issuerKey.
    X509* issuer = issuerCert != nullptr ? issuerCert : cert.get();
    if (X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer)) != 1) {
        return nullptr;
    }
    const bool isCa = issuerCert == nullptr;
    bool ok = AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
    if (isCa) {
        // pathlen:0 lets this CA sign end certificates but no further CA below it.
        ok = ok && AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
             AddExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // "keyid:always" fails if the issuer lacks a subject key identifier, which is why the CA
        // gets one above. Clients compare the host they connect to with the alternative names, so
        // a new host name or address has to be added there.
        ok = ok && AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid:always") &&
             AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE") &&
             AddExtension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature") &&
             AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth") &&
             AddExtension(cert.get(), issuer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Signing comes last because the signature covers all fields and extensions; a later change
    // would invalidate it. X509_sign returns the signature's length, 0 on failure.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) {
        return nullptr;
    }
    return cert;
}

bool WritePem(const std::string& path, const std::function<bool(FILE*)>& write)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = write(file);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // because buffered data may only reach the disk here.
    return std::fclose(file) == 0 && written;
}

} // namespace

std::optional<CertificateSet> MakeCertificates(const std::string& stateDir, const CertificateTimes& times)
{
    CertificateSet set;
    set.caKey = MakeKey();
    set.serverKey = MakeKey();
    if (!set.caKey || !set.serverKey) {
        std::cerr << "sandbox: cannot make keys\n";
        return std::nullopt;
    }
    // Every run's CA has a name of its own: a store that holds two CAs of one name (a client given
    // one sandbox's CA file while another's sits in its system folder) would find the first and
    // reject the other's certificates.
    unsigned char id[6];
    if (RAND_bytes(id, sizeof id) != 1) {
        return std::nullopt;
    }
    char caName[64];
    // Six random bytes become twelve hex digits, 36 characters in all, within the 64 that X.509
    // allows a common name.
    std::snprintf(caName, sizeof caName, "Tessaly sandbox test CA %02x%02x%02x%02x%02x%02x", id[0], id[1],
                  id[2], id[3], id[4], id[5]);
    set.caCert = MakeCertificate(set.caKey.get(), caName, nullptr, set.caKey.get(), times);
    if (set.caCert) {
        set.serverCert =
            MakeCertificate(set.serverKey.get(), "localhost", set.caCert.get(), set.caKey.get(), times);
    }
    if (!set.caCert || !set.serverCert) {
        ERR_print_errors_fp(stderr);
        std::cerr << "sandbox: cannot make certificates\n";
        return std::nullopt;
    }
    set.caPemPath = stateDir + "/ca.pem";
    set.serverPemPath = stateDir + "/server.pem";
    set.serverKeyPath = stateDir + "/server-key.pem";
    // Writing stops at the first failure; files already written stay in the folder.
    const bool written =
        WritePem(set.caPemPath, [&](FILE* f) { return PEM_write_X509(f, set.caCert.get()) == 1; }) &&
        WritePem(set.serverPemPath,
                 [&](FILE* f) {
                     // The server's own certificate must come first: TLS servers load a chain file
                     // in that order, each certificate followed by its issuer.
                     return PEM_write_X509(f, set.serverCert.get()) == 1 &&
                            PEM_write_X509(f, set.caCert.get()) == 1;
                 }) &&
        WritePem(set.serverKeyPath, [&](FILE* f) {
            // Without a cipher the key is written unencrypted, so no passphrase is asked for when
            // it is loaded.
            return PEM_write_PrivateKey(f, set.serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
        });
    if (!written) {
        std::cerr << "sandbox: cannot write the certificates into " << stateDir << "\n";
        return std::nullopt;
    }
    return set;
}

} // namespace tessaly::sandbox
