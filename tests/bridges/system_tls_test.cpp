#include "bridges/document_api/system_tls.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <asio/ssl/context.hpp>

#include "bridges/counter_sink.h"

namespace pellory_host::document_api::system_tls {
namespace {

TEST(SystemTls, AcceptorKeepsTheServiceDefaultsForProtocolVersionsAndClientCertificates) {
    test_support::Counters counters;
    auto prepared = prepare(counters.monitoring());
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->thumbprint.size(), 64u);

    SSL_CTX* ours = prepared->acceptor.context->native_handle();
    asio::ssl::context service_defaults(asio::ssl::context::tls_server);
    SSL_CTX* defaults = service_defaults.native_handle();
    EXPECT_EQ(SSL_CTX_get_min_proto_version(ours), SSL_CTX_get_min_proto_version(defaults));
    EXPECT_EQ(SSL_CTX_get_max_proto_version(ours), SSL_CTX_get_max_proto_version(defaults));
    EXPECT_EQ(SSL_CTX_get_verify_mode(ours), SSL_VERIFY_NONE);
}

}  // namespace
}  // namespace pellory_host::document_api::system_tls
