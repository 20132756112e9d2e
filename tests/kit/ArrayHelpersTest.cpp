/*
 * Pins down two array utility templates, the kit's and the helper library's, mostly on vectors of
 * wide strings. Compile-time checks fix which operations each version has, a typed suite then runs
 * the shared operations once per version, and plain tests cover sorting order, searches and set
 * operations. Operations that change an array do so in place on the caller's vector. Indexes count
 * from 0, and -1 stands for not found or not added. The random seed is the one piece of global
 * state involved, and the shuffle test sets it before reading it.
 */
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>
#include "Quen.ArrayHelpers.h"
#include "Varn.ArrayHelpers.h"

using Strings = std::vector<std::wstring>;
using KitS = Quen::ArrayHelpers::TArrayUtils<std::wstring>;
using VarnS = Varn::ArrayHelpers::TArrayUtils<std::wstring>;
using KitI = Quen::ArrayHelpers::TArrayUtils<int>;
using VarnI = Varn::ArrayHelpers::TArrayUtils<int>;

// The two versions differ in their operation sets: the kit has no search from a starting index, no
// reverse search, and its default sort is SortGeneric; DeleteValue only tells its result in the
// helper library.
template <typename U> concept HasStartIndex = requires(Strings v) { U::GetIndex(std::wstring(), v, 0); };
// Tried without a start index, so this asks for the form that searches the whole array from its
// end.
template <typename U> concept HasDownTo = requires(Strings v) { U::GetIndexDownTo(std::wstring(), v); };
template <typename U> concept HasSubtract = requires(Strings v) { U::Subtract(v, v); };
template <typename U> concept HasSortGeneric = requires(Strings v) { U::SortGeneric(v); };
template <typename U> concept HasDefaultSort = requires(Strings v) { U::Sort(v); };
// Presence and absence are asserted together: giving an operation to the version that lacks it
// stops the build here, so the difference between the two cannot change unnoticed.
static_assert(HasStartIndex<VarnS> && !HasStartIndex<KitS>);
static_assert(HasDownTo<VarnS> && !HasDownTo<KitS>);
static_assert(HasSubtract<VarnS> && !HasSubtract<KitS>);
static_assert(HasSortGeneric<KitS> && !HasSortGeneric<VarnS>);
static_assert(HasDefaultSort<VarnS> && !HasDefaultSort<KitS>);
// The call sits inside decltype and never runs; declval supplies the changeable array that the
// parameter needs.
static_assert(std::is_same_v<decltype(VarnS::DeleteValue(std::wstring(), std::declval<Strings&>())), bool>);
static_assert(std::is_same_v<decltype(KitS::DeleteValue(std::wstring(), std::declval<Strings&>())), void>);

namespace {
// The operations both versions share, run against each of them.
template <typename U>
class SharedArrayOps : public ::testing::Test {};
using Versions = ::testing::Types<KitS, VarnS>;
// Gives the typed instances readable names in the test output instead of running numbers. The
// index argument is ignored because the type alone decides.
struct VersionName {
    template <typename U>
    static std::string GetName(int) { return std::is_same_v<U, KitS> ? "Kit" : "HelperLibrary"; }
};
// Has to come before the first TYPED_TEST of the suite, since those tests are instantiated over
// the list registered here.
TYPED_TEST_SUITE(SharedArrayOps, Versions, VersionName);
}

// The target is the element's final index, counted after it has been taken out. Moving 0 to 2 in a
// b c d lifts out a, lets b and c each drop one place, and puts a at index 2: b c a d.
TYPED_TEST(SharedArrayOps, MoveShiftsTheElementsBetweenTowardsTheSource)
{
    struct Case { int from, to; Strings expected; };
    const Case cases[] = {
        {0, 2, {L"b", L"c", L"a", L"d"}},
        {3, 1, {L"a", L"d", L"b", L"c"}},
        {0, 3, {L"b", L"c", L"d", L"a"}},
        {3, 0, {L"d", L"a", L"b", L"c"}},
        {2, 2, {L"a", L"b", L"c", L"d"}},
    };
    for (const auto& c : cases) {
        Strings v{L"a", L"b", L"c", L"d"};
        TypeParam::Move(v, c.from, c.to);
        EXPECT_EQ(v, c.expected) << c.from << " -> " << c.to;
    }
}

