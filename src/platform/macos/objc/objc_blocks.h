#pragma once
// Implementations made from blocks, method type encodings and class names as strings: the parts
// of the object runtime that code exchanging methods at run time relies on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/macos/objc/objc_runtime.h"

namespace objc {

namespace detail {
// Stands in for the function pointer of an implementation made from a block; never called.
inline void block_entry() {}
}  // namespace detail

// An implementation whose body is the block; it answers messages of the signature R (id, A...)
// whatever selector it is filed under. The implementation keeps its own copy of the block.
template <class R, class... A>
IMP imp_implementationWithBlock(std::function<R(id, A...)> block) {
    IMP out;
    out.fn = &detail::block_entry;
    out.signature = std::type_index(typeid(R(*)(id, SEL, A...)));
    out.block = std::make_shared<BlockOf<R, A...>>(std::move(block));
    return out;
}

// The type encoding the method was added with ("c@:" and the like).
inline const char* method_getTypeEncoding(Method* m) { return m ? m->types.c_str() : nullptr; }

// The name of a class, and the registered class of a name (nullptr when none).
inline std::string NSStringFromClass(Class* cls) { return cls ? cls->name() : std::string("nil"); }
inline Class* NSClassFromString(std::string_view name) { return objc_lookUpClass(name); }

}  // namespace objc
