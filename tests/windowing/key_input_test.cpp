// Key presses and input-method composition played on the stand-ins, from the window server's
// event to what the view queues for the application.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/macos/appkit/application.h"
#include "platform/macos/appkit/view.h"
#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_keyboard.h"
#include "platform/macos/testing/testing_windows.h"
#include "platform/macos/window_server/key_events.h"
#include "windowing/platform_impl/macos/app_state.h"
#include "windowing/platform_impl/macos/event.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/window.h"
#include "windowing/testing.h"

using namespace kesh::platform_impl::platform;
using kesh::keyboard::debug_string;
using macos::NSEventModifierFlagCapsLock;
using macos::NSEventModifierFlagCommand;
using macos::NSEventModifierFlagControl;
using macos::NSEventModifierFlagOption;
using macos::NSEventModifierFlagShift;
using macos::NSEventTypeFlagsChanged;
using macos::NSEventTypeKeyDown;
using macos::NSEventTypeKeyUp;

namespace {

// One queued window event as a short line.
std::string describe(const kesh::event::WindowEventKind& kind) {
    using namespace kesh::event::window_event;
    if (auto* k = std::get_if<KeyboardInput>(&kind)) {
        const auto& e = k->event;
        std::string line = "Key " + debug_string(e.physical_key) + " " + debug_string(e.logical_key);
        line += e.text ? " text=" + std::string(*e.text) : " no-text";
        if (e.location != kesh::keyboard::KeyLocation::Standard) line += " " + debug_string(e.location);
        line += e.state == kesh::event::ElementState::Pressed ? " down" : " up";
        if (e.repeat) line += " repeat";
        return line;
    }
    if (auto* m = std::get_if<ModifiersChanged>(&kind)) return "Mods " + debug_string(m->modifiers);
    if (auto* t = std::get_if<ReceivedImeText>(&kind)) return "Ime " + t->text;
    return kesh::event::debug_string(kind);
}

class KeyInput : public ::testing::Test {
protected:
    void SetUp() override {
        kesh::testing::reset();
        macos::testing::reset_displays();
        kesh::window::WindowCreationAttributes a;
        a.inner_size = kesh::dpi::UnitSize{kesh::dpi::PointSize{800, 600}};
        a.position = kesh::dpi::UnitPosition{kesh::dpi::PointPosition{100, 100}};
        auto made = UnownedWindow::create(std::move(a), {});
        ASSERT_TRUE(made.has_value());
        made_ = std::move(made).value();
        window_ = made_->first;
        window_->ns_window->makeKeyAndOrderFront(nullptr);
        ASSERT_EQ(window_->ns_window->firstResponder(), window_->ns_view.get());
        HANDLER().take_pending();
    }
    void TearDown() override {
        macos::testing::drain_main_queue();
        HANDLER().take_pending();
    }

    // The user's key, routed by the application to the key window's first responder.
    void send(macos::NSEventType type, std::uint16_t code, macos::NSUInteger flags = 0, bool repeat = false) {
        macos::NSApplication::sharedApplication()->sendEvent(macos::keyEventWithKeyCode(type, code, flags, repeat));
    }
    void press(std::uint16_t code, macos::NSUInteger flags = 0) {
        send(NSEventTypeKeyDown, code, flags);
        send(NSEventTypeKeyUp, code, flags);
    }

    std::vector<kesh::event::WindowEventKind> queued() {
        std::vector<kesh::event::WindowEventKind> out;
        for (auto& w : HANDLER().take_pending())
            if (auto* st = std::get_if<StaticEvent>(&w))
                if (auto* we = st->event.get_if<kesh::event::WindowEvent>()) {
                    EXPECT_EQ(we->window_id, window_->id());
                    out.push_back(we->event);
                }
        return out;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (auto& e : queued()) out.push_back(describe(e));
        return out;
    }
    const kesh::event::KeyEvent& only_key_event(const std::vector<kesh::event::WindowEventKind>& events) {
        static const kesh::event::KeyEvent none;
        for (auto& e : events)
            if (auto* k = std::get_if<kesh::event::window_event::KeyboardInput>(&e)) return k->event;
        ADD_FAILURE() << "no KeyboardInput";
        return none;
    }

