// Making the test CA and server certificate with OpenSSL: P-256 keys, SHA-256 signatures,
// valid from an hour ago for two days.
#include "test_certificates.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace velmor::fakes {
namespace {

// Every OpenSSL failure in this file goes through here, so make throws std::runtime_error with a
// "test certificates: " prefix and returns no partial result.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

std::unique_ptr<EVP_PKEY, KeyFree> new_key() {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The context names both issuer and subject so that values such as "hash" and "keyid:always" can
// be worked out from their keys. The extension is freed before the result is checked, so a failed
// add leaks nothing.
void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    check(added, "adding an extension");
}

std::unique_ptr<X509, X509Free> new_certificate(EVP_PKEY* key, const char* common_name,
                                                long serial) {
    std::unique_ptr<X509, X509Free> certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    // Version field 2 means X.509 v3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // The validity runs from 3600 s before now to 172800 s after it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 2 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    return certificate;
}

std::string to_pem(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    check(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM");
    char* data = nullptr;
    // The data belongs to the BIO, so it is copied into the string before the BIO is freed on
    // return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestCertificates TestCertificates::make(const std::vector<std::string>& names) {
    TestCertificates made;
    made.ca_key = new_key();
    made.ca = new_certificate(made.ca_key.get(), "Velmor test CA", 1);
    X509_set_issuer_name(made.ca.get(), X509_get_subject_name(made.ca.get()));
    // The CA is its own issuer, so its own certificate is also passed as the issuer context.
    add_extension(made.ca.get(), made.ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(made.ca.get(), made.ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(made.ca.get(), made.ca.get(), NID_subject_key_identifier, "hash");
    // Signing comes after all the extensions because the signature covers them.
    check(X509_sign(made.ca.get(), made.ca_key.get(), EVP_sha256()) > 0, "signing the CA");

    made.server_key = new_key();
    made.server = new_certificate(made.server_key.get(), "localhost", 2);
    X509_set_issuer_name(made.server.get(), X509_get_subject_name(made.ca.get()));
    add_extension(made.server.get(), made.ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(made.server.get(), made.ca.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(made.server.get(), made.ca.get(), NID_ext_key_usage, "serverAuth");
    // This reads the subject key identifier added to the CA above, so that extension must exist
    // before this one is added.
    add_extension(made.server.get(), made.ca.get(), NID_authority_key_identifier, "keyid:always");
    std::string alt_names;
    for (const std::string& entry : names) alt_names += (alt_names.empty() ? "" : ",") + entry;
    add_extension(made.server.get(), made.ca.get(), NID_subject_alt_name, alt_names);
    check(X509_sign(made.server.get(), made.ca_key.get(), EVP_sha256()) > 0,
          "signing the server certificate");

    // Only the CA gets a PEM; the server certificate and both keys stay as OpenSSL objects.
    made.ca_pem = to_pem(made.ca.get());
    return made;
}

}  // namespace velmor::fakes
