#pragma once
// Stopping a match from outside (Ctrl-C, SIGTERM, SIGHUP) or from inside (the sequential test has
// decided): a flag, and a pipe that becomes readable at the same moment, so that every wait
// on an engine, in every thread, ends at once (ChildOptions::wake_fd).
namespace quintet::selfplay {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, which only set the flag and write to the
// pipe, and ignores SIGPIPE (a write to an engine or to a closed standard output then fails
// instead of ending the runner). False when the pipe cannot be made.
bool install_stop_handlers();

// The pipe's read end: readable once a stop has been asked for; -1 before the install.
int stop_wake_fd();

// Asks for a stop from the program itself.
void request_stop();

bool stop_requested();

// The signal that asked for the stop, 0 when none did.
int stop_signal();

}  // namespace quintet::selfplay
