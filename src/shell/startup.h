#pragma once
// The program's entry routine: the start-up status window and its steps, up to
// the shown main window.

#include <QStringList>

class TMainForm;

struct StartupOptions {
    // Resolve the program and data folders and the settings file from the
    // executable and CurrentProfile. Off when the caller has set them (tests).
    bool initFolders = true;
    // Write LastRunPath for the setup program.
    bool writeLastRunPath = true;
};

// Runs the start-up steps with the command-line arguments (without the program
// name) and returns the shown main window (owned by the caller). "/t" as the
// first argument keeps the status window open, modally, until it is closed.
TMainForm* StartNetvane(const QStringList& args, const StartupOptions& options = StartupOptions());

// main(): StartNetvane, then the message loop until the main window closes.
int RunNetvane(int argc, char** argv);
