#include "bridges/document_api/nonce.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace pellory_host::document_api::nonce {
namespace {

const std::string kNonce = "abcdefghijABCDEFGHIJ0123456789!@";

std::string request_with(const std::string& data) {
    return R"({"id":"h","action":"connect","type":"request","data":)" + data + "}";
}

TEST(Nonce, GeneratedNoncesAreDistinctAndSpreadEvenlyOverTheAlphabet) {
    std::set<std::string> seen;
    std::map<char, int> counts;
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i) {
        auto n = generate_secure_nonce();
        ASSERT_EQ(n.size(), 32u);
        for (char c : n) {
            ASSERT_NE(kAlphabet.find(c), std::string_view::npos) << n;
            ++counts[c];
        }
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kRounds));
    // Every character of the alphabet is drawn (a character written twice into it would be
    // missing here, and drawn twice as often); 64,000 draws over 72 characters are about 889
    // each, and a bias of a few percent would show far outside this band.
    ASSERT_EQ(counts.size(), kAlphabet.size());
    const double expected = kRounds * 32.0 / static_cast<double>(kAlphabet.size());
    for (auto [c, count] : counts) {
        EXPECT_GT(count, expected * 0.84) << c;
        EXPECT_LT(count, expected * 1.16) << c;
    }
}

// A source counting down from 2^64 - 1 shows which values are drawn again: only those of the
// last, incomplete run of n, so the values taken make whole runs and each index is reached from
// as many of them as any other.
TEST(Nonce, UniformIndexDrawsAgainOnlyTheLastIncompleteRun) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (uint64_t n : {uint64_t{72}, uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{10}, uint64_t{1} << 40, kMax}) {
        SCOPED_TRACE(n);
        uint64_t next = kMax;
        uint64_t draws = 0;
        const uint64_t index = uniform_index(n, [&] {
            ++draws;
            return next--;
        });
        const uint64_t refused = draws - 1;
        const uint64_t taken = kMax - refused;  // the largest value taken: 0 to it are taken
        EXPECT_LT(refused, n);                  // never a whole run more than needed
        EXPECT_EQ(taken % n, n - 1);            // 0 to taken are whole runs of n
        EXPECT_EQ(index, n - 1);
    }
}

TEST(Nonce, HandshakeCheck) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected_nonce;
        const char* failure;  // nullptr: passes
    };
    const Case cases[] = {
        {"matching nonce", request_with(R"({"options":{"nonce":")" + kNonce + R"("}})"), kNonce, nullptr},
        {"any id and action",
         R"({"id":"zz","action":"other","type":"request","data":{"options":{"nonce":")" + kNonce + R"("},"x":1}})",
         kNonce, nullptr},
        {"one character changed", request_with(R"({"options":{"nonce":"bbcdefghijABCDEFGHIJ0123456789!@"}})"), kNonce,
         "Nonce mismatch"},
        {"case changed", request_with(R"({"options":{"nonce":"ABCDEFGHIJABCDEFGHIJ0123456789!@"}})"), kNonce,
         "Nonce mismatch"},
        {"prefix only", request_with(R"({"options":{"nonce":"abcdefghij"}})"), kNonce, "Nonce mismatch"},
        {"empty parent nonce never matches", request_with(R"({"options":{"nonce":""}})"), "", "Nonce mismatch"},
        {"nonce is a number", request_with(R"({"options":{"nonce":5}})"), kNonce, "No nonce in request"},
        {"nonce outside options", request_with(R"({"nonce":")" + kNonce + R"("})"), kNonce, "No nonce in request"},
        {"options not an object", request_with(R"({"options":"x"})"), kNonce, "No nonce in request"},
        {"no data", R"({"id":"h","action":"connect","type":"request"})", kNonce, "No nonce in request"},
        {"a response with the right nonce",
         R"({"id":"h","action":"c","type":"response","data":{"status":"success","options":{"nonce":")" + kNonce +
             R"("}}})",
         kNonce, "No nonce in request"},
        {"not JSON", "hello", kNonce, "Failed to parse message"},
        {"empty frame", "", kNonce, "Failed to parse message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = expect_nonce_in_handshake(c.text, c.expected_nonce);
        if (!c.failure) {
            EXPECT_TRUE(result);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.failure);
        }
    }
}

TEST(Nonce, AugmentedResponse) {
    struct Case {
        const char* name;
        std::string text;
        const char* result;  // the rewritten text, or the failure
        bool ok;
    };
    const std::string head = R"({"id":"1","action":"a","type":"response","data":)";
    const Case cases[] = {
        {"gains options", head + R"({"status":"success","data":{"documentID":"d"}}})",
         R"({"id":"1","action":"a","type":"response","data":{"status":"success","data":{"documentID":"d","options":{"nonce":"N"}}}})",
         true},
        {"keeps other options, overwrites nonce",
         head + R"({"data":{"options":{"z":1,"nonce":"old"}},"status":"success"}})",
         R"({"id":"1","action":"a","type":"response","data":{"status":"success","data":{"options":{"nonce":"N","z":1}}}})",
         true},
        {"inner data is an array", head + R"({"status":"success","data":[1]}})", "Response data is not an object",
         false},
        {"no inner data", head + R"({"status":"success"}})", "Response data is not an object", false},
        {"array body", head + R"(["success",{"data":{}}]})", "Response data is not an object", false},
        {"options is a string", head + R"({"status":"success","data":{"options":"x"}}})",
         "Failed to create/access options object", false},
        {"failure response", head + R"({"status":"failure","data":{}}})", "Expected Response::Success variant", false},
        {"request", R"({"id":"1","action":"a","type":"request","data":{"data":{}}})",
         "Expected Response::Success variant", false},
        {"not a message", "{}", "missing field `id` at line 1 column 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = send_augmented_response(c.text, "N");
        ASSERT_EQ(static_cast<bool>(result), c.ok);
        EXPECT_EQ(c.ok ? *result : result.error(), c.result);
    }
}

}  // namespace
}  // namespace pellory_host::document_api::nonce
