// The log writer: whole lines from any thread, lines that wait for the file, two writers on one
// file (the run and its temporary copy), and the line format.
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <thread>
#include "Errors.h"
#include "OrbituneFixture.h"
#include "RunLog.h"

using RunLog::TRunLog;

namespace {
class RunLogTest : public ::testing::Test {
protected:
    std::wstring Folder, Path;
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        Folder = std::wstring(temp) + L"VarnRunLog\\" +
                 Platform::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Fixture::WriteFile(Folder + L"\\placeholder", "");
        Path = Folder + L"\\run.log";
    }
    void TearDown() override
    {
        DeleteFileW(Path.c_str());
        DeleteFileW((Folder + L"\\placeholder").c_str());
        RemoveDirectoryW(Folder.c_str());
    }
    std::vector<std::string> ReadLines() const
    {
        std::vector<std::string> lines;
        const std::string all = Fixture::ReadWholeFile(Path);
        for (size_t start = 0; start < all.size();) {
            const size_t end = all.find("\r\n", start);
            lines.push_back(all.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
        return lines;
    }
    // The text of a line, time stamp and process taken off.
    static std::string Text(const std::string& line)
    {
        const size_t close = line.find("] ");
        return close == std::string::npos ? line : line.substr(close + 2);
    }
};
}

TEST_F(RunLogTest, TheLineFormatCarriesTimeProcessAndUtf8Text)
{
    const std::string line = RunLog::FormatLine(L"Deleted \"C:\\Orbitüne\\🎵.m3u\"\r\nsecond\nthird");
    const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(\d+)\] (.*)\r\n$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, format)) << line;
    EXPECT_EQ(std::stoul(match[1]), GetCurrentProcessId());
    // One entry is one line: breaks inside the text become blanks.
    EXPECT_EQ(match[2].str(), "Deleted \"C:\\Orbit\xC3\xBCne\\\xF0\x9F\x8E\xB5.m3u\"  second third");
}

TEST_F(RunLogTest, LinesWaitForTheFileAndGoNowhereWhenItIsDropped)
{
    TRunLog log;
    log.Line(L"before any request");   // no log asked for: nothing kept
    log.Request(Path);
    EXPECT_TRUE(log.Requested());
    EXPECT_FALSE(log.Settled());
    log.Line(L"first");
    log.Line(L"second");
    EXPECT_FALSE(Fixture::PathExists(Path));   // nothing is written before the file is settled
    unsigned long error = 0;
    ASSERT_TRUE(log.Open(error)) << error;
    log.Line(L"third");
    log.Close();
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines()) texts.push_back(Text(line));
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "third"}));

    TRunLog dropped;
    const std::wstring other = Folder + L"\\dropped.log";
    dropped.Request(other);
    dropped.Line(L"waiting");
    dropped.Drop();
    dropped.Line(L"after");
    EXPECT_TRUE(dropped.Settled());
    EXPECT_FALSE(dropped.Open(error));
    EXPECT_FALSE(Fixture::PathExists(other));
}

// The first run and its copy each hold the file open and append; what the file held before
// stays, and no line overwrites another.
TEST_F(RunLogTest, TwoWritersAppendToOneFileWithoutClashing)
{
    Fixture::WriteFile(Path, "kept\r\n");
    TRunLog first, copy;
    first.Request(Path);
    copy.Request(Path);
    unsigned long error = 0;
    ASSERT_TRUE(first.Open(error)) << error;
    ASSERT_TRUE(copy.Open(error)) << error;   // shared: the second opener is not shut out
    for (int i = 0; i < 50; ++i) {
        first.Line(L"first " + std::to_wstring(i));
        copy.Line(L"copy " + std::to_wstring(i));
    }
    first.Close();
    copy.Close();
    const std::vector<std::string> lines = ReadLines();
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0], "kept");
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Text(lines[size_t(1 + 2 * i)]), "first " + std::to_string(i));
        EXPECT_EQ(Text(lines[size_t(2 + 2 * i)]), "copy " + std::to_string(i));
    }
}

// The removal may run on a worker while the UI thread writes: every line arrives whole.
TEST_F(RunLogTest, LinesFromManyThreadsArriveWhole)
{
    TRunLog log;
    log.Request(Path);
    unsigned long error = 0;
    ASSERT_TRUE(log.Open(error));
    const std::wstring padding(200, L'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&log, &padding, t] {
            for (int i = 0; i < 200; ++i) log.Line(std::to_wstring(t) + L":" + std::to_wstring(i) + L":" + padding);
        });
    for (std::thread& thread : threads) thread.join();
    log.Close();
    const std::vector<std::string> lines = ReadLines();
    ASSERT_EQ(lines.size(), 1600u);
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        const std::string text = Text(line);
        ASSERT_EQ(text.size() - text.rfind(':') - 1, 200u) << line;
        seen.insert(text.substr(0, text.rfind(':')));
    }
    EXPECT_EQ(seen.size(), 1600u);
}