TYPED_TEST(SharedArrayOps, InsertAndDelete)
{
    Strings v{L"a", L"b"};
    TypeParam::Insert(1, L"x", v);
    EXPECT_EQ(v, (Strings{L"a", L"x", L"b"}));
    v = {L"a", L"b"};
    // An index equal to the count is accepted and appends.
    TypeParam::Insert(2, L"x", v);
    EXPECT_EQ(v, (Strings{L"a", L"b", L"x"}));
    // Without a value the new slot keeps what was at the index.
    v = {L"a", L"b"};
    TypeParam::Insert(1, v);
    EXPECT_EQ(v, (Strings{L"a", L"b", L"b"}));
    // Index 3 equals the count, so there is no old element to keep and the new slot is an empty
    // string.
    TypeParam::Insert(3, v);
    EXPECT_EQ(v, (Strings{L"a", L"b", L"b", L""}));
    // Inserting an element of the array itself copies it before the array grows.
    v = {L"a", L"b"};
    // The argument refers into v itself. Read after the insert has shifted or reallocated the
    // elements, it would no longer name b.
    TypeParam::Insert(0, v[1], v);
    EXPECT_EQ(v, (Strings{L"b", L"a", L"b"}));

    v = {L"a", L"b", L"c"};
    // An index of -1 is ignored, so the result of a failed search can be passed on without a
    // check.
    TypeParam::Delete(-1, v);
    EXPECT_EQ(v, (Strings{L"a", L"b", L"c"}));
    TypeParam::Delete(1, v);
    EXPECT_EQ(v, (Strings{L"a", L"c"}));
    // An absent value changes nothing. The return value is not looked at, because the kit's
    // version returns void.
    TypeParam::DeleteValue(L"zz", v);
    EXPECT_EQ(v, (Strings{L"a", L"c"}));
    TypeParam::DeleteValue(L"c", v);
    EXPECT_EQ(v, (Strings{L"a"}));
}

TYPED_TEST(SharedArrayOps, AddValueUniqueIsCaseSensitive)
{
    Strings v{L"A"};
    // An equal element is already there: the answer is -1 and the array does not grow. On success
    // the index of the new element comes back, as the next call shows with 1.
    EXPECT_EQ(TypeParam::AddValueUnique(L"A", v), -1);
    EXPECT_EQ(v, (Strings{L"A"}));
    EXPECT_EQ(TypeParam::AddValueUnique(L"a", v), 1);
    EXPECT_EQ(v, (Strings{L"A", L"a"}));
    // Without a value a default element is appended, here an empty string, and its index is
    // returned.
    EXPECT_EQ(TypeParam::AddValue(v), 2);
    EXPECT_EQ(v.back(), L"");
    EXPECT_EQ(TypeParam::AddValue(L"z", v), 3);
    // Source and destination are one vector, so iterators into the source would not survive a
    // reallocation. The four elements must become eight, with the order repeated.
    TypeParam::AddValues(v, v);  // appending an array to itself doubles it
    EXPECT_EQ(v, (Strings{L"A", L"a", L"", L"z", L"A", L"a", L"", L"z"}));
}

TYPED_TEST(SharedArrayOps, FlipPopShiftAndLength)
{
    struct Case { Strings in, flipped; };
    const Case cases[] = {
        {{}, {}},
        {{L"a"}, {L"a"}},
        {{L"a", L"b", L"c", L"d"}, {L"d", L"c", L"b", L"a"}},
    };
    for (const auto& c : cases) {
        Strings v = c.in;
        TypeParam::Flip(v);
        EXPECT_EQ(v, c.flipped);
    }
    Strings v{L"a", L"b", L"c"};
    // Pop takes from the end and Shift from the front, which leaves b alone.
    EXPECT_EQ(TypeParam::Pop(v), L"c");
    EXPECT_EQ(TypeParam::Shift(v), L"a");
    EXPECT_EQ(v, (Strings{L"b"}));
    // Growing from 1 to 3 keeps b and fills both new slots with empty strings.
    TypeParam::SetLength(3, v);
    EXPECT_EQ(v, (Strings{L"b", L"", L""}));
    EXPECT_EQ(TypeParam::Count(v), 3);
    EXPECT_EQ(TypeParam::Count(Strings{}), 0);
    TypeParam::Switch(v, 0, 2);
    EXPECT_EQ(v, (Strings{L"", L"", L"b"}));
}

