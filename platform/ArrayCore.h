// Generic class-level operations on growable arrays (std::vector), shared by the helper library's and
// the kit's TArrayUtils<T>: each of those exposes its own set of these operations under its own names.
// Also the runtime's process-wide pseudo-random generator, which the shuffle re-seeds from the clock.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace Platform {

// ---- Pseudo-random numbers -------------------------------------------------------------------
// One generator for the whole process (splitmix64 over an atomic counter, so threads that draw at
// the same time never tear its state). RandSeed is open so that callers can fix or observe it.
inline std::atomic<uint64_t>& RandSeed() noexcept
{
    static std::atomic<uint64_t> seed{0x853C49E6748FEA9BULL};
    return seed;
}

inline void Randomize() noexcept
{
    RandSeed().store(uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

// A uniform integer in 0 .. range - 1; 0 when range is not positive.
inline int32_t Random(int32_t range) noexcept
{
    uint64_t z = RandSeed().fetch_add(0x9E3779B97F4A7C15ULL) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    if (range <= 0) return 0;
    return int32_t(((z >> 32) * uint64_t(range)) >> 32);
}

// ---- Array operations ------------------------------------------------------------------------
// Indices are 0-based; -1 means "none". The operations do not check indices: callers keep them
// inside the array (Insert may also take the length, Delete also -1; Pop and Shift need an element).
// Elements compare with std::equal_to and std::less of T (strings by UTF-16 code units).
template <typename T>
class TArrayCore {
public:
    using TArray = std::vector<T>;
    using TArrayIndexCallback = std::function<T(int32_t)>;
    using TArrayFindItemCallback = std::function<bool(const T&)>;
    using TArrayEachCallbackConst = std::function<void(const T&)>;
    using TArrayEachCallback = std::function<void(T&)>;
    // -1 when A sorts before B, 0 when they are equal, 1 when after; no other values.
    using TArrayDualCallback = std::function<int(const T&, const T&)>;

    TArrayCore() = delete;

    static TArray Build(int32_t Length, const TArrayIndexCallback& Callback)
    {
        TArray result;
        result.reserve(size_t(std::max<int32_t>(Length, 0)));
        for (int32_t i = 0; i < Length; ++i) result.push_back(Callback(i));
        return result;
    }

    static bool Contains(const T& x, const TArray& Values) { return GetIndex(x, Values) != -1; }
    static bool Contains(const TArray& Values, const TArrayFindItemCallback& Callback)
    {
        return GetIndex(Values, Callback) != -1;
    }
    // True when some element of Values is also an element of Search.
    static bool ContainsAny(const TArray& Search, const TArray& Values)
    {
        return std::any_of(Values.begin(), Values.end(), [&](const T& v) { return Contains(v, Search); });
    }
    static bool CheckEquality(const TArray& First, const TArray& Second)
    {
        return std::equal(First.begin(), First.end(), Second.begin(), Second.end(), std::equal_to<T>());
    }

    static TArray CreateCopy(const TArray& Source) { return Source; }
    static void CopyTo(const TArray& Source, TArray& Destination)
    {
        if (&Source != &Destination) Destination = Source;
    }

    static int32_t GetIndex(const T& x, const TArray& Values) { return GetIndex(x, Values, 0); }
    static int32_t GetIndex(const T& x, const TArray& Values, int32_t StartingValue)
    {
        const int32_t first = std::max<int32_t>(StartingValue, 0);
        if (first >= Count(Values)) return -1;
        return IndexOf(Values, std::find(Values.begin() + first, Values.end(), x));
    }
    static int32_t GetIndex(const TArray& Values, const TArrayFindItemCallback& Callback)
    {
        return IndexOf(Values, std::find_if(Values.begin(), Values.end(), Callback));
    }
    static int32_t GetIndexDownTo(const T& x, const TArray& Values)
    {
        return GetIndexDownTo(x, Values, Count(Values) - 1);
    }
    static int32_t GetIndexDownTo(const T& x, const TArray& Values, int32_t StartingValue)
    {
        const int32_t last = std::min<int32_t>(StartingValue, Count(Values) - 1);
        if (last < 0) return -1;
        const auto found = std::find(std::make_reverse_iterator(Values.begin() + last + 1), Values.rend(), x);
        return found == Values.rend() ? -1 : int32_t(found.base() - Values.begin()) - 1;
    }

    // With a callback that only reads: runs over a copy, so the callback may change the caller's
    // array meanwhile. With one that takes the element by reference: runs over the array itself.
    template <typename F>
        requires std::invocable<F&, const T&>
    static void ForEach(TArray Values, F Callback)
    {
        const TArrayEachCallbackConst each(std::move(Callback));
        for (const T& v : Values) each(v);
    }
    template <typename F>
        requires(!std::invocable<F&, const T&> && std::invocable<F&, T&>)
    static void ForEach(TArray& Values, F Callback)
    {
        const TArrayEachCallback each(std::move(Callback));
        for (T& v : Values) each(v);
    }

    // Ascending with the default comparer, whose result is reduced to -1, 0 or 1 first.
    static void Sort(TArray& Values) { DoQuickSort(Values, DefaultCompare, 0, Count(Values) - 1); }
    static void Sort(TArray& Values, const TArrayDualCallback& Callback)
    {
        DoQuickSort(Values, Callback, 0, Count(Values) - 1);
    }
    // The runtime's own sort with the callback as comparer: a stable merge sort of our own, because
    // the standard library's sorts may run past the array when a callback does not order consistently.
    static void DoGenericsCollect(TArray& Values, const TArrayDualCallback& Callback)
    {
        if (Values.size() < 2) return;
        TArray buffer(Values.size());
        MergeSort(Values, buffer, 0, Values.size(), Callback);
    }

    static void Flip(TArray& Values) { std::reverse(Values.begin(), Values.end()); }
    // Takes the element at Source out and puts it at Destination; those between shift towards Source.
    static void Move(TArray& Values, int32_t Source, int32_t Destination)
    {
        auto at = [&](int32_t i) { return Values.begin() + i; };
        if (Source < Destination)
            std::rotate(at(Source), at(Source) + 1, at(Destination) + 1);
        else if (Source > Destination)
            std::rotate(at(Destination), at(Source), at(Source) + 1);
    }
    static void Switch(TArray& Values, int32_t Source, int32_t Destination)
    {
        std::swap(Values[size_t(Source)], Values[size_t(Destination)]);
    }
    static void Shuffle(TArray& Values)
    {
        if (Values.size() < 2) return;
        DoFisherYatesShuffle(Values, 0, Count(Values) - 1);
    }

    static int32_t AddValue(TArray& Values)
    {
        Values.emplace_back();
        return Count(Values) - 1;
    }
    static int32_t AddValue(const T& Value, TArray& Values)
    {
        Values.push_back(Value);
        return Count(Values) - 1;
    }
    static void AddValues(const TArray& Values, TArray& Destination)
    {
        const TArray source = Values;  // Values may be Destination itself
        Destination.insert(Destination.end(), source.begin(), source.end());
    }
    // The new index, or -1 when an equal element was already there.
    static int32_t AddValueUnique(const T& Value, TArray& Values)
    {
        if (Contains(Value, Values)) return -1;
        return AddValue(Value, Values);
    }
    // Checked against the growing Destination, so repeats inside Values are added once.
    static void AddValuesUnique(const TArray& Values, TArray& Destination)
    {
        const TArray source = Values;
        for (const T& v : source) AddValueUnique(v, Destination);
    }
    static TArray Concat(const TArray& Primary, const TArray& Secondary)
    {
        TArray result = Primary;
        result.insert(result.end(), Secondary.begin(), Secondary.end());
        return result;
    }
    static TArray ConcatUnique(const TArray& Primary, const TArray& Secondary)
    {
        TArray result = Primary;
        AddValuesUnique(Secondary, result);
        return result;
    }
    // Primary without the first occurrence of each element of Secondary.
    static TArray Subtract(const TArray& Primary, const TArray& Secondary)
    {
        TArray result = Primary;
        DeleteValues(Secondary, result);
        return result;
    }

    // Grows by one and shifts the elements from Index on up; the slot at Index keeps its old value
    // (a default value when Index is the length).
    static void Insert(int32_t Index, TArray& Values)
    {
        T kept = Index < Count(Values) ? Values[size_t(Index)] : T();
        Values.insert(Values.begin() + Index, std::move(kept));
    }
    static void Insert(int32_t Index, const T& Value, TArray& Values)
    {
        T copy = Value;  // Value may be an element of Values
        Values.insert(Values.begin() + Index, std::move(copy));
    }
    static void Delete(int32_t Index, TArray& Values)
    {
        if (Index == -1) return;
        Values.erase(Values.begin() + Index);
    }
    // Removes every accepted element, scanning from the last to the first.
    static void Delete(TArray& Values, const TArrayFindItemCallback& Callback)
    {
        for (int32_t i = Count(Values) - 1; i >= 0; --i)
            if (Callback(Values[size_t(i)])) Delete(i, Values);
    }
    static bool DeleteValue(const T& Value, TArray& Values)
    {
        int32_t index = GetIndex(Value, Values);
        if (index == -1) return false;
        Delete(index, Values);
        return true;
    }
    static void DeleteValues(const TArray& Values, TArray& Destination)
    {
        const TArray source = Values;
        for (const T& v : source) DeleteValue(v, Destination);
    }
    static void DeleteAllMatchingValues(const T& Value, TArray& Values)
    {
        const T copy = Value;  // Value may be an element of Values
        std::erase(Values, copy);
    }
    static bool ReplaceValue(const T& Value, const T& NewValue, TArray& Values)
    {
        int32_t index = GetIndex(Value, Values);
        if (index == -1) return false;
        Values[size_t(index)] = NewValue;
        return true;
    }
    static void ReplaceAllMatchingValues(const T& Value, const T& NewValue, TArray& Values)
    {
        const T from = Value, to = NewValue;  // either may be an element of Values
        std::replace(Values.begin(), Values.end(), from, to);
    }

    static T Pop(TArray& Values)
    {
        T last = std::move(Values.back());
        Values.pop_back();
        return last;
    }
    static T Shift(TArray& Values)
    {
        T first = std::move(Values.front());
        Values.erase(Values.begin());
        return first;
    }
    static void SetLength(int32_t Length, TArray& Values) { Values.resize(size_t(std::max<int32_t>(Length, 0))); }
    static int32_t Count(const TArray& Values) noexcept { return int32_t(Values.size()); }

    // Hoare-style quicksort on Left..Right with the middle element as pivot; not stable.
    static void DoQuickSort(TArray& Values, const TArrayDualCallback& Callback, int32_t Left, int32_t Right)
    {
        if (Left == Right || Left == -1 || Right == -1) return;
        const T pivot = Values[size_t((Left + Right) / 2)];
        int32_t i = Left, j = Right;
        do {
            while (i <= Right && Callback(Values[size_t(i)], pivot) == -1) ++i;
            while (j >= Left && Callback(Values[size_t(j)], pivot) == 1) --j;
            if (i <= j) {
                if (i != j) std::swap(Values[size_t(i)], Values[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (Left < j) DoQuickSort(Values, Callback, Left, j);
        if (i < Right) DoQuickSort(Values, Callback, i, Right);
    }

    // Re-seeds the generator from the clock on every call, then shuffles Left..Right.
    static void DoFisherYatesShuffle(TArray& Values, int32_t Left, int32_t Right)
    {
        Randomize();
        for (int32_t i = Right; i > Left; --i) {
            int32_t j = Left + Random(i - Left + 1);
            if (i != j) std::swap(Values[size_t(i)], Values[size_t(j)]);
        }
    }

private:
    static int32_t IndexOf(const TArray& Values, typename TArray::const_iterator found)
    {
        return found == Values.end() ? -1 : int32_t(found - Values.begin());
    }

    // Sorts [lo, hi) with buffer as scratch space; every index stays inside [lo, hi).
    static void MergeSort(TArray& v, TArray& buffer, size_t lo, size_t hi, const TArrayDualCallback& cmp)
    {
        if (hi - lo < 2) return;
        size_t mid = lo + (hi - lo) / 2;
        MergeSort(v, buffer, lo, mid, cmp);
        MergeSort(v, buffer, mid, hi, cmp);
        size_t a = lo, b = mid, out = lo;
        while (a < mid && b < hi) {
            // Take from the right run only when it sorts strictly before: equal elements keep their order.
            if (cmp(v[b], v[a]) < 0) buffer[out++] = std::move(v[b++]);
            else buffer[out++] = std::move(v[a++]);
        }
        while (a < mid) buffer[out++] = std::move(v[a++]);
        while (b < hi) buffer[out++] = std::move(v[b++]);
        for (size_t i = lo; i < hi; ++i) v[i] = std::move(buffer[i]);
    }

    static int DefaultCompare(const T& a, const T& b)
    {
        if (std::less<T>()(a, b)) return -1;
        if (std::less<T>()(b, a)) return 1;
        return 0;
    }
};

} // namespace Platform
