#pragma once
// Foundation's NSMethodSignature and NSInvocation: a message built at run time from a method's
// type encoding, for code that calls a method only when the receiver has it. The argument and
// result types that an invocation carries are BOOL (c), double (d), an unsigned 64-bit integer
// (Q) and an object (@); at most one argument after the receiver and the selector.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/macos/objc/objc_runtime.h"

namespace macos {

class NSMethodSignature {
public:
    explicit NSMethodSignature(std::string types) : types_(std::move(types)) {}
    const std::string& types() const { return types_; }
    // Arguments including the receiver and the selector.
    std::size_t numberOfArguments() const { return types_.size() >= 1 ? types_.size() - 1 : 0; }
    char methodReturnType() const { return types_.empty() ? 'v' : types_[0]; }

private:
    std::string types_;
};

// The signature of the method the object's class answers for the selector; none when it has none.
std::optional<NSMethodSignature> methodSignatureForSelector(objc::id obj, objc::SEL selector);

// Sends a method without arguments whose result is ignored.
void performSelector(objc::id obj, objc::SEL selector);

// Sends the one-argument message (void (id)) on the main thread: at once when called there with
// wait, else from the main queue, the receiver and the argument retained until then; with wait
// from another thread the caller waits for it.
void performSelectorOnMainThread(objc::id obj, objc::SEL selector, objc::id argument, bool waitUntilDone);

class NSInvocation {
public:
    using Value = std::variant<std::monostate, objc::BOOL, double, std::uint64_t, objc::Strong<objc::Object>, objc::id>;

    static NSInvocation invocationWithMethodSignature(NSMethodSignature signature);

    // Keeps an object argument alive for as long as the invocation lives.
    void retainArguments() { retain_ = true; }
    void setTarget(objc::id target) { target_ = target; }
    void setSelector(objc::SEL selector) { selector_ = selector; }
    // Index 2: the first argument after the receiver and the selector.
    void setArgument(objc::BOOL value, int index);
    void setArgument(double value, int index);
    void setArgument(objc::id value, int index);
    // Sends the message. Stops the program for a type encoding it cannot carry.
    void invoke();
    // Copies the result into *out when it has that type; leaves *out alone otherwise.
    void getReturnValue(objc::BOOL* out) const;
    void getReturnValue(double* out) const;
    void getReturnValue(std::uint64_t* out) const;
    void getReturnValue(objc::id* out) const;

private:
    explicit NSInvocation(NSMethodSignature signature) : signature_(std::move(signature)) {}
    void check_index(int index) const;
    NSMethodSignature signature_;
    objc::id target_ = nullptr;
    objc::SEL selector_;
    bool retain_ = false;
    Value argument_;
    Value result_;
};

}  // namespace macos
