// The engine's tests end by returning from main while GTK's thread would go on rendering; the
// text shaping under GTK frees its tables at exit. GTK's thread is held before that.
#include <gtest/gtest.h>

#include "shell/gtk/gtk_thread.h"

namespace {

class HoldGtkThreadAtExit : public ::testing::Environment {
public:
    void TearDown() override { shell::web_engine::hold_gtk_thread_for_exit(); }
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new HoldGtkThreadAtExit);

}  // namespace
