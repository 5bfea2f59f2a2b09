#pragma once
// The typed description of the page interface: the eighteen commands in table order, with the
// named types their arguments and results use, for the typed-binding generator. Built once at
// start-up; nothing is rendered from it.

#include <vector>

#include "app/typed_interface/description.h"

namespace pellory_host::typed_interface {

// Inserts every named type a command uses (once) and gives the command descriptions.
std::vector<CommandDescription> export_commands(TypeCollection& types);

// Inserts (once) the payload types of the seven typed page events, with the types they refer
// to: LineForStdout, LineFromStdin and MessageForTcpSocket, each a newtype of one unnamed string
// without documentation, so that the page sees each as a plain string; PointerEventDidEmit,
// PointerMonitorDidChange, DockPositionDidChange and ShortcutEvent, each an object.
void describe_page_event_payloads(TypeCollection& types);

}  // namespace pellory_host::typed_interface
