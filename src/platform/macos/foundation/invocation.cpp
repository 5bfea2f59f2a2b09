/*
 * Looks up a method's type encoding at run time and uses it to send a message whose signature the
 * caller did not fix at compile time. An invocation is created from a signature, given a target, a
 * selector and perhaps one argument, then invoked, after which the result can be read. Argument
 * and result live in variants, and the encoding string decides which alternative is used. Sends to
 * the main thread bypass invocations and go through the main dispatch queue.
 */
#include "platform/macos/foundation/invocation.h"

#include "platform/macos/dispatch/dispatch.h"
#include "platform/macos/foundation/thread.h"
#include "platform/macos/objc/objc_blocks.h"
#include "support/fatal.h"

namespace macos {

using objc::BOOL;
using objc::id;

std::optional<NSMethodSignature> methodSignatureForSelector(id obj, objc::SEL selector) {
    objc::Method* m = obj ? objc::class_getInstanceMethod(objc::object_getClass(obj), selector) : nullptr;
    if (!m) return std::nullopt;
    return NSMethodSignature(objc::method_getTypeEncoding(m));
}

void performSelector(id obj, objc::SEL selector) {
    auto signature = methodSignatureForSelector(obj, selector);
    if (!signature) objc::send<void>(obj, selector);  // stops the program as an unknown selector does
    auto invocation = NSInvocation::invocationWithMethodSignature(*signature);
    invocation.setTarget(obj);
    invocation.setSelector(selector);
    invocation.invoke();
}

void performSelectorOnMainThread(id obj, objc::SEL selector, id argument, bool waitUntilDone) {
    objc::message_sent("performSelectorOnMainThread:withObject:waitUntilDone:");
    // A synchronous dispatch to the main queue from the main thread would wait for itself, so this
    // case sends directly.
    if (waitUntilDone && NSThread::isMainThread()) {
        objc::send<void, id>(obj, selector, argument);
        return;
    }
    // The step captures these strong references by value, so both objects outlive this call when
    // the block is only queued.
    auto receiver = objc::Strong<objc::Object>::retain(obj);
    auto kept = objc::Strong<objc::Object>::retain(argument);
    auto step = [receiver, kept, selector] { objc::send<void, id>(receiver.get(), selector, kept.get()); };
    if (waitUntilDone)
        dispatch_sync(dispatch_get_main_queue(), step);
    else
        dispatch_async(dispatch_get_main_queue(), step);
}

NSInvocation NSInvocation::invocationWithMethodSignature(NSMethodSignature signature) {
    return NSInvocation(std::move(signature));
}

void NSInvocation::check_index(int index) const {
    // Each character of the encoding stands for one type, the first being the result: "v@:@" has
    // three arguments and accepts index 2, while "v@:" has two and is refused at any index.
    if (index != 2 || signature_.numberOfArguments() != 3)
        support::fatal("NSInvocation: argument index " + std::to_string(index) + " out of range for " +
                       signature_.types());
}

void NSInvocation::setArgument(BOOL value, int index) {
    check_index(index);
    argument_ = value;
}
void NSInvocation::setArgument(double value, int index) {
    check_index(index);
    argument_ = value;
}
void NSInvocation::setArgument(id value, int index) {
    check_index(index);
    // The flag is read when the argument is stored, so retainArguments has to come before this
    // call for the object to be held.
    if (retain_) {
        argument_ = objc::Strong<objc::Object>::retain(value);
    } else {
        argument_ = value;
    }
}

void NSInvocation::invoke() {
    const std::string& t = signature_.types();
    // The object sits in the variant as a strong reference or as a bare pointer, depending on
    // retain_ when it was set.
    auto object_argument = [&]() -> id {
        if (auto* s = std::get_if<objc::Strong<objc::Object>>(&argument_)) return s->get();
        if (auto* p = std::get_if<id>(&argument_)) return *p;
        return nullptr;
    };
    // Each encoding needs a send with matching C++ types. An argument that was never set, or was
    // set with another type, goes out as NO, 0.0 or nil.
    if (t == "v@:") {
        objc::send<void>(target_, selector_);
    } else if (t == "v@:c") {
        auto* v = std::get_if<BOOL>(&argument_);
        objc::send<void, BOOL>(target_, selector_, v ? *v : objc::NO);
    } else if (t == "v@:d") {
        auto* v = std::get_if<double>(&argument_);
        objc::send<void, double>(target_, selector_, v ? *v : 0.0);
    } else if (t == "v@:@") {
        objc::send<void, id>(target_, selector_, object_argument());
    } else if (t == "c@:") {
        result_ = objc::send<BOOL>(target_, selector_);
    } else if (t == "d@:") {
        result_ = objc::send<double>(target_, selector_);
    } else if (t == "Q@:") {
        result_ = objc::send<std::uint64_t>(target_, selector_);
    } else if (t == "@@:") {
        result_ = objc::send<id>(target_, selector_);
    } else {
        support::fatal("NSInvocation: unsupported type encoding " + t + " for " + selector_.name());
    }
}

// Before invoke the variant is empty and *out stays untouched, so callers should initialise it.
void NSInvocation::getReturnValue(BOOL* out) const {
    if (auto* v = std::get_if<BOOL>(&result_)) *out = *v;
}
void NSInvocation::getReturnValue(double* out) const {
    if (auto* v = std::get_if<double>(&result_)) *out = *v;
}
void NSInvocation::getReturnValue(std::uint64_t* out) const {
    if (auto* v = std::get_if<std::uint64_t>(&result_)) *out = *v;
}
void NSInvocation::getReturnValue(id* out) const {
    if (auto* v = std::get_if<id>(&result_)) *out = *v;
}

}  // namespace macos
