#include "native/multicast_delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

struct Listener {
    virtual ~Listener() = default;
    explicit Listener(bool answer = true) : answer(answer) {}
    bool answer;
    int asked = 0;
    bool ask() {
        ++asked;
        return answer;
    }
};

using Set = native::MulticastDelegate<Listener>;

TEST(MulticastDelegate, EmptySetAnswersAtOnce) {
    Set set;
    int calls = 0;
    set.execute([&](auto&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(set.reduce(7, std::plus<>(), [](auto&) { return 1; }), 7);
    EXPECT_TRUE(set.allSucceeded([](auto&) { return false; }));
    EXPECT_FALSE(set.atLeastOneSucceeded([](auto&) { return true; }));
    bool completed = false;
    set.executeAsync([&] { completed = true; }, [](auto&, auto done) { done(); });
    EXPECT_TRUE(completed);
    int reduced = -1;
    set.reduceAsync<int>(
        5, std::plus<int>(), [&](int r) { reduced = r; }, [](auto&, auto result) { result(1); });
    EXPECT_EQ(reduced, 5);
}

TEST(MulticastDelegate, HoldsMembersWeaklyAndOnce) {
    Set set;
    auto a = std::make_shared<Listener>();
    auto b = std::make_shared<Listener>();
    set.add(a);
    set.add(a);
    set.add(b);
    set.remove(a);
    EXPECT_EQ(set.actives(), (std::vector<std::shared_ptr<Listener>>{b}));

    b.reset();  // destroyed without being removed
    EXPECT_TRUE(set.actives().empty());
    EXPECT_FALSE(set.hasActiveListeners());
    EXPECT_FALSE(set.isEmpty());  // the table still counts it
    int calls = 0;
    set.execute([&](auto&) { ++calls; });
    EXPECT_EQ(calls, 0);
    set.removeAll();
    EXPECT_TRUE(set.isEmpty());
}

TEST(MulticastDelegate, PredicatesRunOnEveryMember) {
    Set set;
    std::vector<std::shared_ptr<Listener>> members = {
        std::make_shared<Listener>(false), std::make_shared<Listener>(true), std::make_shared<Listener>(true)};
    for (auto& m : members) set.add(m);
    EXPECT_FALSE(set.allSucceeded([](auto& l) { return l->ask(); }));
    EXPECT_TRUE(set.atLeastOneSucceeded([](auto& l) { return l->ask(); }));
    for (auto& m : members) EXPECT_EQ(m->asked, 2);
    EXPECT_EQ(set.reduce(0, std::plus<>(), [](auto& l) { return l->answer ? 1 : 0; }), 2);
}

TEST(MulticastDelegate, CompletionRunsOnceAfterTheLastLateCallback) {
    Set set;
    auto a = std::make_shared<Listener>();
    auto b = std::make_shared<Listener>();
    set.add(a);
    set.add(b);

    std::vector<std::function<void()>> dones;
    int completions = 0;
    set.executeAsync([&] { ++completions; }, [&](auto&, std::function<void()> done) { dones.push_back(done); });
    EXPECT_EQ(completions, 0);
    std::thread(dones[0]).join();
    EXPECT_EQ(completions, 0);
    std::thread(dones[1]).join();
    EXPECT_EQ(completions, 1);

    std::vector<std::function<void(int)>> results;
    std::vector<int> finals;
    set.reduceAsync<int>(
        100, std::plus<int>(), [&](int r) { finals.push_back(r); },
        [&](auto&, std::function<void(int)> result) { results.push_back(result); });
    std::thread t1([&] { results[0](3); });
    std::thread t2([&] { results[1](4); });
    t1.join();
    t2.join();
    EXPECT_EQ(finals, (std::vector<int>{107}));
}

}  // namespace
