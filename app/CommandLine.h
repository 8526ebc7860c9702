#pragma once
// The command line: the first word decides what the program does. Only the window needs a display.
#include <functional>
#include <vector>

// The words of the command line parted in two, each list beginning with the program's name: Qt's own
// options with their values, for QApplication, and the rest, the program's, in their order. Qt's options
// are looked for wherever they stand up to a "--"; Qt takes them with one dash or two.
struct CommandLineWords {
    std::vector<char*> qt;
    std::vector<char*> ours;
    bool namesStyle = false; // one of Qt's options chooses the style
};
CommandLineWords SplitQtOptions(int argc, char* argv[]);

// Runs the command the arguments name and gives its exit status; -1 when the arguments ask for the
// window (no argument at all, or a path to open), which main then starts. Takes "--lang CODE" from
// the front of the arguments.
int RunCommandLine(int& argc, char* argv[]);

// Runs work with Qt's core application and the chosen language's texts installed (for the command
// line's messages); gives what work gives.
int InLanguage(int& argc, char* argv[], const std::function<int()>& work);
