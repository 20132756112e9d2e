// Where the libraries that the process loads by name come from.
#pragma once

namespace Platform {

// From now on every library the process loads by name comes from System32 only: the program's
// delay-loaded imports, what the system's own libraries load, and what those import in turn. The
// program's folder (the install folder, or %TEMP% for the temporary copy), the current folder and
// PATH are not searched. A program's entry calls it from a static initialiser that runs before
// all others, so that nothing can load a library before.
void LoadLibrariesFromSystem32Only() noexcept;

} // namespace Platform