TYPED_TEST(SharedArrayOps, SearchAndCompare)
{
    const Strings v{L"a", L"b", L"a"};
    // The value stands at 0 and 2; the lowest index wins.
    EXPECT_EQ(TypeParam::GetIndex(L"a", v), 0);
    EXPECT_EQ(TypeParam::GetIndex(L"A", v), -1);
    EXPECT_EQ(TypeParam::GetIndex(v, [](const std::wstring& s) { return s == L"b"; }), 1);
    EXPECT_TRUE(TypeParam::Contains(L"b", v));
    EXPECT_FALSE(TypeParam::Contains(L"c", v));
    int calls = 0;
    EXPECT_TRUE(TypeParam::Contains(v, [&](const std::wstring& s) { ++calls; return s == L"a"; }));
    EXPECT_EQ(calls, 1);  // stops at the first accepted element
    // The first array holds the values looked for, the second is searched, and one hit is enough.
    EXPECT_TRUE(TypeParam::ContainsAny(Strings{L"x", L"b"}, v));
    EXPECT_FALSE(TypeParam::ContainsAny(Strings{L"x"}, v));
    EXPECT_FALSE(TypeParam::ContainsAny(Strings{L"x"}, Strings{}));
    EXPECT_TRUE(TypeParam::CheckEquality(v, Strings{L"a", L"b", L"a"}));
    EXPECT_FALSE(TypeParam::CheckEquality(v, Strings{L"a", L"b"}));
    // Same length, but the last element differs in case, so equality is exact too.
    EXPECT_FALSE(TypeParam::CheckEquality(v, Strings{L"a", L"b", L"A"}));
    EXPECT_EQ(TypeParam::Concat(v, Strings{L"c"}), (Strings{L"a", L"b", L"a", L"c"}));
    Strings copy = TypeParam::CreateCopy(v);
    copy[0] = L"z";
    EXPECT_EQ(v[0], L"a");
    Strings dest{L"q"};
    // The old content of the destination is replaced, not appended to: q disappears and the length
    // goes from 1 to 3.
    TypeParam::CopyTo(v, dest);
    EXPECT_EQ(dest, v);
    // The function receives the index, starting at 0, and returns that many x, hence the empty
    // first element.
    EXPECT_EQ(TypeParam::Build(3, [](int i) { return std::wstring(size_t(i), L'x'); }),
              (Strings{L"", L"x", L"xx"}));
}

// The constness of the array picks the overload: std::as_const selects the read-only form, a plain
// array the form that passes changeable references. The second walk works on what the first one
// leaves behind.
TYPED_TEST(SharedArrayOps, ForEachReadsACopyOrChangesInPlace)
{
    Strings v{L"a", L"b"};
    Strings seen;
    // The read-only form walks a copy: growing the caller's array meanwhile does not extend the walk.
    TypeParam::ForEach(std::as_const(v), [&](const std::wstring& s) { seen.push_back(s); v.push_back(L"n"); });
    EXPECT_EQ(seen, (Strings{L"a", L"b"}));
    // Each of the two visited elements appended one n to the caller's array: 2 + 2 = 4.
    EXPECT_EQ(v.size(), 4u);
    TypeParam::ForEach(v, [](std::wstring& s) { s += L"!"; });
    EXPECT_EQ(v, (Strings{L"a!", L"b!", L"n!", L"n!"}));
}

// The suite is typed over strings, so KI maps the version under test to its int instance;
// otherwise one version would be sorted twice and the other not at all.
TYPED_TEST(SharedArrayOps, QuicksortWithACallbackAndOnRanges)
{
    using KI = std::conditional_t<std::is_same_v<TypeParam, KitS>, KitI, VarnI>;
    auto ascending = [](const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); };
    struct Case { std::vector<int> in, out; };
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{}, {}},
        {{7}, {7}},
        {{2, 2, 1, 1}, {1, 1, 2, 2}},
        {{5, 4, 3, 2, 1, 0, 9, 8}, {0, 1, 2, 3, 4, 5, 8, 9}},
    };
    for (const auto& c : cases) {
        std::vector<int> v = c.in;
        KI::Sort(v, ascending);
        EXPECT_EQ(v, c.out);
    }
    std::vector<int> v{9, 3, 2, 1, 0};
    // Both bounds are inclusive: indexes 1 to 3 hold 3 2 1 and become 1 2 3, while 9 and 0 stay
    // put.
    KI::DoQuickSort(v, ascending, 1, 3);  // only the middle range
    EXPECT_EQ(v, (std::vector<int>{9, 1, 2, 3, 0}));
    KI::DoQuickSort(v, ascending, 2, 2);  // a one-element range is left alone
    // A negative lower bound makes the call do nothing. Had the whole array been sorted, 9 would
    // have moved to the end.
    KI::DoQuickSort(v, ascending, -1, 4);
    EXPECT_EQ(v, (std::vector<int>{9, 1, 2, 3, 0}));
}

