#pragma once
// A logging layer that writes each record as one line to a file descriptor (standard error):
// time stamp, level, spans, target, message and fields.

#include <string>

#include "support/log.h"

namespace pellory_host::logging_setup {

class TextLayer : public support::log::Layer {
public:
    explicit TextLayer(int fd) : fd_(fd) {}
    void on_record(const support::log::Record& record) override;

    static std::string format(const support::log::Record& record);

private:
    int fd_;
};

}  // namespace pellory_host::logging_setup
