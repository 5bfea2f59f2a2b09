#pragma once
// The loopback certificate: self-signed, made afresh at every start and never stored, with
// a 2048-bit RSA key. Each step that can fail reports to the monitored operation's guard.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridges/document_api/telemetry.h"
#include "support/expected.h"

namespace pellory_host::document_api::certificate {

// Bytes of private key material: overwritten with zeros when released.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { wipe(); }

    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    void wipe();

private:
    std::vector<uint8_t> bytes_;
};

struct CertificateParams {
    std::vector<std::string> subject_alt_names;  // "127.0.0.1" becomes an IP name, others DNS names
    std::string common_name;
    std::string not_before;  // ASN.1 GeneralizedTime text
    std::string not_after;
};

struct LocalhostCertificate {
    std::vector<uint8_t> der;
    std::string pem;
    SecretBytes key_pkcs8_der;
    SecretBytes key_pkcs8_pem;  // only when asked for
    std::string thumbprint;
};

CertificateParams create_localhost_cert_params();

// SHA-256 of the certificate's DER as 64 upper-case hexadecimal digits.
std::string calculate_thumbprint(const std::vector<uint8_t>& der);

// Makes key and certificate. Each failing step calls guard.fail("<step>: <error>") and
// ends the preparation with the same text.
support::Expected<LocalhostCertificate, std::string> make_localhost_certificate(telemetry::OperationGuard& guard,
                                                                                bool with_key_pem);

// Reports the failed step to the guard as "<step>: <error>" and ends the preparation with the
// same text.
support::Unexpected<std::string> fail_step(telemetry::OperationGuard& guard, std::string_view step,
                                           std::string_view error);

// The step names a guard may see.
inline constexpr std::string_view kStepGenerateKey = "generate_rsa_key";
inline constexpr std::string_view kStepKeyDer = "encode_key_pkcs8_der";
inline constexpr std::string_view kStepKeyPem = "encode_key_pkcs8_pem";
inline constexpr std::string_view kStepKeyPair = "build_signing_key_pair";
inline constexpr std::string_view kStepSelfSign = "self_sign_certificate";

}  // namespace pellory_host::document_api::certificate
