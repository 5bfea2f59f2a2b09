#include "native/sequence.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

namespace seq = native::sequence;

TEST(Sequence, OrderTestsLookAtAdjacentPairs) {
    auto even = [](int v) { return v % 2 == 0; };
    struct Case {
        std::vector<int> values;
        bool partitioned_by_even, strictly_increasing, non_decreasing;
    };
    const std::vector<Case> cases = {
        {{}, true, true, true},        {{5}, true, true, true},        {{1, 3, 2, 4}, true, false, false},
        {{2, 1}, false, false, false}, {{1, 1, 2}, true, false, true}, {{1, 2, 3}, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        std::list<int> walked(c.values.begin(), c.values.end());  // two walks of a non-array
        EXPECT_EQ(seq::isPartitioned(walked, even), c.partitioned_by_even);
        EXPECT_EQ(seq::isSorted(walked, std::less<>()), c.strictly_increasing);
        EXPECT_EQ(seq::isSorted(walked, std::less_equal<>()), c.non_decreasing);
    }
}

TEST(Sequence, ConversionsKeepOrderAndSkipOtherTypes) {
    using Value = std::variant<int, std::string>;
    std::vector<Value> mixed = {std::string("a"), 1, std::string("b"), 2, 3};
    EXPECT_EQ(seq::compactMap<int>(mixed), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seq::first<std::string>(mixed), "a");
    EXPECT_EQ(seq::first<double>(std::vector<Value>{}), std::nullopt);

    struct Base {
        virtual ~Base() = default;
    };
    struct Derived : Base {
        int n = 0;
    };
    auto d1 = std::make_shared<Derived>();
    auto d2 = std::make_shared<Derived>();
    std::vector<std::shared_ptr<Base>> objects = {d1, std::make_shared<Base>(), d2};
    EXPECT_EQ(seq::compactMap<std::shared_ptr<Derived>>(objects), (std::vector<std::shared_ptr<Derived>>{d1, d2}));

    std::vector<std::optional<int>> optionals = {1, std::nullopt, 3};
    EXPECT_EQ(seq::compact(optionals), (std::vector<int>{1, 3}));
}

TEST(Sequence, CollectionsFromSequences) {
    std::vector<int> v = {3, 1, 3, 2, 1};
    EXPECT_EQ(seq::uniquePreservingOrder(v), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(seq::unique(v).size(), 3u);
    EXPECT_EQ(seq::filter(v, [](int x) { return x == 3; }), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(seq::sorted(
                  v, [](int x) { return -x; }, std::less<>()),
              (std::vector<int>{3, 3, 2, 1, 1}));
    auto groups = seq::grouped(v, [](int x) { return x % 2; });
    EXPECT_EQ(groups[1], (std::vector<int>{3, 1, 3, 1}));
    EXPECT_EQ(groups[0], (std::vector<int>{2}));

    std::vector<std::pair<std::string, int>> pairs = {{"k", 1}, {"j", 5}, {"k", 2}};
    EXPECT_EQ(seq::toDictionary(pairs).at("k"), 2);
    EXPECT_EQ(seq::toDictionary(pairs, [](int a, int b) { return a + b; }).at("k"), 3);

    int visited = 0;
    EXPECT_EQ(&seq::performOnEach(v, [&](int) { ++visited; }), &v);
    EXPECT_EQ(visited, 5);

    struct Item {
        int size;
    };
    std::vector<Item> items = {{4}, {1}, {9}};
    EXPECT_EQ(seq::min(items, &Item::size)->size, 1);
    EXPECT_EQ(seq::max(items, &Item::size)->size, 9);
    EXPECT_FALSE(seq::min(std::vector<Item>{}, &Item::size));
}

TEST(Sequence, ZipEndsWithTheShortestInput) {
    std::vector<int> a = {1, 2, 3};
    std::list<std::string> b = {"a", "b", "c", "d", "e"};
    std::vector<char> c = {'x', 'y'};
    std::vector<std::tuple<int, std::string, char>> triples;
    for (auto t : seq::zip(a, b, c)) triples.push_back(t);
    EXPECT_EQ(triples, (std::vector<std::tuple<int, std::string, char>>{{1, "a", 'x'}, {2, "b", 'y'}}));

    std::vector<double> d = {0.5, 1.5, 2.5, 3.5};
    int count = 0;
    for (auto [w, x, y, z] : seq::zip(a, b, d, a)) {
        EXPECT_EQ(w, z);
        ++count;
    }
    EXPECT_EQ(count, 3);
}

}  // namespace
