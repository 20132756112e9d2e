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

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { KillProcessesNamed(L"uninstaller_temp.exe"); Fixture::RemoveEverything(); }
    void TearDown() override { KillProcessesNamed(L"uninstaller_temp.exe"); Fixture::RemoveEverything(); }
};

using LineList = std::vector<std::string>;
