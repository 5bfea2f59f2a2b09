#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/page_types.h"
#include "overlay/window_configuration/additional_window_configuration.h"

using nlohmann::json;
using namespace pellory_host;
using window_configuration::VLWindowFocusPolicy;

TEST(AdditionalWindowConfigurationReader, AcceptsObjectAndFourElementArrayOnly) {
    struct Case {
        json value;
        std::string error;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {json::object(), ""},
        {{{"focus_policy", {{"keyAndMain", nullptr}}}, {"shadow", true}}, ""},
        {json::array({true, nullptr, nullptr, "default"}), ""},
        {json::array({true}), "invalid length 1, expected struct AdditionalWindowConfiguration with 4 elements"},
        {{{"focus_policy", "KeyOnly"}}, "unknown variant `KeyOnly`"},
        {{{"focus_policy", "sideways"}}, "unknown variant `sideways`"},
        {{{"prevents_activation", 1}}, "invalid type: integer `1`, expected a boolean"},
        {"config", "expected struct AdditionalWindowConfiguration"},
    };
    for (const auto& c : cases) {
        auto r = window_configuration::read_additional_window_configuration(c.value);
        if (c.error.empty()) {
            EXPECT_TRUE(r.has_value()) << c.value.dump() << ": " << (r ? "" : r.error());
        } else {
            ASSERT_FALSE(r.has_value()) << c.value.dump();
            EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        }
    }
    auto policy =
        window_configuration::read_additional_window_configuration({{"focus_policy", {{"keyAndMain", nullptr}}}});
    EXPECT_EQ(policy->focus_policy, VLWindowFocusPolicy::KeyAndMain);
    EXPECT_FALSE(policy->prevents_activation);
    auto arr =
        window_configuration::read_additional_window_configuration(json::array({true, nullptr, nullptr, "default"}));
    EXPECT_EQ(arr->prevents_activation, true);
    EXPECT_EQ(arr->focus_policy, VLWindowFocusPolicy::Default);
}

TEST(GeometryReaders, RequireEveryFieldWithItsType) {
    EXPECT_TRUE(overlay::read_rect({{"x", 1}, {"y", 2.5}, {"width", 3}, {"height", 4}}));
    EXPECT_EQ(overlay::read_rect({{"x", 1}, {"y", 2}, {"width", 3}}).error(), "missing field `height`");
    EXPECT_EQ(overlay::read_edge_insets({{"top", "1"}, {"left", 0}, {"bottom", 0}, {"right", 0}}).error(),
              "invalid type: string \"1\", expected f64");
    EXPECT_EQ(overlay::read_tracking_area_options({{"emitEnterLeave", true}}).error(), "missing field `clickable`");
    // Members are read by name in byte order: "height" before "x", "bottom" before "top", and an
    // ill-typed value is reported before any missing field.
    EXPECT_EQ(overlay::read_rect({{"x", "a"}, {"height", "b"}}).error(), "invalid type: string \"b\", expected f64");
    EXPECT_EQ(overlay::read_edge_insets({{"top", "t"}, {"bottom", "b"}}).error(),
              "invalid type: string \"b\", expected f64");
    EXPECT_EQ(overlay::read_tracking_area_options({{"emitEnterLeave", 1}, {"clickable", 2}}).error(),
              "invalid type: integer `2`, expected a boolean");
    auto options = overlay::read_tracking_area_options({{"emitEnterLeave", true}, {"clickable", false}});
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->emitEnterLeave);
}

TEST(GeometryReaders, ArraysAreReadPositionByPositionBeforeTheirLengthIsJudged) {
    struct Case {
        const char* name;
        json value;
        std::string error;
    };
    const std::vector<Case> rects = {
        {"a short array whose second element is ill-typed", json::array({1, "a"}),
         "invalid type: string \"a\", expected f64"},
        {"a short array", json::array({1, 2}), "invalid length 2, expected struct Rect with 4 elements"},
        {"an empty array", json::array(), "invalid length 0, expected struct Rect with 4 elements"},
        {"a long array", json::array({1, 2, 3, 4, 5}), "invalid length 5, expected fewer elements in array"},
        {"a long array with an ill-typed field", json::array({1, 2, 3, "x", 5}),
         "invalid type: string \"x\", expected f64"},
        {"a string", "a", "invalid type: string \"a\", expected struct Rect"},
    };
    for (const auto& c : rects) {
        SCOPED_TRACE(c.name);
        auto r = overlay::read_rect(c.value);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_EQ(overlay::read_tracking_area_options(json::array({true})).error(),
              "invalid length 1, expected struct TrackingAreaOptions with 2 elements");
    EXPECT_EQ(overlay::read_tracking_area_options(json::array({1})).error(),
              "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(window_configuration::read_additional_window_configuration(json::array({true, 3})).error(),
              "invalid type: integer `3`, expected a boolean");

    auto rect = overlay::read_rect(json::array({1, 2, -300, -40}));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->x, 1.0);
    EXPECT_EQ(rect->y, 2.0);
    EXPECT_EQ(rect->width, -300.0);
    EXPECT_EQ(rect->height, -40.0);
}

TEST(GeometryReaders, LogTextNamesTheTypeAndItsFieldsInOrder) {
    EXPECT_EQ(overlay::log_text(overlay::Rect{10, 20, 300, 40.5}),
              "Rect { x: 10.0, y: 20.0, width: 300.0, height: 40.5 }");
    EXPECT_EQ(overlay::log_text(overlay::EdgeInsets{0, 0, 8, 0}),
              "EdgeInsets { top: 0.0, left: 0.0, bottom: 8.0, right: 0.0 }");
    EXPECT_EQ(overlay::log_text(overlay::TrackingAreaOptions{true, false}),
              "TrackingAreaOptions { emit_enter_leave: true, clickable: false }");
}
