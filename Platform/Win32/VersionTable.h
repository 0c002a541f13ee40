#pragma once
// Version resources of the system's files, behind GetSystemDirectoryA, GetFileVersionInfoSizeA,
// GetFileVersionInfoA and VerQueryValueA. By default the system directory is
// "C:\WINDOWS\system32" and holds the DirectX 9.0c files (d3d9.dll among them). A file is found
// by its name alone or by the system directory followed by a backslash and its name.

#include "Win32/windows.h"

#include <string>

namespace Win32 {

class VersionTable {
public:
    // An empty directory makes GetSystemDirectoryA fail.
    static void SetSystemDirectory(const std::string& directory);
    // Adds or replaces a file with the fixed file version a.b.c.d.
    static void SetFileVersion(const std::string& fileName, int a, int b, int c, int d);
    static void RemoveFile(const std::string& fileName);
    // No files at all.
    static void Clear();
    // The default directory and files.
    static void Reset();
};

} // namespace Win32
