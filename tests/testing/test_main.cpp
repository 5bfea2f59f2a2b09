// The entry of every test program: GoogleTest's, with what each test process needs set once.
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    // A write to a peer that has gone (a host's standard input, a closed pipe, a socket under TLS)
    // fails with EPIPE instead of ending the test's process. The hosts the tests start run with the
    // default action again (e2e/support/host_process.cpp).
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
