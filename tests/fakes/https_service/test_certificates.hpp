// A certificate authority and a server certificate made at test time, so that no key is ever kept
// in the tree. The server certificate names localhost, 127.0.0.1 and ::1 unless told otherwise.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace velmor::fakes {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

struct TestCertificates {
    std::unique_ptr<X509, X509Free> ca;
    std::unique_ptr<EVP_PKEY, KeyFree> ca_key;
    std::unique_ptr<X509, X509Free> server;
    std::unique_ptr<EVP_PKEY, KeyFree> server_key;
    std::string ca_pem;  // what a client trusts

    // Throws std::runtime_error when OpenSSL fails (a broken test set-up, not a test result).
    // `names` are subjectAltName entries in OpenSSL's form ("DNS:localhost", "IP:127.0.0.1").
    static TestCertificates make(const std::vector<std::string>& names = {
                                     "DNS:localhost", "IP:127.0.0.1", "IP:::1"});
};

}  // namespace velmor::fakes
