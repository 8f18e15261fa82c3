// netvane: the desktop program.

#include "shell/startup.h"

int main(int argc, char** argv)
{
    return RunNetvane(argc, argv);
}
