/*
 * Keeps a process-wide system directory and a table of fixed version records keyed by lowercased
 * file name, and answers the version-info calls from them. GetFileVersionInfoSizeA and
 * GetFileVersionInfoA find a file by its path. GetFileVersionInfoA writes a block into the
 * caller's buffer: a marker followed by the record. VerQueryValueA accepts only blocks that carry
 * that marker and answers a pointer into them.
 */
#include "Win32/VersionTable.h"

#include "Win32/Faults.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace Win32 {
namespace {

constexpr DWORD FixedInfoSignature = 0xFEEF04BD;
constexpr DWORD BlockMagic = 0x49564C56; // "VLVI": marks a block made by GetFileVersionInfoA

// The version block handed to the caller: a marker, then the fixed-version record.
struct VersionBlock {
    DWORD magic;
    VS_FIXEDFILEINFO fixed;
};

struct Table {
    std::string directory = "C:\\WINDOWS\\system32";
    std::map<std::string, VS_FIXEDFILEINFO> files;
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

VS_FIXEDFILEINFO Fixed(int a, int b, int c, int d)
{
    VS_FIXEDFILEINFO info{};
    info.dwSignature = FixedInfoSignature;
    info.dwStrucVersion = 0x00010000;
    // Packs two 16-bit parts into each DWORD: 5,3,2600,2180 gives MS 0x00050003 and LS 0x0A280884.
    // The product version is set to the same values.
    info.dwFileVersionMS = (static_cast<DWORD>(a) << 16) | (static_cast<DWORD>(b) & 0xFFFF);
    info.dwFileVersionLS = (static_cast<DWORD>(c) << 16) | (static_cast<DWORD>(d) & 0xFFFF);
    info.dwProductVersionMS = info.dwFileVersionMS;
    info.dwProductVersionLS = info.dwFileVersionLS;
    return info;
}

Table DefaultTable()
{
    Table table;
    for (const char* name : {"ddraw.dll", "d3d8.dll", "dinput.dll", "dplayx.dll", "dpnet.dll",
                             "d3d9.dll"})
        table.files[name] = Fixed(5, 3, 2600, 2180);
    table.files["mpg2splt.ax"] = Fixed(6, 5, 2600, 2180);
    return table;
}

Table& State()
{
    static Table table = DefaultTable();
    return table;
}

// The file's record when the path names a file of the system directory.
const VS_FIXEDFILEINFO* Find(LPCSTR path)
{
    if (!path)
        return nullptr;
    // Case is ignored and only a backslash separates folders. "c:\windows\SYSTEM32\d3d9.dll" finds
    // d3d9.dll, "C:\other\d3d9.dll" finds nothing, and a name without a backslash is looked up
    // directly.
    std::string text = Lower(path);
    auto slash = text.find_last_of('\\');
    if (slash != std::string::npos && text.substr(0, slash) != Lower(State().directory))
        return nullptr;
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    auto it = State().files.find(name);
    return it == State().files.end() ? nullptr : &it->second;
}

} // namespace

void VersionTable::SetSystemDirectory(const std::string& directory)
{
    State().directory = directory;
}

void VersionTable::SetFileVersion(const std::string& fileName, int a, int b, int c, int d)
{
    // Stored lowercased so that Find, which lowercases the path, can match it.
    State().files[Lower(fileName)] = Fixed(a, b, c, d);
}

void VersionTable::RemoveFile(const std::string& fileName) { State().files.erase(Lower(fileName)); }

void VersionTable::Clear() { State().files.clear(); }

void VersionTable::Reset() { State() = DefaultTable(); }

} // namespace Win32

using Win32::Call;
using Win32::Faults;

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    if (Faults::Take(Call::GetSystemDirectoryA))
        return 0;
    const std::string& directory = Win32::State().directory;
    if (directory.empty())
        return 0;
    // The default directory has 19 characters. A size of 19 answers 20 and copies nothing; a size
    // of 20 copies 20 bytes, terminator included, and answers 19.
    auto length = static_cast<UINT>(directory.size());
    // Too small a buffer: the platform answers the size needed, terminator included.
    if (!buffer || size <= length)
        return length + 1;
    std::memcpy(buffer, directory.c_str(), length + 1);
    return length;
}

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    // The handle is set to 0 before any check, so it is 0 even when the call fails.
    if (handle)
        *handle = 0;
    if (Faults::Take(Call::GetFileVersionInfoSizeA) || !Win32::Find(fileName))
        return 0;
    // The marker plus the fixed record; GetFileVersionInfoA requires at least this length.
    return sizeof(Win32::VersionBlock);
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD length, LPVOID data)
{
    if (Faults::Take(Call::GetFileVersionInfoA) || !data)
        return FALSE;
    const VS_FIXEDFILEINFO* info = Win32::Find(fileName);
    if (!info || length < sizeof(Win32::VersionBlock))
        return FALSE;
    // The marker lets VerQueryValueA reject buffers that GetFileVersionInfoA did not fill.
    Win32::VersionBlock block{Win32::BlockMagic, *info};
    std::memcpy(data, &block, sizeof(block));
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length)
{
    if (Faults::Take(Call::VerQueryValueA) || !block || !subBlock || !buffer || !length)
        return FALSE;
    DWORD magic = 0;
    // memcpy reads the marker without assuming the caller's buffer is aligned for a DWORD.
    std::memcpy(&magic, block, sizeof(magic));
    // Only the root block (the fixed-version record) exists; string tables are not kept.
    if (magic != Win32::BlockMagic || std::strcmp(subBlock, "\\") != 0)
        return FALSE;
    // The answer points into the caller's block, so it stays valid only as long as that block
    // does.
    auto* bytes = static_cast<const unsigned char*>(block);
    *buffer = const_cast<unsigned char*>(bytes + offsetof(Win32::VersionBlock, fixed));
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
