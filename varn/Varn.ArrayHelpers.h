// The helper library's array helpers: TArrayUtils<T>, class-level operations on growable arrays
// (std::vector<T>). This is the full set of the shared array core, with Sort as the default sort.
#pragma once
#include "ArrayCore.h"

namespace Varn::ArrayHelpers {

template <typename T>
class TArrayUtils : public Platform::TArrayCore<T> {
public:
    TArrayUtils() = delete;
};

} // namespace Varn::ArrayHelpers
