#include "platform/macos/objc/objc_runtime.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "platform/macos/objc/objc_runtime_classes.h"
#include "support/fatal.h"

namespace objc {

struct WeakCell {
    std::mutex mu;
    Object* target = nullptr;
};

struct ObjectInternals {
    static std::mutex& mu(Object* o) { return o->mu_; }
    static std::vector<std::uintptr_t>& ivars(Object* o) { return o->ivars_; }
    static auto& associated(Object* o) { return o->associated_; }
    static std::shared_ptr<WeakCell>& weak(Object* o) { return o->weak_; }
    static std::atomic<std::size_t>& refs(Object* o) { return o->refs_; }
};

struct ClassInternals {
    static Class* make(std::string name, Class* super, Class* meta, bool is_meta) {
        return new Class(std::move(name), super, meta, is_meta);
    }
    static auto& methods(Class* c) { return c->methods_; }
    static auto& ivars(Class* c) { return c->ivars_; }
    static auto& protocols(Class* c) { return c->protocols_; }
    static InstanceFactory& factory(Class* c) { return c->factory_; }
    static std::atomic<bool>& registered(Class* c) { return c->registered_; }
};

namespace {

using CI = ClassInternals;
using OI = ObjectInternals;

struct Registry {
    std::recursive_mutex mu;
    std::map<std::string, Class*, std::less<>> classes;  // registered and under construction
    std::map<std::string, std::unique_ptr<Protocol>, std::less<>> protocols;
};

Registry& registry() {
    static Registry* r = new Registry();  // lives for the whole process
    return *r;
}

std::mutex& selector_mu() {
    static std::mutex* m = new std::mutex();
    return *m;
}

std::set<std::string, std::less<>>& selector_table() {
    static auto* s = new std::set<std::string, std::less<>>();
    return *s;
}

Class* g_root_class = nullptr;  // NSObject

Method* own_method(Class* cls, SEL name) {
    for (auto& m : CI::methods(cls))
        if (m->name == name) return m.get();
    return nullptr;
}

Method* find_method(Class* cls, SEL name) {
    for (Class* c = cls; c; c = c->superclass())
        if (Method* m = own_method(c, name)) return m;
    return nullptr;
}

std::size_t ivar_count(Class* cls) {
    std::size_t n = 0;
    for (Class* c = cls; c; c = c->superclass()) n += CI::ivars(c).size();
    return n;
}

Class* allocate_pair_locked(Class* superclass, std::string_view name) {
    auto& r = registry();
    if (r.classes.count(name)) return nullptr;
    Class* super_meta = superclass ? object_getClass(superclass) : nullptr;
    // A root class's metaclass inherits from the root class itself, as in the platform runtime.
    Class* meta = CI::make(std::string(name), super_meta ? super_meta : superclass, nullptr, true);
    Class* cls = CI::make(std::string(name), superclass, meta, false);
    r.classes.emplace(std::string(name), cls);
    return cls;
}

// NSObject, the root class.
id root_alloc(id self, SEL) { return class_createInstance(static_cast<Class*>(self)); }
id root_new(id self, SEL) {
    id obj = class_createInstance(static_cast<Class*>(self));
    return send<id>(obj, "init");
}
id root_init(id self, SEL) { return self; }
void root_dealloc(id self, SEL) { delete self; }
BOOL root_responds(id self, SEL, SEL name) { return object_respondsToSelector(self, name); }
BOOL root_is_kind(id self, SEL, Class* cls) { return object_isKindOfClass(self, cls); }
Class* root_class(id self, SEL) { return object_getClass(self); }
Class* root_superclass(id self, SEL) { return class_getSuperclass(object_getClass(self)); }
id root_retain(id self, SEL) { return self->retain(); }
void root_release(id self, SEL) { self->release(); }

Object* make_plain_object(Class* cls) { return new Object(cls); }

void load_root_class() {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    if (g_root_class) return;
    Class* cls = allocate_pair_locked(nullptr, "NSObject");
    Class* meta = object_getClass(cls);
    class_addMethod(meta, sel("alloc"), imp(&root_alloc), "@@:");
    class_addMethod(meta, sel("new"), imp(&root_new), "@@:");
    class_addMethod(cls, sel("init"), imp(&root_init), "@@:");
    class_addMethod(cls, sel("dealloc"), imp(&root_dealloc), "v@:");
    class_addMethod(cls, sel("respondsToSelector:"), imp(&root_responds), "c@::");
    class_addMethod(cls, sel("isKindOfClass:"), imp(&root_is_kind), "c@:#");
    class_addMethod(cls, sel("class"), imp(&root_class), "#@:");
    class_addMethod(cls, sel("superclass"), imp(&root_superclass), "#@:");
    class_addMethod(cls, sel("retain"), imp(&root_retain), "@@:");
    class_addMethod(cls, sel("release"), imp(&root_release), "v@:");
    CI::factory(cls) = &make_plain_object;
    objc_registerClassPair(cls);
    g_root_class = cls;
}

void ensure_loaded() {
    static std::atomic<bool> loaded{false};
    static std::recursive_mutex mu;
    static bool loading = false;
    if (loaded.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mu);
    if (loaded.load(std::memory_order_relaxed) || loading) return;  // loading: a nested call
    loading = true;
    load_root_class();
    detail::load_platform_classes();
    loaded.store(true, std::memory_order_release);
}

}  // namespace

// ---- selectors ---------------------------------------------------------------------------------
const std::string& SEL::name() const {
    static const std::string empty;
    return name_ ? *name_ : empty;
}

SEL sel_registerName(std::string_view name) {
    std::lock_guard lock(selector_mu());
    auto& table = selector_table();
    auto it = table.find(name);
    if (it == table.end()) it = table.emplace(name).first;
    return SEL(&*it);
}

// ---- objects -----------------------------------------------------------------------------------
Object::Object(Class* isa) : isa_(isa) {}

Object::~Object() {
    std::vector<id> to_release;
    {
        std::lock_guard lock(mu_);
        for (auto& [key, entry] : associated_)
            if (entry.second && entry.first) to_release.push_back(entry.first);
        associated_.clear();
    }
    for (id v : to_release) v->release();
}

Object* Object::retain() {
    refs_.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void Object::release() {
    std::size_t before = refs_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 0) support::fatal("object released more often than retained");
    if (before != 1) return;
    std::shared_ptr<WeakCell> cell;
    {
        std::lock_guard lock(mu_);
        cell = weak_;
    }
    if (cell) {
        std::lock_guard lock(cell->mu);
        cell->target = nullptr;
    }
    send<void>(this, "dealloc");
}

Class::Class(std::string name, Class* superclass, Class* metaclass, bool is_meta)
    : Object(metaclass), name_(std::move(name)), superclass_(superclass), is_meta_(is_meta) {}

// ---- classes -----------------------------------------------------------------------------------
Class* objc_getClass(std::string_view name) {
    ensure_loaded();
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.classes.find(name);
    if (it == r.classes.end() || !it->second->registered()) return nullptr;
    return it->second;
}

Class* objc_lookUpClass(std::string_view name) { return objc_getClass(name); }

Class* objc_allocateClassPair(Class* superclass, std::string_view name, std::size_t) {
    ensure_loaded();
    auto& r = registry();
    std::lock_guard lock(r.mu);
    return allocate_pair_locked(superclass, name);
}

void objc_registerClassPair(Class* cls) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    if (cls->registered()) support::fatal("class " + cls->name() + " is already registered");
    if (!CI::factory(cls))
        for (Class* c = cls->superclass(); c; c = c->superclass())
            if (CI::factory(c)) {
                CI::factory(cls) = CI::factory(c);
                break;
            }
    CI::registered(cls).store(true, std::memory_order_release);
    CI::registered(object_getClass(cls)).store(true, std::memory_order_release);
}

