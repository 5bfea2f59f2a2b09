#pragma once
// A set of delegates of one interface, held weakly, to which a call can be broadcast. Not
// locked: calls on one instance must not overlap (the completion forms accept their callbacks
// from any thread).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "native/lock.h"
#include "native/sequence.h"
#include "platform/macos/dispatch/dispatch.h"
#include "platform/macos/foundation/ns_hash_table.h"

namespace native {

template <class Delegate>
class DelegateSubscription {
public:
    virtual ~DelegateSubscription() = default;
    virtual void add(const std::shared_ptr<Delegate>& delegate) = 0;
    virtual void remove(const std::shared_ptr<Delegate>& delegate) = 0;
};

template <class T>
class MulticastDelegate : public DelegateSubscription<T> {
public:
    using Member = std::shared_ptr<T>;

    MulticastDelegate() : delegates(macos::NSHashTable<T>::weakObjectsHashTable()) {}

    void add(const Member& delegate) override { delegates->addObject(delegate); }
    void remove(const Member& delegate) override { delegates->removeObject(delegate); }
    void removeAll() { delegates->removeAllObjects(); }
    // True when the table counts nothing (a destroyed member may still be counted).
    bool isEmpty() const { return delegates->count() == 0; }
    bool hasActiveListeners() const { return !delegates->allObjects().empty(); }
    // The live members, in the table's order.
    std::vector<Member> actives() const { return sequence::compactMap<Member>(delegates->allObjects()); }

    template <class Body>
    void execute(Body body) const {
        for (const auto& member : actives()) body(member);
    }

    template <class R, class Combine, class Transform>
    R reduce(R initial, Combine combine, Transform transform) const {
        R running = std::move(initial);
        for (const auto& member : actives()) running = combine(running, transform(member));
        return running;
    }

    // Runs the predicate on every member (no early stop); true when all said true, or none.
    template <class Pred>
    bool allSucceeded(Pred pred) const {
        bool all = true;
        for (const auto& member : actives()) all = pred(member) && all;
        return all;
    }

    // Runs the predicate on every member (no early stop); true when any said true.
    template <class Pred>
    bool atLeastOneSucceeded(Pred pred) const {
        bool any = false;
        for (const auto& member : actives()) any = pred(member) || any;
        return any;
    }

    // One block on `on` that runs `execute` with the body; it holds the set and the body.
    void executeAsync(macos::dispatch_queue_t on, std::function<void(const Member&)> body) const {
        macos::dispatch_async(on, [table = delegates, body = std::move(body)] {
            for (const auto& member : sequence::compactMap<Member>(table->allObjects())) body(member);
        });
    }

    // Calls the body with each member and a done callback; the completion handler runs once,
    // after the loop and every done callback, on the thread of the last one.
    void executeAsync(std::function<void()> completionHandler,
                      const std::function<void(const Member&, std::function<void()> done)>& body) const {
        auto pending = std::make_shared<std::atomic<std::int32_t>>(1);
        auto done = [pending, completionHandler] {
            if (pending->fetch_sub(1, std::memory_order_acq_rel) == 1) completionHandler();
        };
        for (const auto& member : actives()) {
            pending->fetch_add(1, std::memory_order_acq_rel);
            body(member, done);
        }
        done();
    }

    // The same, combining each member's result into a cell that starts as `initial`, in the
    // order results arrive; the completion handler receives the combined value.
    template <class R>
    void reduceAsync(R initial, std::function<R(const R&, const R&)> combine, std::function<void(R)> completionHandler,
                     const std::function<void(const Member&, std::function<void(R)> result)>& body) const {
        struct Cell {
            Lock lock;
            R value;
        };
        auto cell = std::shared_ptr<Cell>(new Cell{Lock(), std::move(initial)});
        auto pending = std::make_shared<std::atomic<std::int32_t>>(1);
        auto finish = [pending, cell, completionHandler] {
            if (pending->fetch_sub(1, std::memory_order_acq_rel) == 1)
                completionHandler(cell->lock.sync([&] { return cell->value; }));
        };
        for (const auto& member : actives()) {
            pending->fetch_add(1, std::memory_order_acq_rel);
            body(member, [cell, combine, finish](R value) {
                cell->lock.sync([&] { cell->value = combine(cell->value, value); });
                finish();
            });
        }
        finish();
    }

private:
    std::shared_ptr<macos::NSHashTable<T>> delegates;
};

}  // namespace native
