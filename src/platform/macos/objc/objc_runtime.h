#pragma once
// The object runtime: named classes with per-class selector tables, superclass lookup, methods
// added and exchanged at run time, responds-to, instance variables, associated objects, weak
// references and reference counting. Every stand-in AppKit object derives from objc::Object, so a
// class declared at run time can override a method of a stand-in class, and a method exchange
// changes what the stand-in itself calls.
//
// A method implementation is a plain function whose first two parameters are the receiver and the
// selector: R (*)(id, SEL, Args...). Sending a message with send<R>(obj, sel, args...) checks that
// the implementation found has exactly that signature and stops the program when it has not or
// when no class on the chain answers the selector.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace objc {

class Object;
class Class;
using id = Object*;
using BOOL = bool;
inline constexpr BOOL YES = true;
inline constexpr BOOL NO = false;

// A selector: an interned name. Equal names give the same selector.
class SEL {
public:
    SEL() = default;
    const std::string& name() const;
    bool operator==(const SEL& other) const { return name_ == other.name_; }
    bool operator!=(const SEL& other) const { return name_ != other.name_; }
    explicit operator bool() const { return name_ != nullptr; }
    const void* key() const { return name_; }

private:
    friend SEL sel_registerName(std::string_view name);
    explicit SEL(const std::string* name) : name_(name) {}
    const std::string* name_ = nullptr;
};

SEL sel_registerName(std::string_view name);
inline SEL sel(std::string_view name) { return sel_registerName(name); }

// The body of an implementation made from a block: a callable that captured what it needs.
struct Block {
    virtual ~Block() = default;
};

template <class R, class... A>
struct BlockOf : Block {
    explicit BlockOf(std::function<R(id, A...)> f) : body(std::move(f)) {}
    std::function<R(id, A...)> body;
};

// A method implementation together with its signature. An implementation made from a block
// carries the block and is called through it (the selector is not passed on).
struct IMP {
    void (*fn)() = nullptr;
    std::type_index signature = typeid(void);
    std::shared_ptr<const Block> block;
    explicit operator bool() const { return fn != nullptr; }
};

template <class R, class... A>
IMP imp(R (*fn)(id, SEL, A...)) {
    return IMP{reinterpret_cast<void (*)()>(fn), std::type_index(typeid(R(*)(id, SEL, A...))), nullptr};
}

struct Method {
    SEL name;
    IMP implementation;
    std::string types;
};

struct Ivar {
    std::string name;
    std::size_t size = 0;
    std::size_t alignment = 0;
    std::string types;
    std::size_t index = 0;  // position among all ivars of the class and its superclasses
};

struct Protocol {
    std::string name;
};

// Makes the C++ object behind an instance of a class (stand-in classes install one; their
// subclasses inherit it).
using InstanceFactory = Object* (*)(Class* cls);

// Policies of associated objects.
enum class AssociationPolicy { Assign, RetainNonatomic, Retain, CopyNonatomic, Copy };

class Object {
public:
    explicit Object(Class* isa);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Class* isa() const { return isa_.load(std::memory_order_acquire); }
    void set_isa(Class* cls) { isa_.store(cls, std::memory_order_release); }

    Object* retain();
    // The last release sends dealloc to the object.
    void release();
    std::size_t retain_count() const { return refs_.load(std::memory_order_acquire); }

private:
    friend struct ObjectInternals;
    std::atomic<Class*> isa_;
    std::atomic<std::size_t> refs_{1};
    std::mutex mu_;  // guards the fields below
    std::vector<std::uintptr_t> ivars_;
    std::vector<std::pair<const void*, std::pair<id, bool>>> associated_;  // key, (value, retained)
    std::shared_ptr<struct WeakCell> weak_;
};

