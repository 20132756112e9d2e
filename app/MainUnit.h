// The run flow of the uninstaller: start-up, command line, run modes and exit codes.
#pragma once

namespace MainUnit {
int Run();
}
