// Certificates for the TLS tests, made once per test binary with libcrypto: a CA of
// the test's own, written to a file the tests name in SSL_CERT_FILE, and server
// contexts whose certificate is right, for another name, expired, or self-signed.
#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace mirvo::test {

struct TestCertificates {
    std::string ca_file;       // PEM file holding the test CA
    std::string empty_folder;  // an empty folder for SSL_CERT_DIR
    SSL_CTX* good;             // localhost and 127.0.0.1, signed by the CA
    SSL_CTX* other_name;       // other.example only, signed by the CA
    SSL_CTX* expired;          // localhost, signed by the CA, expired yesterday
    SSL_CTX* self_signed;      // localhost, signed by its own key
};

const TestCertificates& test_certificates();

// Points SSL_CERT_FILE at the test CA and SSL_CERT_DIR at an empty folder for as
// long as it lives, so that only the test CA is trusted.
class TrustTestCa {
  public:
    TrustTestCa();
    ~TrustTestCa();
    TrustTestCa(const TrustTestCa&) = delete;
    TrustTestCa& operator=(const TrustTestCa&) = delete;
};

}  // namespace mirvo::test