TYPED_TEST(SharedArrayOps, ShuffleKeepsTheElementsAndReseedsOnlyWhenItShuffles)
{
    Strings one{L"a"};
    // A known seed shows afterwards whether the generator was touched.
    Platform::RandSeed() = 12345;
    TypeParam::Shuffle(one);
    EXPECT_EQ(Platform::RandSeed().load(), 12345u);  // fewer than two elements: generator untouched
    EXPECT_EQ(one, Strings{L"a"});

    Strings v;
    for (int i = 0; i < 50; ++i) v.push_back(std::to_wstring(i));
    const Strings original = v;
    TypeParam::Shuffle(v);
    EXPECT_NE(Platform::RandSeed().load(), 12345u);
    // Sorting both sides compares the content without regard to order, so a lost or doubled
    // element shows up.
    Strings sorted = v;
    std::sort(sorted.begin(), sorted.end());
    Strings expected = original;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(v, original);  // 50! orders: staying put means the shuffle did nothing

    // A range shuffle leaves the elements outside the range where they were.
    Strings r = original;
    // The range is inclusive, so indexes 10 to 19 may change and the untouched tail starts at 20.
    TypeParam::DoFisherYatesShuffle(r, 10, 19);
    EXPECT_TRUE(std::equal(r.begin(), r.begin() + 10, original.begin()));
    EXPECT_TRUE(std::equal(r.begin() + 20, r.end(), original.begin() + 20));
}

TEST(ArrayHelpers, DefaultSortOrdersStringsByCodeUnits)
{
    struct Case { Strings in, out; };
    const Case cases[] = {
        {{L"b", L"c", L"a"}, {L"a", L"b", L"c"}},
        {{L"a", L"c", L"b"}, {L"a", L"b", L"c"}},  // raw comparisons differ by more than 1
        {{L"b", L"B", L"a", L"A"}, {L"A", L"B", L"a", L"b"}},
        {{L"\u00e9", L"z", L"\u4e2d", L"e"}, {L"e", L"z", L"\u00e9", L"\u4e2d"}},
        {{L"ab", L"a", L"", L"abc"}, {L"", L"a", L"ab", L"abc"}},
    };
    for (const auto& c : cases) {
        Strings k = c.in, h = c.in;
        // The default sort has a different name in each version, but both are held to the same
        // result.
        KitS::SortGeneric(k);
        VarnS::Sort(h);
        EXPECT_EQ(k, c.out);
        EXPECT_EQ(h, c.out);
    }
}

TEST(ArrayHelpers, HelperLibrarySearchesFromAStartAndDownwards)
{
    const Strings v{L"a", L"b", L"a", L"c"};
    struct Case { int start; int up, down; };
    // Starting at 1, the upward search passes b and finds a at 2, the downward one finds a at 0. A
    // start at or past the count of 4 finds nothing upwards, while downwards it acts like a start
    // at the last element and gives 2.
    const Case cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 2, 2}, {3, -1, 2}, {4, -1, 2}, {9, -1, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(VarnS::GetIndex(L"a", v, c.start), c.up) << c.start;
        EXPECT_EQ(VarnS::GetIndexDownTo(L"a", v, c.start), c.down) << c.start;
    }
    EXPECT_EQ(VarnS::GetIndexDownTo(L"a", v), 2);
    EXPECT_EQ(VarnS::GetIndexDownTo(L"z", v), -1);
    EXPECT_EQ(VarnS::GetIndexDownTo(L"a", Strings{}), -1);
}

