#include "bridges/document_api/connection_threads.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <future>
#include <string>

namespace {

using pellory_host::document_api::connection_threads::ConnectionThreads;
using pellory_host::document_api::connection_threads::Place;

// The name of the thread that runs what is posted to the place's executor.
std::string thread_of(const Place& place) {
    std::promise<std::string> name;
    asio::post(place.executor, [&] {
        char text[16] = {};
        pthread_getname_np(pthread_self(), text, sizeof text);
        name.set_value(text);
    });
    return name.get_future().get();
}

TEST(ConnectionThreads, EachConnectionGoesToTheThreadServingTheFewestTheServersOwnFirst) {
    asio::io_context server;
    ConnectionThreads threads(server.get_executor(), 2);

    Place first = threads.take();
    EXPECT_TRUE(first.executor == asio::any_io_executor(server.get_executor()));  // a lone client
    Place second = threads.take();
    Place third = threads.take();
    EXPECT_EQ(thread_of(second), "doc-connection");
    EXPECT_EQ(thread_of(third), "doc-connection");
    EXPECT_FALSE(second.executor == third.executor);
    EXPECT_TRUE(threads.take().executor == first.executor);  // all serve one: the server's own again

    // A connection that ends frees its place for the next.
    second.seat.reset();
    EXPECT_TRUE(threads.take().executor == second.executor);
}

}  // namespace
