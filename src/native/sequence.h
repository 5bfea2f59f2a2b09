#pragma once
// Generic operations on any sequence (anything that can be walked in order with begin/end).
// None changes the sequence; a parameter that throws stops the operation and the exception
// reaches the caller.

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace native::sequence {

template <class Seq>
using Element = std::ranges::range_value_t<Seq>;

namespace detail {

template <class T>
struct is_shared_ptr : std::false_type {};
template <class T>
struct is_shared_ptr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... T>
struct is_variant<std::variant<T...>> : std::true_type {};
template <class Target, class Variant>
struct variant_holds : std::false_type {};
template <class Target, class... T>
struct variant_holds<Target, std::variant<T...>> : std::disjunction<std::is_same<Target, T>...> {};

// The element converted to Target, when it can be: a shared object of another static type by a
// checked cast, one alternative of a variant, or any value that converts implicitly.
template <class Target, class E>
std::optional<Target> convert(const E& element) {
    if constexpr (is_shared_ptr<E>::value && is_shared_ptr<Target>::value) {
        auto cast = std::dynamic_pointer_cast<typename Target::element_type>(element);
        if (!cast) return std::nullopt;
        return Target(std::move(cast));
    } else if constexpr (is_variant<E>::value) {
        if constexpr (variant_holds<Target, E>::value) {
            if (auto* p = std::get_if<Target>(&element)) return *p;
        }
        return std::nullopt;
    } else if constexpr (std::is_convertible_v<const E&, Target>) {
        return Target(element);
    } else {
        return std::nullopt;
    }
}

// The adjacent pairs (a, b), from two walks one element apart; true when `holds` is true for all.
template <class Seq, class Pair>
bool every_adjacent_pair(const Seq& seq, Pair holds) {
    auto a = std::ranges::begin(seq);
    auto end = std::ranges::end(seq);
    if (a == end) return true;
    auto b = std::next(a);
    for (; b != end; ++a, ++b)
        if (!holds(*a, *b)) return false;
    return true;
}

}  // namespace detail

// True when every element that fails `over` comes before every one that satisfies it.
template <class Seq, class Pred>
bool isPartitioned(const Seq& seq, Pred over) {
    return detail::every_adjacent_pair(seq, [&](const auto& a, const auto& b) { return !over(a) || over(b); });
}

template <class Seq, class Rel>
bool isSorted(const Seq& seq, Rel by) {
    return detail::every_adjacent_pair(seq, [&](const auto& a, const auto& b) { return by(a, b); });
}

template <class Target, class Seq>
std::optional<Target> first(const Seq& seq) {
    for (const auto& e : seq)
        if (auto converted = detail::convert<Target>(e)) return converted;
    return std::nullopt;
}

template <class Seq, class Body>
const Seq& performOnEach(const Seq& seq, Body body) {
    for (const auto& e : seq) body(e);
    return seq;
}

template <class Seq>
std::vector<Element<Seq>> toArray(const Seq& seq) {
    return std::vector<Element<Seq>>(std::ranges::begin(seq), std::ranges::end(seq));
}

template <class Seq>
auto compact(const Seq& seq) {
    std::vector<typename Element<Seq>::value_type> out;
    for (const auto& e : seq)
        if (e) out.push_back(*e);
    return out;
}

template <class Target, class Seq>
std::vector<Target> compactMap(const Seq& seq) {
    std::vector<Target> out;
    for (const auto& e : seq)
        if (auto converted = detail::convert<Target>(e)) out.push_back(std::move(*converted));
    return out;
}

// The elements for which `not_` is false.
template <class Seq, class Pred>
std::vector<Element<Seq>> filter(const Seq& seq, Pred not_) {
    std::vector<Element<Seq>> out;
    for (const auto& e : seq)
        if (!not_(e)) out.push_back(e);
    return out;
}

template <class Seq, class Key, class Order>
std::vector<Element<Seq>> sorted(const Seq& seq, Key by, Order order) {
    auto out = toArray(seq);
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return order(by(a), by(b)); });
    return out;
}

// The element whose member (a pointer to member) is smallest; none for an empty sequence.
template <class Seq, class Member>
std::optional<Element<Seq>> min(const Seq& seq, Member by) {
    std::optional<Element<Seq>> best;
    for (const auto& e : seq)
        if (!best || std::invoke(by, e) < std::invoke(by, *best)) best = e;
    return best;
}

template <class Seq, class Member>
std::optional<Element<Seq>> max(const Seq& seq, Member by) {
    std::optional<Element<Seq>> best;
    for (const auto& e : seq)
        if (!best || std::invoke(by, *best) < std::invoke(by, e)) best = e;
    return best;
}

template <class Seq>
std::unordered_set<Element<Seq>> unique(const Seq& seq) {
    return std::unordered_set<Element<Seq>>(std::ranges::begin(seq), std::ranges::end(seq));
}

template <class Seq>
std::vector<Element<Seq>> uniquePreservingOrder(const Seq& seq) {
    std::unordered_set<Element<Seq>> seen;
    std::vector<Element<Seq>> out;
    for (const auto& e : seq)
        if (seen.insert(e).second) out.push_back(e);
    return out;
}

template <class Seq, class Key>
auto grouped(const Seq& seq, Key by) {
    using K = std::decay_t<std::invoke_result_t<Key, const Element<Seq>&>>;
    std::unordered_map<K, std::vector<Element<Seq>>> out;
    for (const auto& e : seq) out[by(e)].push_back(e);
    return out;
}

// (key, value) pairs into a dictionary; a repeated key takes the later value.
template <class Seq>
auto toDictionary(const Seq& seq) {
    using P = Element<Seq>;
    std::unordered_map<std::tuple_element_t<0, P>, std::tuple_element_t<1, P>> out;
    for (const auto& [k, v] : seq) out.insert_or_assign(k, v);
    return out;
}

template <class Seq, class Combine>
auto toDictionary(const Seq& seq, Combine uniquingKeysWith) {
    using P = Element<Seq>;
    std::unordered_map<std::tuple_element_t<0, P>, std::tuple_element_t<1, P>> out;
    for (const auto& [k, v] : seq) {
        auto it = out.find(k);
        if (it == out.end()) {
            out.emplace(k, v);
        } else {
            it->second = uniquingKeysWith(it->second, v);
        }
    }
    return out;
}

// Element i is (a[i], b[i], c[i]); ends with the shortest input. Lazy: the inputs must outlive it.
template <class A, class B, class C>
auto zip(const A& a, const B& b, const C& c) {
    return std::views::iota(std::size_t{0}) |
           std::views::take(std::min({std::ranges::distance(a), std::ranges::distance(b), std::ranges::distance(c)})) |
           std::views::transform([&a, &b, &c](std::size_t i) {
               return std::tuple(*std::next(std::ranges::begin(a), i), *std::next(std::ranges::begin(b), i),
                                 *std::next(std::ranges::begin(c), i));
           });
}

template <class A, class B, class C, class D>
auto zip(const A& a, const B& b, const C& c, const D& d) {
    auto n = std::min(
        {std::ranges::distance(a), std::ranges::distance(b), std::ranges::distance(c), std::ranges::distance(d)});
    return std::views::iota(std::size_t{0}) | std::views::take(n) |
           std::views::transform([&a, &b, &c, &d](std::size_t i) {
               return std::tuple(*std::next(std::ranges::begin(a), i), *std::next(std::ranges::begin(b), i),
                                 *std::next(std::ranges::begin(c), i), *std::next(std::ranges::begin(d), i));
           });
}

}  // namespace native::sequence