TEST(ArrayHelpers, HelperLibrarySetOperations)
{
    // Each listed value cancels one occurrence: a single a removes one of the two. In the next
    // call c and the surplus b cancel nothing.
    EXPECT_EQ(VarnS::Subtract({L"a", L"a", L"b"}, {L"a"}), (Strings{L"a", L"b"}));
    EXPECT_EQ(VarnS::Subtract({L"a", L"b"}, {L"c", L"b", L"b"}), (Strings{L"a"}));
    Strings v{L"a", L"b", L"a"};
    VarnS::DeleteAllMatchingValues(L"a", v);
    EXPECT_EQ(v, Strings{L"b"});
    v = {L"a", L"b", L"a"};
    // After the first removal v[0] would name b, so comparing against the live reference would
    // delete the wrong element.
    VarnS::DeleteAllMatchingValues(v[0], v);  // the value is an element that gets removed
    EXPECT_EQ(v, Strings{L"b"});

    Strings d{L"x"};
    // Values added during the call count as well: the second a meets the one just appended and is
    // dropped, as is x.
    VarnS::AddValuesUnique({L"a", L"x", L"a", L"b"}, d);
    EXPECT_EQ(d, (Strings{L"x", L"a", L"b"}));
    // Only the second array is filtered; the doubled a of the first one stays.
    EXPECT_EQ(VarnS::ConcatUnique({L"a", L"a"}, {L"a", L"b", L"b"}), (Strings{L"a", L"a", L"b"}));

    v = {L"a", L"b", L"a"};
    // Removes the first match only, turning a b a into b a, and tells whether there was one.
    EXPECT_TRUE(VarnS::DeleteValue(L"a", v));
    EXPECT_FALSE(VarnS::DeleteValue(L"z", v));
    EXPECT_EQ(v, (Strings{L"b", L"a"}));
    EXPECT_TRUE(VarnS::ReplaceValue(L"a", L"q", v));
    EXPECT_FALSE(VarnS::ReplaceValue(L"zz", L"q", v));
    EXPECT_EQ(v, (Strings{L"b", L"q"}));
    v = {L"a", L"b", L"a"};
    VarnS::ReplaceAllMatchingValues(L"a", L"c", v);
    EXPECT_EQ(v, (Strings{L"c", L"b", L"c"}));
    v = {L"a1", L"b", L"a2", L"c"};
    VarnS::Delete(v, [](const std::wstring& s) { return s[0] == L'a'; });
    EXPECT_EQ(v, (Strings{L"b", L"c"}));
    VarnS::DeleteValues({L"c", L"zz"}, v);
    EXPECT_EQ(v, Strings{L"b"});
}

TEST(ArrayHelpers, GenericsCollectSortsWithTheCallbackAndStaysInBounds)
{
    std::vector<int> v(200);
    std::iota(v.begin(), v.end(), 0);
    std::reverse(v.begin(), v.end());
    VarnI::DoGenericsCollect(v, [](const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); });
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    // Callbacks that do not order consistently must not make the sort leave the array or lose elements.
    VarnI::DoGenericsCollect(v, [](const int&, const int&) { return -1; });
    // The fixed start value makes the inconsistent answers, each -1, 0 or 1, the same in every
    // run.
    unsigned state = 7;
    VarnI::DoGenericsCollect(v, [&](const int&, const int&) { state = state * 1103515245u + 12345u; return int(state >> 16) % 3 - 1; });
    // No particular order can be expected after such callbacks, so only the content is checked: 0
    // to 199, each once.
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(200);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    // Stable: elements that compare equal keep their order.
    std::vector<std::pair<int, int>> pairs{{1, 0}, {0, 1}, {1, 2}, {0, 3}};
    Varn::ArrayHelpers::TArrayUtils<std::pair<int, int>>::DoGenericsCollect(
        pairs, [](const auto& x, const auto& y) { return x.first < y.first ? -1 : (x.first > y.first ? 1 : 0); });
    // The callback compares the first member only; the second records the input position, so 1
    // before 3 and 0 before 2 prove stability.
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}, {1, 0}, {1, 2}}));
}

TEST(ArrayHelpers, KitInstancesOverPointersAndRecords)
{
    // The kit orders controls by their position among their owner's components and keeps records
    // that need no comparison; both instances must compile and behave.
    int a = 0, b = 0, c = 0;
    std::vector<int*> controls{&c, &a, &b};
    // Ranks come from this lookup and not from the pointer values, as the addresses of the three
    // variables have no order to rely on.
    auto pos = [&](int* p) { return p == &a ? 0 : p == &b ? 1 : 2; };
    Quen::ArrayHelpers::TArrayUtils<int*>::Sort(controls, [&](int* const& x, int* const& y) {
        return pos(x) < pos(y) ? -1 : (pos(x) > pos(y) ? 1 : 0);
    });
    EXPECT_EQ(controls, (std::vector<int*>{&a, &b, &c}));
    // Info has no comparison operators. Member functions of a class template are instantiated only
    // when used, so this compiles as long as adding and deleting by index do not compare elements.
    struct Info { std::wstring Caption; int Kind = 0; };
    std::vector<Info> buttons;
    using InfoUtils = Quen::ArrayHelpers::TArrayUtils<Info>;
    EXPECT_EQ(InfoUtils::AddValue(buttons), 0);
    EXPECT_EQ(InfoUtils::AddValue(Info{L"OK", 1}, buttons), 1);
    InfoUtils::Delete(0, buttons);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].Caption, L"OK");
}
