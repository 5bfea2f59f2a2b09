#include "bridges/document_api/certificate.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>

#include "bridges/counter_sink.h"

namespace pellory_host::document_api::certificate {
namespace {

std::string asn1_time_text(const ASN1_TIME* t) {
    ASN1_GENERALIZEDTIME* g = ASN1_TIME_to_generalizedtime(t, nullptr);
    std::string out(reinterpret_cast<const char*>(ASN1_STRING_get0_data(g)),
                    static_cast<size_t>(ASN1_STRING_length(g)));
    ASN1_GENERALIZEDTIME_free(g);
    return out;
}

TEST(LocalhostCertificate, HasTheLoopbackParameters) {
    test_support::Counters counters;
    auto guard = counters.monitoring().guard("generate_cert_test");
    auto cert = make_localhost_certificate(*guard, /*with_key_pem=*/true);
    ASSERT_TRUE(cert) << cert.error();
    EXPECT_NE(cert->key_pkcs8_pem.view().find("-----BEGIN PRIVATE KEY-----"), std::string_view::npos);
    EXPECT_EQ(cert->thumbprint, calculate_thumbprint(cert->der));

    const unsigned char* p = cert->der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(cert->der.size()));
    ASSERT_NE(x, nullptr);

    char cn[64] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, cn, sizeof cn);
    EXPECT_STREQ(cn, "Vellorane WebUI");
    EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(x)), 1);
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(x), X509_get_issuer_name(x)), 0);

    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(sk_GENERAL_NAME_num(names), 2);
    const GENERAL_NAME* ip = sk_GENERAL_NAME_value(names, 0);
    ASSERT_EQ(ip->type, GEN_IPADD);
    const unsigned char loopback[] = {127, 0, 0, 1};
    ASSERT_EQ(ASN1_STRING_length(ip->d.iPAddress), 4);
    EXPECT_EQ(std::memcmp(ASN1_STRING_get0_data(ip->d.iPAddress), loopback, 4), 0);
    const GENERAL_NAME* dns = sk_GENERAL_NAME_value(names, 1);
    ASSERT_EQ(dns->type, GEN_DNS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns->d.dNSName))), "localhost");
    GENERAL_NAMES_free(names);
    EXPECT_EQ(X509_get_ext_count(x), 1);  // the alternative names only; not a certificate authority

    EXPECT_EQ(asn1_time_text(X509_get0_notBefore(x)), "19750101000000Z");
    EXPECT_EQ(asn1_time_text(X509_get0_notAfter(x)), "40960101000000Z");
    // Validity through 2049 is written as UTCTime, later dates as GeneralizedTime.
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notBefore(x)), V_ASN1_UTCTIME);
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(x)), V_ASN1_GENERALIZEDTIME);
    EXPECT_EQ(X509_get_signature_nid(x), NID_sha256WithRSAEncryption);

    EVP_PKEY* key = X509_get0_pubkey(x);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    BIGNUM* e = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key, "e", &e), 1);
    EXPECT_EQ(BN_get_word(e), 65537u);
    BN_free(e);
    X509_free(x);
}

TEST(LocalhostCertificate, EveryStartMakesANewOne) {
    test_support::Counters counters;
    auto guard = counters.monitoring().guard("generate_cert_test");
    auto a = make_localhost_certificate(*guard, false);
    auto b = make_localhost_certificate(*guard, false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->thumbprint, b->thumbprint);
    EXPECT_EQ(a->key_pkcs8_pem.size(), 0u);
}

TEST(LocalhostCertificate, ThumbprintIsUpperCaseHexOfTheSha256) {
    // SHA-256("abc") = ba7816bf...
    std::vector<uint8_t> abc{'a', 'b', 'c'};
    EXPECT_EQ(calculate_thumbprint(abc), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(SecretBytes, WipesItsBytesWhenReleased) {
    SecretBytes secret(std::vector<uint8_t>{1, 2, 3});
    SecretBytes moved = std::move(secret);
    EXPECT_EQ(secret.size(), 0u);
    EXPECT_EQ(moved.size(), 3u);
    moved.wipe();
    EXPECT_EQ(moved.size(), 0u);
}

}  // namespace
}  // namespace pellory_host::document_api::certificate
