// The Standalone app's answer to SIGTERM, SIGINT and SIGHUP (a logout, a
// shutdown, Ctrl+C, a closed terminal): quit as the window's close button
// does, so the session's settings are saved first.
#pragma once

namespace marrowtone
{
// Call on the message thread of a Standalone app; later calls do nothing.
// Elsewhere than Linux the platform already sends the app its quit request.
void quitCleanlyOnTerminationSignals();
} // namespace marrowtone
