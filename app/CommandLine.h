#pragma once
// The command line: the first word decides what the program does. Only the window needs a display.

// Runs the command the arguments name and gives its exit status; -1 when the arguments ask for the
// window (no argument at all, or a path to open), which main then starts. Takes "--lang CODE" from
// the front of the arguments.
int RunCommandLine(int& argc, char* argv[]);