    objc::id view() const { return window_->ns_view.get(); }
    ViewState& state() const { return view_state(view()); }
    bool has_marked_text() const { return objc::send<objc::BOOL>(view(), "hasMarkedText"); }
    macos::NSTextInputContext* input_context() const {
        return static_cast<macos::NSTextInputContext*>(objc::send<objc::id>(view(), "inputContext"));
    }
    static void select(std::string_view source_id) {
        macos::TISInputSourceRef source = macos::TISCopyInputSourceWithID(source_id);
        ASSERT_EQ(macos::TISSelectInputSource(source), macos::noErr);
        macos::CFRelease(source);
    }

    std::optional<UnownedWindow::Created> made_;
    std::shared_ptr<UnownedWindow> window_;
};

TEST_F(KeyInput, KeyCodeLayoutAndModifiersGivePhysicalKeyLogicalKeyAndText) {
    struct Case {
        std::string_view layout;
        std::uint16_t code;
        macos::NSUInteger flags;
        const char* physical;
        const char* logical;
        std::optional<const char*> text;
        const char* without_modifiers;
        kesh::keyboard::KeyLocation location;
    };
    using L = kesh::keyboard::KeyLocation;
    const Case cases[] = {
        {macos::kInputSourceUS, 0x00, 0, "KeyA", "Character(\"a\")", "a", "Character(\"a\")", L::Standard},
        {macos::kInputSourceUS, 0x00, NSEventModifierFlagShift, "KeyA", "Character(\"A\")", "A", "Character(\"a\")",
         L::Standard},
        // Control: the logical key ignores the modifiers, and the press still types the letter.
        {macos::kInputSourceUS, 0x00, NSEventModifierFlagControl, "KeyA", "Character(\"a\")", "a", "Character(\"a\")",
         L::Standard},
        {macos::kInputSourceUS, 0x00, NSEventModifierFlagCommand, "KeyA", "Character(\"a\")", "a", "Character(\"a\")",
         L::Standard},
        {macos::kInputSourceUS, 0x24, 0, "Enter", "Enter", "\r", "Enter", L::Standard},
        {macos::kInputSourceUS, 0x4C, 0, "NumpadEnter", "Enter", "\r", "Enter", L::Numpad},
        {macos::kInputSourceUS, 0x33, 0, "Backspace", "Backspace", "\b", "Backspace", L::Standard},
        {macos::kInputSourceUS, 0x35, 0, "Escape", "Escape", "\x1b", "Escape", L::Standard},
        {macos::kInputSourceUS, 0x53, 0, "Numpad1", "Character(\"1\")", "1", "Character(\"1\")", L::Numpad},
        {macos::kInputSourceUS, 0x7A, 0, "F1", "F1", std::nullopt, "F1", L::Standard},
        {macos::kInputSourceUS, 0x7B, 0, "ArrowLeft", "ArrowLeft", std::nullopt, "ArrowLeft", L::Standard},
        {macos::kInputSourceUS, 0x06, 0, "KeyZ", "Character(\"z\")", "z", "Character(\"z\")", L::Standard},
        // The German layout swaps Y and Z and has its own letters.
        {macos::kInputSourceGerman, 0x06, 0, "KeyZ", "Character(\"y\")", "y", "Character(\"y\")", L::Standard},
        {macos::kInputSourceGerman, 0x10, 0, "KeyY", "Character(\"z\")", "z", "Character(\"z\")", L::Standard},
        {macos::kInputSourceGerman, 0x29, NSEventModifierFlagShift, "Semicolon", "Character(\"Ö\")", "Ö",
         "Character(\"ö\")", L::Standard},
        // Option: the logical key and the text come from the key without modifiers.
        {macos::kInputSourceGerman, 0x25, NSEventModifierFlagOption, "KeyL", "Character(\"l\")", "l",
         "Character(\"l\")", L::Standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.code) + " " + std::to_string(c.flags));
        select(c.layout);
        send(NSEventTypeKeyDown, c.code, c.flags);
        auto down = queued();
        const auto& e = only_key_event(down);
        EXPECT_EQ(debug_string(e.physical_key), c.physical);
        EXPECT_EQ(debug_string(e.logical_key), c.logical);
        EXPECT_EQ(e.text, c.text ? std::optional<std::string_view>(*c.text) : std::nullopt);
        EXPECT_EQ(debug_string(e.platform_specific.key_without_modifiers), c.without_modifiers);
        EXPECT_EQ(e.location, c.location);
        EXPECT_EQ(e.state, kesh::event::ElementState::Pressed);

        send(NSEventTypeKeyUp, c.code, c.flags);
        auto up_events = queued();
        const auto& up = only_key_event(up_events);
        EXPECT_EQ(up.physical_key, e.physical_key);
        EXPECT_EQ(up.text, std::nullopt);
        EXPECT_EQ(up.state, kesh::event::ElementState::Released);
        send(NSEventTypeFlagsChanged, 0x38, 0);  // back to no modifiers for the next case
        queued();
    }
}

