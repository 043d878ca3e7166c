#pragma once
// The soft limit on open descriptors (often 1024) is raised to the hard one at start-up, so the
// window, its media server and the engines' pipes do not run short long before the system would.
namespace zorv::platform {

/** Raises the soft limit to the hard limit; a failure leaves the limit as it was. */
void raise_descriptor_limit();

}  // namespace zorv::platform
