/*
 * Makes one set of TLS test material per process: an EC P-256 CA whose PEM is written to a
 * temporary folder named after the process id, and four server SSL_CTX objects whose leaf
 * certificates share one key and differ in names, validity or signer. new_certificate builds and
 * signs each certificate, add_extension attaches its X.509 v3 extensions, and server_context wraps
 * it in a context. test_certificates builds the set on first use and keeps it for the rest of the
 * run. TrustTestCa points the OpenSSL trust variables at it while it lives.
 */
#include "test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace mirvo::test {

namespace {

// Seconds in a day, 86400, the unit of the offsets passed to X509_gmtime_adj.
constexpr long kDay = 24 * 60 * 60;

// Any failure aborts the test binary, so callers never see a null key.
EVP_PKEY* new_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) std::abort();
    return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // The context names both issuer and subject so that "keyid" can read the issuer's subject key
    // identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) std::abort();
    // X509_add_ext stores a copy, so the local extension is freed right after.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key`, valid from `from` to `until` seconds from now, signed
// by the issuer (itself when the issuer is null).
X509* new_certificate(EVP_PKEY* key, const char* common_name, const char* names, bool ca,
                      X509* issuer, EVP_PKEY* issuer_key, long from, long until) {
    // Counts across all calls so each certificate in the process gets its own serial: the CA is 1,
    // then the four leaves 2 to 5.
    static long serial = 1;
    X509* certificate = X509_new();
    // Version field 2 means X.509 v3, which the extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    // Both bounds are relative to now: -kDay and 30 * kDay give a certificate valid from a day ago
    // for thirty days, while the expired one ran from thirty days ago to one day ago.
    X509_gmtime_adj(X509_getm_notBefore(certificate), from);
    X509_gmtime_adj(X509_getm_notAfter(certificate), until);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // With no issuer the certificate names itself as issuer and, below, signs with its own key.
    X509* signer = issuer != nullptr ? issuer : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    add_extension(certificate, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    // The subject key identifier is added before the authority key identifier, so a self-signed
    // leaf can take its own identifier as the authority key.
    add_extension(certificate, signer, NID_subject_key_identifier, "hash");
    // The CA branch never reads names; only leaves get a subject alternative name and the
    // serverAuth usage.
    if (ca) {
        add_extension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(certificate, signer, NID_authority_key_identifier, "keyid");
        add_extension(certificate, signer, NID_subject_alt_name, names);
        add_extension(certificate, signer, NID_ext_key_usage, "serverAuth");
    }
    if (X509_sign(certificate, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0)
        std::abort();
    return certificate;
}

// Takes the certificate; the context holds references of its own.
SSL_CTX* server_context(X509* certificate, EVP_PKEY* key) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr || SSL_CTX_use_certificate(context, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context, key) != 1)
        std::abort();
    X509_free(certificate);
    return context;
}

TestCertificates make() {
    TestCertificates made;
    // The process id keeps concurrent test binaries from sharing one folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirvo-test-ca-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "empty");
    made.ca_file = (folder / "ca.pem").string();
    made.empty_folder = (folder / "empty").string();

    EVP_PKEY* ca_key = new_key();
    X509* ca =
        new_certificate(ca_key, "Mirvo Test CA", "", true, nullptr, nullptr, -kDay, 30 * kDay);
    FILE* file = std::fopen(made.ca_file.c_str(), "w");
    if (file == nullptr || PEM_write_X509(file, ca) != 1) std::abort();
    std::fclose(file);

    const char* local_names = "DNS:localhost,IP:127.0.0.1";
    EVP_PKEY* key = new_key();
    // All four leaves use this one key; good and expired differ only in their dates, and
    // self_signed only in its signer.
    made.good = server_context(
        new_certificate(key, "localhost", local_names, false, ca, ca_key, -kDay, 30 * kDay), key);
    made.other_name = server_context(new_certificate(key, "other.example", "DNS:other.example",
                                                     false, ca, ca_key, -kDay, 30 * kDay),
                                     key);
    made.expired = server_context(
        new_certificate(key, "localhost", local_names, false, ca, ca_key, -30 * kDay, -kDay), key);
    made.self_signed = server_context(
        new_certificate(key, "localhost", local_names, false, nullptr, nullptr, -kDay, 30 * kDay),
        key);
    // Each context holds its own references, so the local key and the CA objects can be released
    // here.
    EVP_PKEY_free(key);
    X509_free(ca);
    EVP_PKEY_free(ca_key);
    return made;
}

}  // namespace

// A function-local static: built on the first call, once, and shared by every later caller.
const TestCertificates& test_certificates() {
    static const TestCertificates made = make();
    return made;
}

// The third argument 1 replaces any value already set.
TrustTestCa::TrustTestCa() {
    const TestCertificates& certificates = test_certificates();
    ::setenv("SSL_CERT_FILE", certificates.ca_file.c_str(), 1);
    ::setenv("SSL_CERT_DIR", certificates.empty_folder.c_str(), 1);
}

TrustTestCa::~TrustTestCa() {
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
}

}  // namespace mirvo::test