TEST_F(KeyInput, OptionCharactersAreInsertedWhileTheLogicalKeyStaysUnmodified) {
    select(macos::kInputSourceGerman);
    send(NSEventTypeKeyDown, 0x25, NSEventModifierFlagOption);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Mods ModifiersState(ALT)", "Ime @", "Key KeyL Character(\"l\") text=l down"}));
}

TEST_F(KeyInput, GermanDeadKeyComposesWithTheNextKey) {
    select(macos::kInputSourceGerman);
    send(NSEventTypeKeyDown, 0x0A);  // ^, a dead key
    EXPECT_EQ(lines(), (std::vector<std::string>{"Key Backquote Dead(Some(U+5e)) no-text down"}));
    EXPECT_TRUE(has_marked_text());
    EXPECT_EQ(state().ime_phase, 1);
    send(NSEventTypeKeyUp, 0x0A);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Key Backquote Dead(Some(U+5e)) no-text up"}));

    send(NSEventTypeKeyDown, 0x0E);  // e
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ime ê", "Key KeyE Character(\"ê\") no-text down"}));
    EXPECT_FALSE(has_marked_text());
    EXPECT_EQ(state().ime_phase, 0);
    send(NSEventTypeKeyUp, 0x0E);
    queued();

    // The dead key alone, then Space: the accent itself.
    press(0x0A);
    send(NSEventTypeKeyDown, 0x31);
    auto after_space = lines();
    EXPECT_EQ(after_space.at(after_space.size() - 2), "Ime ^");
}

TEST_F(KeyInput, CompositionStartsUpdatesCommitsAndCancelsInOrder) {
    select(macos::kInputSourceComposing);
    send(NSEventTypeKeyDown, 0x2D);  // n: starts
    EXPECT_EQ(lines(), (std::vector<std::string>{"Key KeyN Character(\"n\") no-text down"}));
    EXPECT_TRUE(has_marked_text());
    send(NSEventTypeKeyUp, 0x2D);
    send(NSEventTypeKeyDown, 0x22);  // i: updates
    EXPECT_EQ(lines(), (std::vector<std::string>{"Key KeyN Character(\"n\") no-text up",
                                                 "Key KeyI Character(\"i\") no-text down"}));
    EXPECT_EQ(objc::send<macos::NSRange>(view(), "markedRange"), macos::NSMakeRange(0, 2));
    send(NSEventTypeKeyUp, 0x22);
    queued();
    send(NSEventTypeKeyDown, 0x24);  // Return: commits
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ime ni", "Key Enter Enter no-text down"}));
    EXPECT_FALSE(has_marked_text());
    EXPECT_EQ(state().ime_phase, 0);
    send(NSEventTypeKeyUp, 0x24);
    queued();

    press(0x28);                     // k: starts again
    send(NSEventTypeKeyDown, 0x35);  // Escape: cancels, nothing is inserted
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Key KeyK Character(\"k\") no-text down",
                                        "Key KeyK Character(\"k\") no-text up", "Key Escape Escape no-text down"}));
    EXPECT_FALSE(has_marked_text());
    send(NSEventTypeKeyUp, 0x35);

    // A key the input method ignores ends the composition; the next one starts afresh.
    press(0x00);
    send(NSEventTypeKeyDown, 0x7A);  // F1
    EXPECT_EQ(state().ime_phase, 0);
    EXPECT_FALSE(has_marked_text());
    send(NSEventTypeKeyUp, 0x7A);
    press(0x0B);  // b
    press(0x24);
    auto all = lines();
    EXPECT_NE(std::find(all.begin(), all.end(), "Ime b"), all.end());
}

