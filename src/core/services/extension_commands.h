// ExtensionCommand (interface slot 24): named commands for services without a slot
// of their own. What the core does not handle is offered to the back ends.
#pragma once

namespace mirvo::services {

// The result text is owned by whoever answered; null when nobody did.
const char* ExtensionCommand(const char* name, const char* argument);

// The last step of the dispatch: the renderer once it is ready, then each input
// back end (with a null argument), in load order; the first nonzero answer wins.
const char* offer_to_back_ends(const char* name, const char* argument);

// Forgets what commands left behind in an earlier run (the advertisement placeholder).
void reset_extension_commands();

}  // namespace mirvo::services
