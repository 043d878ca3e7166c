#pragma once
// Who holds the standalone engine's port. Only the engine this studio started gets its work: the
// port is fixed, and any local user may listen on it before the studio does.
#include "core/failure.hpp"
#include "shell/app_state.hpp"

namespace zorv {

enum class NativePortHolder {
  closed,   // nothing listens
  own,      // the held engine (or a process of its group) holds every listener
  earlier,  // an engine an earlier start of this user left, serving this studio's output folder
  other,    // anyone else: another user, another program, another studio's engine
};

/** Who listens on 127.0.0.1:8191 now. */
NativePortHolder native_port_holder(NativeEngine& slot);

/** Whether the held engine listens on the port: the one check before anything is sent there. */
bool own_engine_listens(NativeEngine& slot);

/** "Port 8191 is in use by another program, so the Zorv Engine cannot start.", a busy failure. */
Failure native_port_taken();

/** Ends the engine an earlier start left on the port (its whole tree) and waits for the port to
 *  close; false when it still listens then. */
bool stop_earlier_engine();

}  // namespace zorv