TEST_F(KeyInput, ArrowKeysKeepAComposition) {
    select(macos::kInputSourceComposing);
    press(0x2D);
    send(NSEventTypeKeyDown, 0x7B);
    EXPECT_EQ(state().ime_phase, 1);
    EXPECT_FALSE(has_marked_text());  // the key-down emptied the view's copy
    send(NSEventTypeKeyUp, 0x7B);
    send(NSEventTypeKeyDown, 0x24);
    auto all = lines();
    EXPECT_EQ(all.at(all.size() - 2), "Ime n");
}

TEST_F(KeyInput, CandidateWindowSitsAtTheTopLeftOfTheContentInScreenCoordinates) {
    select(macos::kInputSourceComposing);
    press(0x2D);
    macos::NSRect content = window_->ns_window->contentRectForFrameRect(window_->ns_window->frame());
    auto frame = input_context()->candidateWindowFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->origin.x, content.origin.x);
    EXPECT_EQ(frame->origin.y, content.origin.y + content.size.height);
    EXPECT_EQ(frame->size.width, 0);
    EXPECT_EQ(frame->size.height, 0);
    press(0x24);
    EXPECT_FALSE(input_context()->candidateWindowFrame().has_value());
}

TEST_F(KeyInput, RepeatsAfterInsertedTextSkipTheInputContext) {
    send(NSEventTypeKeyDown, 0x00);
    send(NSEventTypeKeyDown, 0x00, 0, true);
    send(NSEventTypeKeyDown, 0x00, 0, true);
    send(NSEventTypeKeyUp, 0x00);
    send(NSEventTypeKeyDown, 0x00, 0, true);  // after a key-up the text input system sees it again
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "Ime a", "Key KeyA Character(\"a\") text=a down", "Key KeyA Character(\"a\") text=a down repeat",
                  "Key KeyA Character(\"a\") text=a down repeat", "Key KeyA Character(\"a\") no-text up", "Ime a",
                  "Key KeyA Character(\"a\") text=a down repeat"}));
}