// A class is itself an object: its isa is its metaclass, which holds the class methods.
class Class : public Object {
public:
    const std::string& name() const { return name_; }
    Class* superclass() const { return superclass_; }
    bool is_metaclass() const { return is_meta_; }
    bool registered() const { return registered_.load(std::memory_order_acquire); }

private:
    friend struct ClassInternals;
    Class(std::string name, Class* superclass, Class* metaclass, bool is_meta);
    std::string name_;
    Class* superclass_;
    bool is_meta_;
    std::atomic<bool> registered_{false};
    InstanceFactory factory_ = nullptr;
    std::vector<std::unique_ptr<Method>> methods_;  // guarded by the runtime lock
    std::vector<Ivar> ivars_;
    std::vector<const Protocol*> protocols_;
};

// ---- classes -------------------------------------------------------------------------------
// A class that is registered or being built under that name: nullptr when none.
Class* objc_getClass(std::string_view name);
Class* objc_lookUpClass(std::string_view name);
// Allocates a class pair; nullptr when the name is taken.
Class* objc_allocateClassPair(Class* superclass, std::string_view name, std::size_t extra_bytes = 0);
void objc_registerClassPair(Class* cls);
// For stand-in classes: the factory that makes the C++ object of an instance.
void class_setInstanceFactory(Class* cls, InstanceFactory factory);
const char* class_getName(Class* cls);
Class* class_getSuperclass(Class* cls);
Class* object_getClass(id obj);
bool class_isMetaClass(Class* cls);
bool class_addMethod(Class* cls, SEL name, IMP imp, std::string_view types);
// Adds the method or replaces the class's own implementation; answers the previous own one.
IMP class_replaceMethod(Class* cls, SEL name, IMP imp, std::string_view types);
// The method of the class or of its nearest superclass that has one; nullptr when none.
Method* class_getInstanceMethod(Class* cls, SEL name);
Method* class_getClassMethod(Class* cls, SEL name);
IMP class_getMethodImplementation(Class* cls, SEL name);
bool class_respondsToSelector(Class* cls, SEL name);
IMP method_getImplementation(Method* m);
IMP method_setImplementation(Method* m, IMP imp);
void method_exchangeImplementations(Method* a, Method* b);
SEL method_getName(Method* m);
// Instance variables may be added only before the class is registered.
bool class_addIvar(Class* cls, std::string_view name, std::size_t size, std::size_t alignment, std::string_view types);
const Ivar* class_getInstanceVariable(Class* cls, std::string_view name);
Protocol* objc_getProtocol(std::string_view name);
// Declares a protocol known to the platform (the stand-ins declare theirs).
Protocol* objc_declareProtocol(std::string_view name);
bool class_addProtocol(Class* cls, Protocol* protocol);
bool class_conformsToProtocol(Class* cls, Protocol* protocol);
bool class_isSubclassOf(Class* cls, Class* ancestor);

// A new instance with one reference (the caller owns it); its ivars are zero.
id class_createInstance(Class* cls);

// ---- objects ---------------------------------------------------------------------------------
bool object_isKindOfClass(id obj, Class* cls);
bool object_respondsToSelector(id obj, SEL name);
std::uintptr_t object_getIvarWord(id obj, const Ivar* ivar);
void object_setIvarWord(id obj, const Ivar* ivar, std::uintptr_t word);

template <class T>
T ivar_get(id obj, std::string_view name);
template <class T>
void ivar_set(id obj, std::string_view name, T value);

void objc_setAssociatedObject(id obj, const void* key, id value, AssociationPolicy policy);
id objc_getAssociatedObject(id obj, const void* key);
void objc_removeAssociatedObjects(id obj);

// Weak references: a cell that stops resolving once its object starts deallocating.
class WeakRef {
public:
    WeakRef() = default;
    explicit WeakRef(id obj);
    // A retained reference (+1) or nullptr when the object is gone.
    id load_retained() const;
    bool expired() const;

private:
    std::shared_ptr<WeakCell> cell_;
};

