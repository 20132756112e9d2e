// Registers the kit's component classes with the class registry, so that stored window
// descriptions can name them (the program calls it once before reading its first window).
#pragma once

namespace Quen {

void RegisterKitClasses();

} // namespace Quen
