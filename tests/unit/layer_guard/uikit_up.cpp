// Must not compile in the uikit layer: a tool's page is above it.
#include "clients/ui/telnetpage.h"