void class_setInstanceFactory(Class* cls, InstanceFactory factory) {
    std::lock_guard lock(registry().mu);
    CI::factory(cls) = factory;
}

const char* class_getName(Class* cls) { return cls ? cls->name().c_str() : "nil"; }
Class* class_getSuperclass(Class* cls) { return cls ? cls->superclass() : nullptr; }
Class* object_getClass(id obj) { return obj ? obj->isa() : nullptr; }
bool class_isMetaClass(Class* cls) { return cls && cls->is_metaclass(); }

bool class_addMethod(Class* cls, SEL name, IMP implementation, std::string_view types) {
    std::lock_guard lock(registry().mu);
    if (own_method(cls, name)) return false;
    CI::methods(cls).push_back(std::make_unique<Method>(Method{name, implementation, std::string(types)}));
    return true;
}

IMP class_replaceMethod(Class* cls, SEL name, IMP implementation, std::string_view types) {
    std::lock_guard lock(registry().mu);
    if (Method* m = own_method(cls, name)) return std::exchange(m->implementation, implementation);
    CI::methods(cls).push_back(std::make_unique<Method>(Method{name, implementation, std::string(types)}));
    return IMP{};
}

Method* class_getInstanceMethod(Class* cls, SEL name) {
    if (!cls) return nullptr;
    std::lock_guard lock(registry().mu);
    return find_method(cls, name);
}

