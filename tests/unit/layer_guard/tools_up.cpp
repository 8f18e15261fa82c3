// Must not compile in a tool's ui/ folder: the main window is the shell's.
#include "shell/mainwin.h"
