// Must not compile in an engine target: the page frame is a window layer.
#include "uikit/toolpage.h"