Method* class_getClassMethod(Class* cls, SEL name) {
    return cls ? class_getInstanceMethod(object_getClass(cls), name) : nullptr;
}

IMP class_getMethodImplementation(Class* cls, SEL name) {
    Method* m = class_getInstanceMethod(cls, name);
    return m ? method_getImplementation(m) : IMP{};
}

bool class_respondsToSelector(Class* cls, SEL name) { return class_getInstanceMethod(cls, name); }

IMP method_getImplementation(Method* m) {
    std::lock_guard lock(registry().mu);
    return m->implementation;
}

IMP method_setImplementation(Method* m, IMP implementation) {
    std::lock_guard lock(registry().mu);
    return std::exchange(m->implementation, implementation);
}

void method_exchangeImplementations(Method* a, Method* b) {
    std::lock_guard lock(registry().mu);
    std::swap(a->implementation, b->implementation);
}

SEL method_getName(Method* m) { return m->name; }

bool class_addIvar(Class* cls, std::string_view name, std::size_t size, std::size_t alignment, std::string_view types) {
    std::lock_guard lock(registry().mu);
    if (cls->registered() || cls->is_metaclass() || size > sizeof(std::uintptr_t)) return false;
    for (Class* c = cls; c; c = c->superclass())
        for (auto& iv : CI::ivars(c))
            if (iv.name == name) return false;
    Ivar iv{std::string(name), size, alignment, std::string(types), ivar_count(cls)};
    CI::ivars(cls).push_back(std::move(iv));
    return true;
}

const Ivar* class_getInstanceVariable(Class* cls, std::string_view name) {
    std::lock_guard lock(registry().mu);
    for (Class* c = cls; c; c = c->superclass())
        for (auto& iv : CI::ivars(c))
            if (iv.name == name) return &iv;
    return nullptr;
}

Protocol* objc_getProtocol(std::string_view name) {
    ensure_loaded();
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto it = r.protocols.find(name);
    return it == r.protocols.end() ? nullptr : it->second.get();
}

Protocol* objc_declareProtocol(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto& slot = r.protocols[std::string(name)];
    if (!slot) slot = std::make_unique<Protocol>(Protocol{std::string(name)});
    return slot.get();
}

bool class_addProtocol(Class* cls, Protocol* protocol) {
    std::lock_guard lock(registry().mu);
    auto& list = CI::protocols(cls);
    if (std::find(list.begin(), list.end(), protocol) != list.end()) return false;
    list.push_back(protocol);
    return true;
}

bool class_conformsToProtocol(Class* cls, Protocol* protocol) {
    std::lock_guard lock(registry().mu);
    for (Class* c = cls; c; c = c->superclass()) {
        auto& list = CI::protocols(c);
        if (std::find(list.begin(), list.end(), protocol) != list.end()) return true;
    }
    return false;
}

bool class_isSubclassOf(Class* cls, Class* ancestor) {
    for (Class* c = cls; c; c = c->superclass())
        if (c == ancestor) return true;
    return false;
}

id class_createInstance(Class* cls) {
    InstanceFactory factory = nullptr;
    {
        std::lock_guard lock(registry().mu);
        if (!cls || !cls->registered() || cls->is_metaclass())
            support::fatal(std::string("cannot create an instance of class ") + class_getName(cls));
        factory = CI::factory(cls);
    }
    if (!factory) support::fatal(std::string("class ") + cls->name() + " has no instance kind");
    id obj = factory(cls);
    std::lock_guard lock(OI::mu(obj));
    OI::ivars(obj).assign(ivar_count(cls), 0);
    return obj;
}

// ---- objects -----------------------------------------------------------------------------------
bool object_isKindOfClass(id obj, Class* cls) { return obj && class_isSubclassOf(object_getClass(obj), cls); }

bool object_respondsToSelector(id obj, SEL name) { return obj && class_respondsToSelector(object_getClass(obj), name); }

std::uintptr_t object_getIvarWord(id obj, const Ivar* ivar) {
    if (!obj || !ivar) support::fatal("no such instance variable");
    std::lock_guard lock(OI::mu(obj));
    auto& ivars = OI::ivars(obj);
    if (ivar->index >= ivars.size()) support::fatal("instance variable " + ivar->name + " not in object");
    return ivars[ivar->index];
}

