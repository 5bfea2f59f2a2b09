#include "platform/macos/objc/objc_runtime.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/macos/appkit/window.h"

using namespace objc;

namespace {

int answer_one(id, SEL) { return 1; }
int answer_two(id, SEL) { return 2; }
int add(id, SEL, int a, int b) { return a + b; }
int g_deallocs = 0;
void counting_dealloc(id self, SEL s) {
    ++g_deallocs;
    send_super<void>(self, object_getClass(self), s);
}

Class* fresh_class(const std::string& name, Class* super = nullptr) {
    Class* cls = objc_allocateClassPair(super ? super : objc_getClass("NSObject"), name);
    EXPECT_NE(cls, nullptr);
    return cls;
}

}  // namespace

TEST(ObjcRuntime, ClassesAnswerTheirOwnAndInheritedMethodsAndNamesAreUnique) {
    Class* base = fresh_class("RtBase");
    class_addMethod(base, sel("one"), imp(&answer_one), "i@:");
    class_addMethod(base, sel("add:to:"), imp(&add), "i@:ii");
    EXPECT_EQ(objc_getClass("RtBase"), nullptr) << "not registered yet";
    objc_registerClassPair(base);
    Class* derived = fresh_class("RtDerived", base);
    class_addMethod(derived, sel("two"), imp(&answer_two), "i@:");
    EXPECT_FALSE(class_addMethod(derived, sel("two"), imp(&answer_one), "i@:"));
    objc_registerClassPair(derived);

    EXPECT_EQ(objc_allocateClassPair(base, "RtBase"), nullptr);
    EXPECT_EQ(class_getSuperclass(derived), base);

    Strong<Object> obj = Strong<Object>::adopt(send<id>(derived, "alloc"));
    EXPECT_EQ(send<int>(obj.get(), "one"), 1);
    EXPECT_EQ(send<int>(obj.get(), "two"), 2);
    EXPECT_EQ((send<int, int, int>(obj.get(), "add:to:", 3, 4)), 7);
    EXPECT_TRUE(object_respondsToSelector(obj.get(), sel("two")));
    EXPECT_FALSE(object_respondsToSelector(obj.get(), sel("three")));
    EXPECT_TRUE(send<BOOL>(obj.get(), "respondsToSelector:", sel("one")));
    EXPECT_TRUE(object_isKindOfClass(obj.get(), base));
    EXPECT_EQ(send<Class*>(obj.get(), "superclass"), base);
}

TEST(ObjcRuntime, ExchangeSwapsImplementationsForEveryInstance) {
    Class* cls = fresh_class("RtSwap");
    class_addMethod(cls, sel("a"), imp(&answer_one), "i@:");
    class_addMethod(cls, sel("b"), imp(&answer_two), "i@:");
    objc_registerClassPair(cls);
    Strong<Object> obj = Strong<Object>::adopt(class_createInstance(cls));
    method_exchangeImplementations(class_getInstanceMethod(cls, sel("a")), class_getInstanceMethod(cls, sel("b")));
    EXPECT_EQ(send<int>(obj.get(), "a"), 2);
    EXPECT_EQ(send<int>(obj.get(), "b"), 1);
}

TEST(ObjcRuntime, ExchangeOnAStandInClassChangesWhatTheStandInCalls) {
    // A subclass of NSWindow whose canBecomeKeyWindow is exchanged at run time: the window's own
    // key logic follows the exchanged answer.
    Class* cls = fresh_class("RtPanel", objc_getClass("NSWindow"));
    class_addMethod(cls, sel("canBecomeKeyWindow"), imp(+[](id, SEL) -> BOOL { return NO; }), "c@:");
    class_addMethod(cls, sel("alwaysYes"), imp(+[](id, SEL) -> BOOL { return YES; }), "c@:");
    objc_registerClassPair(cls);
    auto w = Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(class_createInstance(cls)));
    w->makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(w->isKeyWindow());
    method_exchangeImplementations(class_getInstanceMethod(cls, sel("canBecomeKeyWindow")),
                                   class_getInstanceMethod(cls, sel("alwaysYes")));
    w->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(w->isKeyWindow());
    w->orderOut(nullptr);
}

TEST(ObjcRuntime, IvarsAssociatedObjectsWeakReferencesAndDealloc) {
    Class* cls = fresh_class("RtIvars");
    ASSERT_TRUE(class_addIvar(cls, "flag", 1, 1, "c"));
    ASSERT_TRUE(class_addIvar(cls, "ptr", 8, 8, "^v"));
    EXPECT_FALSE(class_addIvar(cls, "flag", 1, 1, "c"));
    class_addMethod(cls, sel("dealloc"), imp(&counting_dealloc), "v@:");
    objc_registerClassPair(cls);
    EXPECT_FALSE(class_addIvar(cls, "late", 1, 1, "c"));

    id obj = class_createInstance(cls);
    EXPECT_FALSE(ivar_get<bool>(obj, "flag"));
    ivar_set<bool>(obj, "flag", true);
    int target = 5;
    ivar_set<int*>(obj, "ptr", &target);
    EXPECT_TRUE(ivar_get<bool>(obj, "flag"));
    EXPECT_EQ(*ivar_get<int*>(obj, "ptr"), 5);

    id value = class_createInstance(cls);
    static const char key = 0;
    objc_setAssociatedObject(obj, &key, value, AssociationPolicy::Retain);
    EXPECT_EQ(objc_getAssociatedObject(obj, &key), value);
    EXPECT_EQ(value->retain_count(), 2u);
    value->release();

    WeakRef weak(obj);
    id strong = weak.load_retained();
    EXPECT_EQ(strong, obj);
    strong->release();

    g_deallocs = 0;
    obj->release();  // frees obj and, through the association, value
    EXPECT_EQ(g_deallocs, 2);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(weak.load_retained(), nullptr);
}

TEST(ObjcRuntime, ProtocolsAreFoundByName) {
    Protocol* p = objc_declareProtocol("RtProto");
    EXPECT_EQ(objc_getProtocol("RtProto"), p);
    EXPECT_EQ(objc_getProtocol("RtMissing"), nullptr);
    Class* cls = fresh_class("RtConforming");
    EXPECT_TRUE(class_addProtocol(cls, p));
    objc_registerClassPair(cls);
    EXPECT_TRUE(class_conformsToProtocol(cls, p));
}

TEST(ObjcRuntimeDeath, UnknownSelectorStopsTheProgram) {
    Class* cls = objc_getClass("NSObject");
    id obj = class_createInstance(cls);
    EXPECT_DEATH(send<void>(obj, "noSuchThing"), "unrecognized selector");
    EXPECT_DEATH(send<long>(obj, "init"), "wrong signature");
    obj->release();
}
