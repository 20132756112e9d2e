// Shared pieces of the end-to-end tests: console output as lines, and a clean fixture per test.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "OrbituneFixture.h"

std::vector<std::string> Lines(const std::string& output);
std::wstring Quoted(const std::wstring& path);
// Ends every process whose executable file name is name; returns how many there were.
int KillProcessesNamed(const std::wstring& name);
// The uninstaller of the build, run from cmd with the given parameters.
Fixture::RunResult RunUninstaller(const std::wstring& parameters, const std::wstring& exe = Fixture::UninstallerExe());

// Every end-to-end test runs the real program against a fixture install, and afterwards finds the
// folder beside the install folder exactly as it was: a run never reaches past what it removes.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Fixture::InThrowawayPrefix()) GTEST_SKIP() << "runs only inside the test harness's throwaway Wine prefix";
        KillProcessesNamed(L"uninstaller_temp.exe");
        Fixture::RemoveEverything();
    }
    void TearDown() override
    {
        if (!Fixture::InThrowawayPrefix()) return;
        KillProcessesNamed(L"uninstaller_temp.exe");
        for (const std::wstring& changed : Fixture::ChangedNeighbours())
            ADD_FAILURE() << "the folder beside the install folder changed: " << ToUtf8(changed);
        Fixture::RemoveEverything();
    }
    static std::string ToUtf8(const std::wstring& text);
};

using LineList = std::vector<std::string>;
