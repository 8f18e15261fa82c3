#include "uikit/workbench.h"

namespace {
int exitCode = 0;
} // namespace

void SetNetvaneExitCode(int code) { exitCode = code; }
int NetvaneExitCode() { return exitCode; }
