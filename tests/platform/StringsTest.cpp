/*
 * Checks text replacement, path splitting and line splitting on literal inputs, with no state
 * shared between tests.
 */
#include <gtest/gtest.h>
#include "StringList.h"
#include "Strings.h"

using namespace Platform;

TEST(Strings, CaseInsensitiveReplaceKeepsTheRest)
{
    EXPECT_EQ(ReplaceText(L"a%Temp%b%TEMP%", L"%temp%", L"X", false), L"aXb%TEMP%");
    EXPECT_EQ(ReplaceText(L"a%Temp%b%TEMP%", L"%temp%", L"X", true), L"aXbX");
    // Only ASCII letters change: C and B are lowered, while Ä stays as it is.
    EXPECT_EQ(AsciiLower(L"C:\\ÄB"), L"c:\\Äb");
}

TEST(Strings, PathPieces)
{
    EXPECT_EQ(ExtractFilePath(L"C:\\a\\b.exe"), L"C:\\a\\");
    EXPECT_EQ(ExtractFileName(L"C:\\a\\b.exe"), L"b.exe");
    EXPECT_EQ(IncludeTrailingBackslash(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(IncludeTrailingBackslash(L"C:\\a\\"), L"C:\\a\\");
}

TEST(StringList, TextSplitsAtEveryLineBreakKind)
{
    TStringList list;
    list.SetText(L"a\r\nb\rc\nd");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[3], L"d");
    // Every line gets CR LF, even the last, which had no break in the input.
    EXPECT_EQ(list.Text(), L"a\r\nb\r\nc\r\nd\r\n");
}
