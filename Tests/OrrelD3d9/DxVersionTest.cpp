/*
 * Checks GetDxVersion against scripted DxDiag, COM registry and system-file version layers. The
 * diagnostics provider is asked first, and when it is missing or cannot answer, the versions of
 * known system files decide. Each case resets those layers and runs its setup. It then compares
 * the returned number and text, and checks that COM initialisation is balanced and that every
 * diagnostics object was released. As the rows show, 0x90003 is 9.0c and 0x80102 is 8.1b: the
 * major version is in the third byte, the minor in the second, and the letter, counted from a = 1,
 * in the lowest.
 */
#include "OrrelD3d9/DxVersion.h"

#include "Win32/ComRegistry.h"
#include "Win32/DxDiag.h"
#include "Win32/Faults.h"
#include "Win32/VersionTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Vl::OrrelD3d9::GetDxVersion;
using Win32::DxDiag;
using Win32::VersionTable;

namespace {

// Diagnostics container that holds the three version values.
const std::string System = "DxDiag_SystemInfo";

// The diagnostic object cannot answer: its letter is missing.
void NoDiagnostics() { DxDiag::Remove(System, "szDirectXVersionLetter"); }

// Only the listed system files, no diagnostic object.
void OnlyFiles(const std::function<void()>& files)
{
    // Makes the diagnostics unusable and empties the version table before setting a system
    // directory, so only the files added by the callback are found.
    NoDiagnostics();
    VersionTable::Clear();
    VersionTable::SetSystemDirectory("C:\\WINDOWS\\system32");
    files();
}

// Writes the major, minor and letter values that the diagnostics path reads.
void Diagnostics(DWORD major, DWORD minor, const std::wstring& letter)
{
    DxDiag::SetUInt(System, "dwDirectXVersionMajor", major);
    DxDiag::SetUInt(System, "dwDirectXVersionMinor", minor);
    DxDiag::SetString(System, "szDirectXVersionLetter", letter);
}

// Trace name, setup, expected number and expected text for one row.
struct VersionCase {
    const char* name;
    std::function<void()> setup;
    unsigned int number;
    const char* text;
};

} // namespace

TEST(DxVersionTest, DiagnosticsFirstThenSystemFiles)
{
    // A blank or empty letter gives no letter, and an upper-case letter is reported in lower case.
    // A major stored as a string makes the diagnostics path give up, and the file path then
    // reports 8.2 from dpnet.dll.
    const VersionCase cases[] = {
        {"diagnostics 9.0c", [] { Diagnostics(9, 0, L"c"); }, 0x90003, "9.0c"},
        {"diagnostics without letter", [] { Diagnostics(9, 0, L" "); }, 0x90000, "9.0"},
        {"diagnostics upper-case letter", [] { Diagnostics(9, 0, L"B"); }, 0x90002, "9.0b"},
        {"diagnostics empty letter", [] { Diagnostics(8, 1, L""); }, 0x80100, "8.1"},
        {"diagnostics major of the wrong type",
         [] {
             DxDiag::SetString(System, "dwDirectXVersionMajor", L"9");
             VersionTable::RemoveFile("d3d9.dll");
             VersionTable::SetFileVersion("dpnet.dll", 4, 9, 0, 134);
         },
         0x80200, "8.2"},
        {"no diagnostic object",
         [] { Win32::ComRegistry::Unregister(CLSID_DxDiagProvider); }, 0x90000, "9.0"},
        {"files: d3d9.dll wins over 8.1b",
         [] {
             // d3d9.dll outranks the 8.1b file, so 9.0 is reported.
             OnlyFiles([] {
                 VersionTable::SetFileVersion("mpg2splt.ax", 6, 3, 1, 885);
                 VersionTable::SetFileVersion("d3d9.dll", 5, 3, 0, 1);
             });
         },
         0x90000, "9.0"},
        {"files: 8.1b", [] { OnlyFiles([] { VersionTable::SetFileVersion("mpg2splt.ax", 6, 3, 1, 885); }); },
         0x80102, "8.1b"},
        {"files: ddraw 4.8.0.400", [] { OnlyFiles([] { VersionTable::SetFileVersion("ddraw.dll", 4, 8, 0, 400); }); },
         0x80000, "8.0"},
        {"files: ddraw 5.1.2258.400", [] { OnlyFiles([] { VersionTable::SetFileVersion("ddraw.dll", 5, 1, 2258, 400); }); },
         0x80000, "8.0"},
        {"files: ddraw 5.0 is not 8.0 but 7.0",
         [] { OnlyFiles([] { VersionTable::SetFileVersion("ddraw.dll", 5, 0, 0, 0); }); },
         0x70000, "7.0"},
        {"files: d3d8 5.1.2600.901", [] { OnlyFiles([] { VersionTable::SetFileVersion("d3d8.dll", 5, 1, 2600, 901); }); },
         0x80101, "8.1a"},
        {"files: d3d8 4.8.1.900", [] { OnlyFiles([] { VersionTable::SetFileVersion("d3d8.dll", 4, 8, 1, 900); }); },
         0x80100, "8.1"},
        {"files: the last row that holds wins",
         [] {
             // Both rows hold, and the later one, dinput.dll's 7.0a, is reported.
             OnlyFiles([] {
                 VersionTable::SetFileVersion("ddraw.dll", 4, 7, 0, 700);
                 VersionTable::SetFileVersion("dinput.dll", 4, 7, 0, 716);
             });
         },
         0x70001, "7.0a"},
        {"files: none", [] { OnlyFiles([] {}); }, 0, "0.0"},
        {"files: no system directory",
         [] {
             NoDiagnostics();
             // A failing GetSystemDirectoryA leaves no files to read, which gives 0 and "0.0".
             Win32::Faults::FailNext(Win32::Call::GetSystemDirectoryA);
         },
         0, "0.0"},
        {"files: unreadable version",
         [] {
             OnlyFiles([] { VersionTable::SetFileVersion("d3d9.dll", 9, 0, 0, 0); });
             // GetFileVersionInfoA fails for up to 100 calls, so even the listed d3d9.dll cannot
             // be read.
             Win32::Faults::FailNext(Win32::Call::GetFileVersionInfoA, 100);
         },
         0, "0.0"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        DxDiag::Reset();
        VersionTable::Reset();
        Win32::ComRegistry::Reset();
        Win32::Faults::Reset();
        c.setup();
        // Starting from "unchanged" shows that every row, including those giving 0, writes the
        // text.
        std::string text = "unchanged";
        EXPECT_EQ(GetDxVersion(text), c.number);
        EXPECT_EQ(text, c.text);
        // Every path, including the failing ones, must undo each CoInitialize and release every
        // diagnostics object.
        EXPECT_EQ(Win32::ComRegistry::InitializeDepth(), 0) << "CoInitialize not balanced";
        EXPECT_EQ(DxDiag::LiveObjects(), 0) << "diagnostic objects not released";
    }
}