void object_setIvarWord(id obj, const Ivar* ivar, std::uintptr_t word) {
    if (!obj || !ivar) support::fatal("no such instance variable");
    std::lock_guard lock(OI::mu(obj));
    auto& ivars = OI::ivars(obj);
    if (ivar->index >= ivars.size()) support::fatal("instance variable " + ivar->name + " not in object");
    ivars[ivar->index] = word;
}

void objc_setAssociatedObject(id obj, const void* key, id value, AssociationPolicy policy) {
    bool retained = policy != AssociationPolicy::Assign;
    if (value && retained) value->retain();
    id old = nullptr;
    bool old_retained = false;
    {
        std::lock_guard lock(OI::mu(obj));
        auto& list = OI::associated(obj);
        auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.first == key; });
        if (it != list.end()) {
            old = it->second.first;
            old_retained = it->second.second;
            if (value)
                it->second = {value, retained};
            else
                list.erase(it);
        } else if (value) {
            list.push_back({key, {value, retained}});
        }
    }
    if (old && old_retained) old->release();
}

id objc_getAssociatedObject(id obj, const void* key) {
    std::lock_guard lock(OI::mu(obj));
    for (auto& [k, entry] : OI::associated(obj))
        if (k == key) return entry.first;
    return nullptr;
}

void objc_removeAssociatedObjects(id obj) {
    std::vector<id> to_release;
    {
        std::lock_guard lock(OI::mu(obj));
        for (auto& [key, entry] : OI::associated(obj))
            if (entry.second && entry.first) to_release.push_back(entry.first);
        OI::associated(obj).clear();
    }
    for (id v : to_release) v->release();
}

WeakRef::WeakRef(id obj) {
    if (!obj) return;
    std::lock_guard lock(OI::mu(obj));
    auto& cell = OI::weak(obj);
    if (!cell) {
        cell = std::make_shared<WeakCell>();
        cell->target = obj;
    }
    cell_ = cell;
}

id WeakRef::load_retained() const {
    if (!cell_) return nullptr;
    std::lock_guard lock(cell_->mu);
    Object* target = cell_->target;
    if (!target) return nullptr;
    // Only an object that still has a reference may be resurrected by a weak load.
    auto& refs = OI::refs(target);
    std::size_t n = refs.load(std::memory_order_acquire);
    while (n != 0)
        if (refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return target;
    return nullptr;
}

bool WeakRef::expired() const {
    if (!cell_) return true;
    std::lock_guard lock(cell_->mu);
    return cell_->target == nullptr;
}

namespace detail {

namespace {
struct MessageAction {
    std::mutex mu;
    std::string selector;
    std::function<void()> action;
};
MessageAction& message_action() {
    static auto* a = new MessageAction();
    return *a;
}
}  // namespace

std::atomic<bool> g_message_action_armed{false};

void run_message_action(std::string_view selector) {
    std::function<void()> action;
    {
        auto& a = message_action();
        std::lock_guard lock(a.mu);
        if (!a.action || a.selector != selector) return;
        action = std::exchange(a.action, nullptr);
        g_message_action_armed.store(false, std::memory_order_relaxed);
    }
    action();
}

[[noreturn]] void unrecognized_selector(id obj, SEL name) {
    support::fatal(std::string("uncaught NSInvalidArgumentException: -[") + class_getName(object_getClass(obj)) + " " +
                   name.name() + "]: unrecognized selector sent to instance");
}

[[noreturn]] void wrong_signature(id obj, SEL name) {
    support::fatal(std::string("message ") + name.name() + " sent to " + class_getName(object_getClass(obj)) +
                   " with the wrong signature");
}

IMP lookup(Class* cls, SEL name) {
    if (!cls) return IMP{};
    std::lock_guard lock(registry().mu);
    Method* m = find_method(cls, name);
    return m ? m->implementation : IMP{};
}

}  // namespace detail

}  // namespace objc

namespace objc::testing {

void on_next_message(std::string_view selector, std::function<void()> action) {
    auto& a = detail::message_action();
    std::lock_guard lock(a.mu);
    a.selector = std::string(selector);
    a.action = std::move(action);
    detail::g_message_action_armed.store(a.action != nullptr, std::memory_order_relaxed);
}

// Takes the class's own method out of its table; the caller may add it back with class_addMethod.
bool class_removeMethod(Class* cls, SEL name, Method* removed) {
    std::lock_guard lock(registry().mu);
    auto& methods = CI::methods(cls);
    for (auto it = methods.begin(); it != methods.end(); ++it) {
        if ((*it)->name != name) continue;
        if (removed) *removed = **it;
        methods.erase(it);
        return true;
    }
    return false;
}

}  // namespace objc::testing
