#include "bridges/document_api/certificate.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <memory>

namespace pellory_host::document_api::certificate {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using NamesPtr = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES, GENERAL_NAMES_free>>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

std::string openssl_error(std::string_view what) {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return std::string(what);
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return std::string(what) + " (" + buf + ")";
}

// Reads a memory BIO into bytes, wiping the BIO's copy.
std::vector<uint8_t> drain(BIO* bio) {
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    std::vector<uint8_t> out(data, data + len);
    if (len > 0) OPENSSL_cleanse(data, static_cast<size_t>(len));
    return out;
}

bool add_alt_names(X509* cert, const std::vector<std::string>& names) {
    NamesPtr list(sk_GENERAL_NAME_new_null());
    if (!list) return false;
    for (const auto& name : names) {
        GENERAL_NAME* entry = GENERAL_NAME_new();
        if (!entry) return false;
        unsigned char ip[16];
        if (inet_pton(AF_INET, name.c_str(), ip) == 1) {
            ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
            ASN1_OCTET_STRING_set(octets, ip, 4);
            GENERAL_NAME_set0_value(entry, GEN_IPADD, octets);
        } else if (inet_pton(AF_INET6, name.c_str(), ip) == 1) {
            ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
            ASN1_OCTET_STRING_set(octets, ip, 16);
            GENERAL_NAME_set0_value(entry, GEN_IPADD, octets);
        } else {
            ASN1_IA5STRING* dns = ASN1_IA5STRING_new();
            ASN1_STRING_set(dns, name.data(), static_cast<int>(name.size()));
            GENERAL_NAME_set0_value(entry, GEN_DNS, dns);
        }
        sk_GENERAL_NAME_push(list.get(), entry);
    }
    return X509_add1_ext_i2d(cert, NID_subject_alt_name, list.get(), 0, X509V3_ADD_DEFAULT) == 1;
}

support::Expected<X509Ptr, std::string> self_sign(const CertificateParams& params, EVP_PKEY* key) {
    X509Ptr cert(X509_new());
    if (!cert) return support::unexpected(openssl_error("no memory for the certificate"));
    X509_set_version(cert.get(), 2);
    // A random positive 63-bit serial number.
    BIGNUM* serial = BN_new();
    BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    if (!X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(params.common_name.c_str()), -1, -1, 0))
        return support::unexpected(openssl_error("cannot set the subject"));
    X509_set_issuer_name(cert.get(), subject);
    // UTCTime for the years 1950 to 2049 and GeneralizedTime otherwise, as X.509 encodes validity.
    if (!ASN1_TIME_set_string_X509(X509_getm_notBefore(cert.get()), params.not_before.c_str()) ||
        !ASN1_TIME_set_string_X509(X509_getm_notAfter(cert.get()), params.not_after.c_str()))
        return support::unexpected(openssl_error("cannot set the validity"));
    if (!X509_set_pubkey(cert.get(), key)) return support::unexpected(openssl_error("cannot set the public key"));
    if (!add_alt_names(cert.get(), params.subject_alt_names))
        return support::unexpected(openssl_error("cannot add the subject alternative names"));
    if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) return support::unexpected(openssl_error("signing failed"));
    return cert;
}

}  // namespace

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

void SecretBytes::wipe() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

support::Unexpected<std::string> fail_step(telemetry::OperationGuard& guard, std::string_view step,
                                           std::string_view error) {
    std::string reason = std::string(step) + ": " + std::string(error);
    guard.fail(reason);
    return support::unexpected(std::move(reason));
}

CertificateParams create_localhost_cert_params() {
    return CertificateParams{{"127.0.0.1", "localhost"}, "Vellorane WebUI", "19750101000000Z", "40960101000000Z"};
}

std::string calculate_thumbprint(const std::vector<uint8_t>& der) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der.data(), der.size(), digest);
    std::string out;
    out.reserve(2 * SHA256_DIGEST_LENGTH);
    for (unsigned char b : digest) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return out;
}

support::Expected<LocalhostCertificate, std::string> make_localhost_certificate(telemetry::OperationGuard& guard,
                                                                                bool with_key_pem) {
    CertificateParams params = create_localhost_cert_params();

    PkeyPtr generated(EVP_RSA_gen(2048));  // public exponent 65537
    if (!generated) return fail_step(guard, kStepGenerateKey, openssl_error("RSA key generation failed"));

    LocalhostCertificate result;
    {
        Pkcs8Ptr info(EVP_PKEY2PKCS8(generated.get()));
        BioPtr bio(BIO_new(BIO_s_mem()));
        if (!info || !bio || i2d_PKCS8_PRIV_KEY_INFO_bio(bio.get(), info.get()) != 1)
            return fail_step(guard, kStepKeyDer, openssl_error("PKCS#8 DER encoding failed"));
        result.key_pkcs8_der = SecretBytes(drain(bio.get()));
    }
    if (with_key_pem) {
        BioPtr bio(BIO_new(BIO_s_mem()));
        if (!bio ||
            PEM_write_bio_PKCS8PrivateKey(bio.get(), generated.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            return fail_step(guard, kStepKeyPem, openssl_error("PKCS#8 PEM encoding failed"));
        result.key_pkcs8_pem = SecretBytes(drain(bio.get()));
    }
    generated.reset();

    // The signing key pair is built back from the DER encoding.
    const unsigned char* p = result.key_pkcs8_der.data();
    PkeyPtr key(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(result.key_pkcs8_der.size())));
    if (!key) return fail_step(guard, kStepKeyPair, openssl_error("cannot read the PKCS#8 key"));

    auto cert = self_sign(params, key.get());
    if (!cert) return fail_step(guard, kStepSelfSign, cert.error());

    int len = i2d_X509(cert->get(), nullptr);
    result.der.resize(static_cast<size_t>(len));
    unsigned char* out = result.der.data();
    i2d_X509(cert->get(), &out);
    BioPtr pem(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(pem.get(), cert->get());
    auto pem_bytes = drain(pem.get());
    result.pem.assign(pem_bytes.begin(), pem_bytes.end());
    result.thumbprint = calculate_thumbprint(result.der);
    return result;
}

}  // namespace pellory_host::document_api::certificate