TEST_F(KeyInput, ModifierKeysAreReportedLeftAndRightAndTheSetOnEveryFlagsChange) {
    struct Step {
        std::uint16_t code;
        macos::NSUInteger flags;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {0x38, NSEventModifierFlagShift, {"Key ShiftLeft Shift no-text Left down", "Mods ModifiersState(SHIFT)"}},
        {0x3C, NSEventModifierFlagShift, {"Key ShiftRight Shift no-text Right down", "Mods ModifiersState(SHIFT)"}},
        // Right Shift goes up while Left keeps the flag set.
        {0x3C, NSEventModifierFlagShift, {"Key ShiftRight Shift no-text Right up", "Mods ModifiersState(SHIFT)"}},
        {0x38, 0, {"Key ShiftLeft Shift no-text Left up", "Mods ModifiersState(0x0)"}},
        {0x39, NSEventModifierFlagCapsLock, {"Mods ModifiersState(0x0)"}},
        // Key code 0 with the flag set presses both keys of the pair.
        {0x00,
         NSEventModifierFlagControl,
         {"Key ControlLeft Control no-text Left down", "Key ControlRight Control no-text Right down",
          "Mods ModifiersState(CONTROL)"}},
        {0x3B, NSEventModifierFlagControl, {"Key ControlLeft Control no-text Left up", "Mods ModifiersState(CONTROL)"}},
        {0x37,
         NSEventModifierFlagControl | NSEventModifierFlagCommand,
         {"Key SuperLeft Super no-text Left down", "Mods ModifiersState(CONTROL | SUPER)"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        send(NSEventTypeFlagsChanged, s.code, s.flags);
        EXPECT_EQ(lines(), s.expected);
    }
}

TEST_F(KeyInput, KeyEventsReportModifiersOnlyWhenTheyChange) {
    send(NSEventTypeKeyDown, 0x00, NSEventModifierFlagShift);
    send(NSEventTypeKeyUp, 0x00, NSEventModifierFlagShift);
    send(NSEventTypeKeyDown, 0x0B, NSEventModifierFlagShift);
    send(NSEventTypeKeyUp, 0x0B, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "Mods ModifiersState(SHIFT)", "Ime A", "Key KeyA Character(\"A\") text=A down",
                           "Key KeyA Character(\"A\") no-text up", "Ime B", "Key KeyB Character(\"B\") text=B down",
                           "Mods ModifiersState(0x0)", "Key KeyB Character(\"b\") no-text up"}));
}

TEST_F(KeyInput, CommandPeriodArrivesAsAPeriodPress) {
    send(NSEventTypeKeyDown, 0x2F, NSEventModifierFlagCommand);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Mods ModifiersState(SUPER)", "Key Period Dead(Some(U+2e)) no-text down"}));
    // The release comes the usual way, with the characters read.
    send(NSEventTypeKeyUp, 0x2F, NSEventModifierFlagCommand);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Key Period Character(\".\") no-text up"}));
}

TEST_F(KeyInput, EveryPressOfAKeyCarriesTheSameStoredTexts) {
    std::vector<kesh::event::KeyEvent> presses;
    for (int i = 0; i < 2; ++i) {
        send(NSEventTypeKeyDown, 0x00);  // a
        presses.push_back(only_key_event(queued()));
        send(NSEventTypeKeyUp, 0x00);
        queued();
    }
    const auto& [first, second] = std::tie(presses[0], presses[1]);
    ASSERT_TRUE(first.text && second.text);
    EXPECT_EQ(*first.text, "a");
    EXPECT_EQ(first.text->data(), second.text->data());
    ASSERT_TRUE(first.platform_specific.text_with_all_modifiers && second.platform_specific.text_with_all_modifiers);
    EXPECT_EQ(first.platform_specific.text_with_all_modifiers->data(),
              second.platform_specific.text_with_all_modifiers->data());
    using kesh::keyboard::key::Character;
    EXPECT_EQ(std::get<Character>(first.logical_key).text.data(), std::get<Character>(second.logical_key).text.data());
    EXPECT_EQ(std::get<Character>(first.platform_specific.key_without_modifiers).text.data(),
              std::get<Character>(second.platform_specific.key_without_modifiers).text.data());
}

TEST_F(KeyInput, LayoutFailuresFallBackToTheKeyCodeAndStillDeliverTheKey) {
    using macos::testing::LayoutFailure;
    for (auto failure : {LayoutFailure::NoLayoutSource, LayoutFailure::NoLayoutData, LayoutFailure::TranslateError}) {
        SCOPED_TRACE(static_cast<int>(failure));
        macos::NSEvent down = macos::keyEventWithKeyCode(NSEventTypeKeyDown, 0x00, 0, false);
        macos::testing::set_layout_failure(failure);
        objc::send<void, const macos::NSEvent*>(view(), "keyDown:", &down);
        auto events = queued();
        const auto& e = only_key_event(events);
        EXPECT_EQ(debug_string(e.platform_specific.key_without_modifiers), "Unidentified(MacOS(0x0))");
        EXPECT_EQ(debug_string(e.logical_key), "Character(\"a\")");
        macos::testing::set_layout_failure(LayoutFailure::None);
    }
}

