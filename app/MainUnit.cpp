#include "MainUnit.h"

namespace MainUnit {
int Run() { return 1; }
}
