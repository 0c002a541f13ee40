/*
 * Tests the version table behind GetFileVersionInfo, VerQueryValueA and GetSystemDirectoryA.
 * ReadVersion goes through the steps of size, block and root query to a file's fixed version. The
 * tests check packed version numbers, missing or removed files and files outside the system
 * folder, unsupported sub-blocks, short buffers, a failing system directory query and an emptied
 * table.
 */
#include "Win32/Faults.h"
#include "Win32/VersionTable.h"
#include "Win32StateTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VersionTableTest = Win32StateTest;

// The fixed version of a system file read the way the DirectX version test reads it; false when
// any step fails.
bool ReadVersion(const std::string& path, DWORD& ms, DWORD& ls)
{
    DWORD handle = 0;
    // A size of 0 means the file has no version information.
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return false;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data()))
        return false;
    void* fixed = nullptr;
    UINT length = 0;
    // Only the root sub-block "\\" gives the fixed info; the length check rejects an answer too
    // short to read.
    if (!VerQueryValueA(block.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return false;
    ms = static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS;
    ls = static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionLS;
    return true;
}

std::string SystemPath(const char* file)
{
    char directory[MAX_PATH] = {};
    // On failure the length is 0. The test is marked failed, but the path is still built from an
    // empty folder.
    UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    EXPECT_GT(length, 0u);
    return std::string(directory) + "\\" + file;
}

TEST_F(VersionTableTest, SystemFilesAnswerTheirFixedVersion)
{
    // The major and minor numbers pack into the high word: 4 and 8 give 0x00040008 in ms. Build 0
    // and revision 400 give 0x00000190 in ls, since 400 is 0x190.
    Win32::VersionTable::SetFileVersion("ddraw.dll", 4, 8, 0, 400);
    DWORD ms = 0, ls = 0;
    // An upper-case file name finds the same entry.
    ASSERT_TRUE(ReadVersion(SystemPath("DDRAW.DLL"), ms, ls));
    EXPECT_EQ(0x00040008u, ms);
    EXPECT_EQ(0x00000190u, ls);
    ASSERT_TRUE(ReadVersion(SystemPath("d3d9.dll"), ms, ls));
    // Only the major number, in the high word, is checked here.
    EXPECT_EQ(5u, ms >> 16);
}

TEST_F(VersionTableTest, MissingFilesOtherDirectoriesAndSubBlocksFail)
{
    DWORD ms = 0, ls = 0;
    EXPECT_FALSE(ReadVersion(SystemPath("nothing.dll"), ms, ls));
    // A known file name outside the system folder is not found.
    EXPECT_FALSE(ReadVersion("D:\\games\\d3d9.dll", ms, ls));
    Win32::VersionTable::RemoveFile("d3d9.dll");
    EXPECT_FALSE(ReadVersion(SystemPath("d3d9.dll"), ms, ls));

    // A null handle pointer is accepted by the size query.
    std::vector<BYTE> block(GetFileVersionInfoSizeA(SystemPath("ddraw.dll").c_str(), nullptr));
    ASSERT_TRUE(GetFileVersionInfoA(SystemPath("ddraw.dll").c_str(), 0,
                                    static_cast<DWORD>(block.size()), block.data()));
    void* value = nullptr;
    UINT length = 0;
    // Sub-blocks other than the root are not answered.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo", &value, &length));
    // A buffer of 4 bytes is smaller than the block, so the call fails.
    EXPECT_FALSE(GetFileVersionInfoA(SystemPath("ddraw.dll").c_str(), 0, 4, block.data()));
}

TEST_F(VersionTableTest, SystemDirectoryReportsItsSizeAndCanFail)
{
    char small[4] = {};
    // When the buffer is too small, the call returns the size needed, terminator included.
    UINT needed = GetSystemDirectoryA(small, sizeof(small));
    // The 19 characters of the path plus the terminator make 20.
    EXPECT_EQ(std::string("C:\\WINDOWS\\system32").size() + 1, needed);
    Win32::Faults::FailNext(Win32::Call::GetSystemDirectoryA);
    char directory[MAX_PATH];
    EXPECT_EQ(0u, GetSystemDirectoryA(directory, MAX_PATH));
    // Clear empties the whole table, so even the default entry for ddraw.dll is gone.
    Win32::VersionTable::Clear();
    DWORD ms = 0, ls = 0;
    EXPECT_FALSE(ReadVersion(SystemPath("ddraw.dll"), ms, ls));
}

} // namespace