TEST(KeyEvents, BuiltFromEventFieldsAlone) {
    kesh::testing::reset();
    struct Case {
        std::uint16_t code;
        std::string characters;
        std::string ignoring;
        const char* physical;
        const char* logical;
    };
    const Case cases[] = {
        // An unnamed key whose characters begin with U+F719 is F22.
        {0x34, "\uF719", "\uF719", "F22", "Character(\"\uF719\")"},
        // No characters ignoring modifiers: a dead key with the layout's character.
        {0x0A, "", "", "Backquote", "Dead(Some(U+a7))"},
        {0x34, "", "", "Unidentified(MacOS(0x34))", "Dead(None)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        macos::NSEvent e;
        e.type = NSEventTypeKeyDown;
        e.keyCode = c.code;
        e.characters = c.characters;
        e.charactersIgnoringModifiers = c.ignoring;
        e.modifierFlags = NSEventModifierFlagControl;
        auto key = create_key_event(e, true, false, false, std::nullopt);
        EXPECT_EQ(debug_string(key.physical_key), c.physical);
        EXPECT_EQ(debug_string(key.logical_key), c.logical);
    }
}

TEST(KeyEvents, EqualTextsAreInternedOnce) {
    std::string_view a = insert_or_get_key_str("é");
    std::string_view b = insert_or_get_key_str(std::string("é"));
    EXPECT_EQ(a.data(), b.data());
    EXPECT_NE(insert_or_get_key_str("e").data(), a.data());
}

}  // namespace

namespace {

TEST_F(KeyInput, InsertedTextLosesFunctionKeyCharactersOnly) {
    struct Case {
        std::string inserted;
        std::string received;
    };
    const Case cases[] = {
        {"a\uF700b", "ab"},   {"\uF728", ""},       {"\uF8FF", ""},
        {"\uF851", "\uF851"}, {"\uF900", "\uF900"}, {"\uF850\uF85C\uF85E", "\uF85E"},
        {"日本", "日本"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inserted);
        auto string = macos::NSString::stringWithUTF8String(c.inserted);
        objc::send<void, objc::id, macos::NSRange>(view(), "insertText:replacementRange:", string.get(),
                                                   macos::NSMakeRange(0, 0));
        EXPECT_EQ(lines(), std::vector<std::string>{"Ime " + c.received});
    }
    // An attributed string gives its characters; the attributes are dropped.
    auto attributed = macos::NSAttributedString::alloc_initWithString("bold", {{"NSFont", "Bold"}});
    objc::send<void, objc::id, macos::NSRange>(view(), "insertText:replacementRange:", attributed.get(),
                                               macos::NSMakeRange(0, 0));
    EXPECT_EQ(lines(), std::vector<std::string>{"Ime bold"});
    EXPECT_TRUE(state().text_inserted_since_key_down);
}

TEST_F(KeyInput, MarkedTextAnswersTheQueriesAndUnmarkingEmptiesIt) {
    const macos::NSRange empty{macos::NSNotFound, 0};
    auto set_marked = [&](objc::id string) {
        objc::send<void, objc::id, macos::NSRange, macos::NSRange>(
            view(), "setMarkedText:selectedRange:replacementRange:", string, macos::NSMakeRange(1, 0), empty);
    };
    EXPECT_FALSE(has_marked_text());
    EXPECT_EQ(objc::send<macos::NSRange>(view(), "markedRange"), empty);

    set_marked(macos::NSAttributedString::alloc_initWithString("abc").get());
    EXPECT_TRUE(has_marked_text());
    EXPECT_EQ(objc::send<macos::NSRange>(view(), "markedRange"), macos::NSMakeRange(0, 3));
    EXPECT_EQ(state().ime_phase, 1);
    EXPECT_TRUE(state().ime_touched_by_key);

    objc::send<void>(view(), "unmarkText");
    EXPECT_FALSE(has_marked_text());
    EXPECT_EQ(objc::send<macos::NSRange>(view(), "markedRange"), empty);
    EXPECT_EQ(state().ime_phase, 1);  // the key-down ends the phase, not unmarking

    state().ime_phase = 0;
    state().ime_touched_by_key = false;
    set_marked(macos::NSString::stringWithUTF8String("").get());
    EXPECT_FALSE(has_marked_text());
    EXPECT_EQ(state().ime_phase, 1);
    EXPECT_TRUE(state().ime_touched_by_key);

    // Committing ends the composition; no event comes from composing alone.
    auto committed = macos::NSString::stringWithUTF8String("x");
    objc::send<void, objc::id, macos::NSRange>(view(), "insertText:replacementRange:", committed.get(), empty);
    EXPECT_EQ(state().ime_phase, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"Ime x"});
}