// ---- messages --------------------------------------------------------------------------------
namespace detail {
[[noreturn]] void unrecognized_selector(id obj, SEL name);
[[noreturn]] void wrong_signature(id obj, SEL name);
IMP lookup(Class* cls, SEL name);
// Whether a test armed an action for a message (testing_objc.h); nothing else reads it.
extern std::atomic<bool> g_message_action_armed;
void run_message_action(std::string_view selector);
}  // namespace detail

// Marks the sending of a message that a platform object may raise in. Every message sent
// through the runtime passes here, and so do the stand-in's plain methods that stand for such a
// message; a test can make the next one raise (testing_objc.h).
inline void message_sent(std::string_view selector) {
    if (detail::g_message_action_armed.load(std::memory_order_relaxed)) detail::run_message_action(selector);
}

// Calls an implementation directly (an original kept across an exchange), checking its signature.
template <class R, class... A>
R call_imp(IMP implementation, id obj, SEL name, A... args) {
    if (!implementation) detail::unrecognized_selector(obj, name);
    if (detail::g_message_action_armed.load(std::memory_order_relaxed) && name) detail::run_message_action(name.name());
    if (implementation.signature != std::type_index(typeid(R(*)(id, SEL, A...)))) detail::wrong_signature(obj, name);
    if (implementation.block)
        return static_cast<const BlockOf<R, A...>&>(*implementation.block).body(obj, std::move(args)...);
    return reinterpret_cast<R (*)(id, SEL, A...)>(implementation.fn)(obj, name, std::move(args)...);
}

template <class R, class... A>
R send_from(Class* start, id obj, SEL name, A... args) {
    return call_imp<R, A...>(detail::lookup(start, name), obj, name, std::move(args)...);
}

// Sends a message: the implementation of the receiver's class (or its nearest superclass).
template <class R, class... A>
R send(id obj, SEL name, A... args) {
    return send_from<R, A...>(object_getClass(obj), obj, name, std::move(args)...);
}

// Sends a message to the implementation of the given class's superclass.
template <class R, class... A>
R send_super(id obj, Class* cls, SEL name, A... args) {
    return send_from<R, A...>(class_getSuperclass(cls), obj, name, std::move(args)...);
}

template <class R, class... A>
R send(id obj, std::string_view name, A... args) {
    return send<R, A...>(obj, sel_registerName(name), std::move(args)...);
}

// ---- owned references ------------------------------------------------------------------------
// A strong reference: retains on copy, releases on destruction.
template <class T>
class Strong {
public:
    Strong() = default;
    Strong(std::nullptr_t) {}
    // Takes over a reference the caller owns (+1).
    static Strong adopt(T* p) {
        Strong s;
        s.p_ = p;
        return s;
    }
    // Retains p.
    static Strong retain(T* p) {
        if (p) p->retain();
        return adopt(p);
    }
    Strong(const Strong& o) : p_(o.p_) {
        if (p_) p_->retain();
    }
    Strong(Strong&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Strong(Strong<U> o) : p_(o.take()) {}
    Strong& operator=(Strong o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Strong() { reset(); }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives up ownership without releasing (+1 to the caller).
    T* take() { return std::exchange(p_, nullptr); }
    bool operator==(const Strong& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

// The C++ object of a stand-in class, or nullptr when obj is of another kind.
template <class T>
T* cast(id obj) {
    return dynamic_cast<T*>(obj);
}

// ---- templates -------------------------------------------------------------------------------
template <class T>
T ivar_get(id obj, std::string_view name) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(std::uintptr_t));
    const Ivar* iv = class_getInstanceVariable(object_getClass(obj), name);
    std::uintptr_t word = object_getIvarWord(obj, iv);
    T out;
    std::memcpy(&out, &word, sizeof(T));
    return out;
}

template <class T>
void ivar_set(id obj, std::string_view name, T value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(std::uintptr_t));
    const Ivar* iv = class_getInstanceVariable(object_getClass(obj), name);
    std::uintptr_t word = 0;
    std::memcpy(&word, &value, sizeof(T));
    object_setIvarWord(obj, iv, word);
}

}  // namespace objc
