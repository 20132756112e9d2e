// Installs Varn's Orbitune as its installer would, for the demo: "install FILE" (per user) or
// "install FILE --all-users" writes the install and notes its paths in FILE; "report FILE" prints
// what of it is on disk and in the registry.
#include <cstdio>
#include <fstream>
#include <string>
#include "Errors.h"
#include "OrbituneFixture.h"

using namespace Fixture;

namespace {
void Line(const std::wstring& label, const std::wstring& path)
{
    // PathExists is asked at print time, so the word shows the disk as it is now, whatever the
    // notes say.
    std::printf("  %-22s %-8s %s\n", Platform::ToUtf8(label).c_str(), PathExists(path) ? "present" : "gone",
                Platform::ToUtf8(path).c_str());
}

void Report(const Installed& installed)
{
    // The record is looked for in both hives whatever the scope, since the notes hold only paths
    // and not whether --all-users was given.
    std::printf("  %-22s %-8s HKEY_CURRENT_USER\\%s\n", "install record", RecordExists(HKEY_CURRENT_USER) ? "present" : "gone",
                Platform::ToUtf8(RecordKeyPath()).c_str());
    std::printf("  %-22s %-8s HKEY_LOCAL_MACHINE\\%s\n", "install record", RecordExists(HKEY_LOCAL_MACHINE) ? "present" : "gone",
                Platform::ToUtf8(RecordKeyPath()).c_str());
    Line(L"install folder", installed.installDir);
    Line(L"Orbitune.exe", installed.exePath);
    Line(L"data folder", installed.dataDir);
    Line(L"desktop shortcut", installed.desktopLink);
    Line(L"start-menu shortcut", installed.programsLink);
}
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: orbitune_demo_install install|report FILE [--all-users]\n");
        return 2;
    }
    std::wstring command = argv[1];
    std::string notes = Platform::ToUtf8(argv[2]);
    try {
        Installed installed;
        if (command == L"install") {
            InstallOptions options;
            if (argc > 3 && std::wstring(argv[3]) == L"--all-users") options.scope = Scope::AllUsers;
            RemoveEverything();
            installed = Install(options);
            std::ofstream out(notes, std::ios::binary);
            for (const auto* path : {&installed.installDir, &installed.exePath, &installed.dataDir,
                                     &installed.desktopLink, &installed.programsLink})
                out << Platform::ToUtf8(*path) << "\n";
        } else {
            std::ifstream in(notes, std::ios::binary);
            std::string line;
            for (auto* path : {&installed.installDir, &installed.exePath, &installed.dataDir,
                               &installed.desktopLink, &installed.programsLink})
                if (std::getline(in, line)) *path = Platform::FromUtf8(line);
        }
        Report(installed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo install failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