TEST_F(KeyInput, FixedAnswersOfTheTextQueries) {
    const macos::NSRange empty{macos::NSNotFound, 0};
    EXPECT_EQ(objc::send<macos::NSRange>(view(), "selectedRange"), empty);
    EXPECT_EQ((objc::send<macos::NSUInteger, macos::NSPoint>(view(), "characterIndexForPoint:", macos::NSPoint{5, 5})),
              0u);
    macos::NSRange actual{7, 7};
    EXPECT_EQ((objc::send<objc::id, macos::NSRange, macos::NSRange*>(
                  view(), "attributedSubstringForProposedRange:actualRange:", macos::NSMakeRange(0, 1), &actual)),
              nullptr);
    EXPECT_EQ(actual, (macos::NSRange{7, 7}));
    EXPECT_EQ(objc::send<macos::NSArray<std::string>>(view(), "validAttributesForMarkedText").count(), 0u);
    objc::send<void, objc::SEL>(view(), "doCommandBySelector:", objc::sel("insertNewline:"));
    EXPECT_TRUE(lines().empty());
}

TEST_F(KeyInput, FirstRectIsTheContentTopLeftWithABottomLeftOrigin) {
    // Content area with its bottom-left corner at (100, 200), 800 × 600 points.
    window_->ns_window->setFrame(window_->ns_window->frameRectForContentRect(macos::NSMakeRect(100, 200, 800, 600)),
                                 false);
    macos::NSRange actual{7, 7};
    auto rect = objc::send<macos::NSRect, macos::NSRange, macos::NSRange*>(
        view(), "firstRectForCharacterRange:actualRange:", macos::NSMakeRange(3, 2), &actual);
    EXPECT_EQ(rect.origin.x, 100);
    EXPECT_EQ(rect.origin.y, 800);
    EXPECT_EQ(rect.size.width, 0);
    EXPECT_EQ(rect.size.height, 0);
    EXPECT_EQ(actual, (macos::NSRange{7, 7}));
}

}  // namespace

namespace {

TEST_F(KeyInput, PlayedTypingAndCompositionReachTheWindowAsText) {
    auto ime_lines = [&] {
        std::vector<std::string> out;
        for (auto& line : lines())
            if (line.starts_with("Ime ")) out.push_back(line);
        return out;
    };
    macos::testing::play_text("Hi!");
    EXPECT_EQ(ime_lines(), (std::vector<std::string>{"Ime H", "Ime i", "Ime !"}));

    macos::testing::select_input_source(macos::kInputSourceComposing);
    macos::testing::play_text("kana");
    EXPECT_TRUE(ime_lines().empty());
    EXPECT_EQ(objc::send<macos::NSRange>(view(), "markedRange"), macos::NSMakeRange(0, 4));
    macos::testing::play_key(0x24);
    EXPECT_EQ(ime_lines(), (std::vector<std::string>{"Ime kana"}));
}

}  // namespace
