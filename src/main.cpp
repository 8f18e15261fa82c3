// netvane: the desktop program.

#include "app/ui/startup.h"

int main(int argc, char** argv)
{
    return RunNetvane(argc, argv);
}
