// The kit's array helpers: TArrayUtils<T>, class-level operations on growable arrays (std::vector<T>).
// The kit exposes the smaller set of the shared array core: its default sort is SortGeneric, its
// DeleteValue returns nothing, and it has no search from a starting index.
#pragma once
#include "ArrayCore.h"

namespace Quen::ArrayHelpers {

template <typename T>
class TArrayUtils : private Platform::TArrayCore<T> {
    using Core = Platform::TArrayCore<T>;

public:
    using typename Core::TArray;
    using typename Core::TArrayIndexCallback;
    using typename Core::TArrayFindItemCallback;
    using typename Core::TArrayEachCallbackConst;
    using typename Core::TArrayEachCallback;
    using typename Core::TArrayDualCallback;

    TArrayUtils() = delete;

    using Core::Build;
    using Core::Contains;
    using Core::ContainsAny;
    using Core::CheckEquality;
    using Core::CreateCopy;
    using Core::CopyTo;
    static int32_t GetIndex(const T& x, const TArray& Values) { return Core::GetIndex(x, Values); }
    static int32_t GetIndex(const TArray& Values, const TArrayFindItemCallback& Callback)
    {
        return Core::GetIndex(Values, Callback);
    }
    using Core::ForEach;
    static void SortGeneric(TArray& Values) { Core::Sort(Values); }
    static void Sort(TArray& Values, const TArrayDualCallback& Callback) { Core::Sort(Values, Callback); }
    using Core::Flip;
    using Core::Move;
    using Core::Switch;
    using Core::Shuffle;
    using Core::AddValue;
    using Core::AddValues;
    using Core::AddValueUnique;
    using Core::Concat;
    using Core::Insert;
    static void Delete(int32_t Index, TArray& Values) { Core::Delete(Index, Values); }
    static void DeleteValue(const T& Value, TArray& Values) { Core::DeleteValue(Value, Values); }
    using Core::Pop;
    using Core::Shift;
    using Core::SetLength;
    using Core::Count;
    using Core::DoQuickSort;
    using Core::DoFisherYatesShuffle;
};

} // namespace Quen::ArrayHelpers
