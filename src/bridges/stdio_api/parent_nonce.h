#pragma once
// The parent's nonce: the stdio bridge passes on the value of the first "nonce" record read
// from standard input through a one-shot channel; the document server's listener waits on the
// receiving end. The receiver gets nullopt when standard input ends before any nonce came.

#include <string>
#include <utility>

#include "support/channels.h"

namespace pellory_host::stdio_api {

using ParentNonceSender = support::channel::OneshotSender<std::string>;
using ParentNonceReceiver = support::channel::Receiver<std::string>;

inline std::pair<ParentNonceSender, ParentNonceReceiver> parent_nonce_channel() {
    return support::channel::oneshot<std::string>();
}

}  // namespace pellory_host::stdio_api
