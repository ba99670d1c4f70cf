#pragma once
// The termination request: SIGTERM (a desktop session's end, a process
// manager) and SIGINT (Ctrl+C in the terminal) set one flag that the shell
// reads before each frame and between the steps of a frame, so a slow frame
// is not waited out. The flag is the process's; the handler only stores it.

namespace kelvrun::shell::termination {

// Installs the handlers of SIGTERM and SIGINT (once; later calls do nothing).
// SDL is told to leave those signals alone before it starts.
void catch_signals();

// A termination signal arrived.
bool requested();

// Clears the flag (tests).
void reset();

}  // namespace kelvrun::shell::termination
