#pragma once
// A logging layer that writes each record as one line to standard error: time stamp, level,
// spans, target, message and fields. A parent that does not read standard error costs records
// (dropped and counted by the sink), never a thread waiting to write one.

#include <string>

#include "support/log.h"
#include "support/stderr_sink.h"

namespace pellory_host::logging_setup {

class TextLayer : public support::log::Layer {
public:
    explicit TextLayer(support::StderrSink& sink) : sink_(sink) {}
    void on_record(const support::log::Record& record) override;

    static std::string format(const support::log::Record& record);

private:
    support::StderrSink& sink_;
};

}  // namespace pellory_host::logging_setup
