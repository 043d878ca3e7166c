#pragma once
// One studio per data folder, as a desktop program is: the first start owns a name on the session bus
// made from the folder's path, and holds the folder's lock; a later start on that folder asks the first
// to bring its window to the front and ends.
#include <string>

#include "core/result.hpp"

namespace zorv {

namespace webshell {
class Shell;
}

enum class StudioStart {
  First,       // this process is the studio of its data folder
  HandedOver,  // the running studio was asked to show its window: this one ends
};

/**
 * Before the window is built. A failure: another studio holds the folder and cannot be reached (busy),
 * or the folder can be written but not locked.
 */
Result<StudioStart> start_as_the_studio(webshell::Shell& shell);

/**
 * Says why the studio cannot start: on the error stream, and in a window when a display is there, titled
 * for another studio holding the folder (busy) or for any other refusal.
 */
void tell_start_refused(const Failure& why);

}  // namespace zorv
