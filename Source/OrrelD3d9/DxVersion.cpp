/*
 * Finds the installed DirectX version in two ways. It first asks the DirectX diagnostic COM object
 * for the major, minor and letter values. Only when any step of that query fails does it walk a
 * table of system libraries in the system directory, reading each file's fixed version resource.
 * The file walk keeps the version of the last table row whose file holds, and then a present
 * d3d9.dll overrides everything with 9.0. GetDxVersion packs whichever result it gets into a
 * number and a short text.
 */
#include "OrrelD3d9/DxVersion.h"

#include "Win32/ComPtr.h"
#include "Win32/dxdiag.h"
#include "Win32/windows.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Vl::OrrelD3d9 {
namespace {

// A version as major, minor and letter; the defaults 0, 0 and a space mean nothing was found, and
// a space letter means no letter.
struct Version {
    int major = 0;
    int minor = 0;
    char letter = ' ';
};

struct FileVersion {
    DWORD ms = 0; // a.b of a.b.c.d
    DWORD ls = 0; // c.d
};

// Packs a.b.c.d the way VS_FIXEDFILEINFO stores it: a and b go into the high and low 16 bits of
// ms, c and d into ls. MakeVersion(4, 8, 1, 881) gives ms 0x40008 and ls 0x10371.
constexpr FileVersion MakeVersion(DWORD a, DWORD b, DWORD c, DWORD d)
{
    return {(a << 16) | b, (c << 16) | d};
}

bool AtLeast(const FileVersion& v, const FileVersion& minimum)
{
    return v.ms != minimum.ms ? v.ms > minimum.ms : v.ls >= minimum.ls;
}

// One row of the system-file test: the file's version must be at least `minimum`, or, for rows
// that name two versions, `minimum` when the file's first version part is 4 and `minimum5`
// when it is 5.
struct FileRow {
    const char* file;
    FileVersion minimum;
    FileVersion minimum5; // ms 0: the row has one version for all files
    Version version;
};

// Every row is tested and FromSystemFiles keeps the version of the last row that holds, so a later
// row overrides an earlier one even when the two name different files.
const FileRow FileRows[] = {
    {"ddraw.dll", MakeVersion(4, 2, 0, 95), {}, {1, 0, ' '}},
    {"ddraw.dll", MakeVersion(4, 3, 0, 1096), {}, {2, 0, ' '}},
    {"ddraw.dll", MakeVersion(4, 4, 0, 68), {}, {3, 0, ' '}},
    {"d3drg8x.dll", MakeVersion(4, 4, 0, 70), {}, {3, 0, 'a'}},
    {"ddraw.dll", MakeVersion(4, 5, 0, 155), {}, {5, 0, ' '}},
    {"ddraw.dll", MakeVersion(4, 6, 0, 318), {}, {6, 0, ' '}},
    {"ddraw.dll", MakeVersion(4, 6, 0, 436), {}, {6, 1, ' '}},
    {"dplayx.dll", MakeVersion(4, 6, 3, 518), {}, {6, 1, 'a'}},
    {"ddraw.dll", MakeVersion(4, 7, 0, 700), {}, {7, 0, ' '}},
    {"dinput.dll", MakeVersion(4, 7, 0, 716), {}, {7, 0, 'a'}},
    {"ddraw.dll", MakeVersion(4, 8, 0, 400), MakeVersion(5, 1, 2258, 400), {8, 0, ' '}},
    {"d3d8.dll", MakeVersion(4, 8, 1, 881), MakeVersion(5, 1, 2600, 881), {8, 1, ' '}},
    {"d3d8.dll", MakeVersion(4, 8, 1, 901), MakeVersion(5, 1, 2600, 901), {8, 1, 'a'}},
    {"mpg2splt.ax", MakeVersion(6, 3, 1, 885), {}, {8, 1, 'b'}},
    {"dpnet.dll", MakeVersion(4, 9, 0, 134), MakeVersion(5, 2, 3677, 134), {8, 2, ' '}},
};

bool Holds(const FileRow& row, const FileVersion& v)
{
    if (row.minimum5.ms == 0) {
        return AtLeast(v, row.minimum);
    }
    switch (v.ms >> 16) {
    case 4: return AtLeast(v, row.minimum);
    case 5: return AtLeast(v, row.minimum5);
    default: return false;
    }
}

// Reads the fixed block of a file's version resource. It answers false when the file has no
// version resource, when the read fails, or when the root block is missing or shorter than
// VS_FIXEDFILEINFO.
bool ReadFileVersion(const std::string& path, FileVersion& version)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) {
        return false;
    }
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, data.data())) {
        return false;
    }
    LPVOID fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", &fixed, &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    VS_FIXEDFILEINFO info;
    // Copied byte-wise into a local, which makes no assumption about where in data the block lies.
    std::memcpy(&info, fixed, sizeof(info));
    version = {info.dwFileVersionMS, info.dwFileVersionLS};
    return true;
}

Version FromSystemFiles()
{
    // Without the system directory no file can be read, so the answer is the empty version 0.0.
    char directory[MAX_PATH] = {};
    if (GetSystemDirectoryA(directory, MAX_PATH) == 0) {
        return {};
    }
    const std::string prefix = std::string(directory) + "\\";
    Version version;
    for (const FileRow& row : FileRows) {
        FileVersion v;
        if (ReadFileVersion(prefix + row.file, v) && Holds(row, v)) {
            version = row.version;
        }
    }
    // A d3d9.dll of any version makes the answer 9.0, replacing whatever the table gave.
    FileVersion d3d9;
    if (ReadFileVersion(prefix + "d3d9.dll", d3d9)) {
        version = {9, 0, ' '};
    }
    return version;
}

// Balances a successful CoInitialize when the diagnostic query ends.
class ComScope {
public:
    // Remembers whether CoInitialize succeeded (S_OK and S_FALSE both count), so that only a
    // successful call is balanced by CoUninitialize.
    ComScope() : mInitialized(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComScope()
    {
        if (mInitialized) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool mInitialized;
};

// Reads one property into an initialised variant, cleared again by the destructor.
class Property {
public:
    Property(IDxDiagContainer& container, const wchar_t* name)
    {
        // VariantInit comes first so that the destructor's VariantClear acts on a valid variant
        // even when GetProp fails.
        VariantInit(&mValue);
        mRead = SUCCEEDED(container.GetProp(name, &mValue));
    }
    ~Property() { VariantClear(&mValue); }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // Each check also needs the read to have succeeded, so a missing property is treated like one
    // of the wrong type.
    bool IsUInt() const { return mRead && mValue.vt == VT_UI4; }
    bool IsString() const { return mRead && mValue.vt == VT_BSTR && mValue.bstrVal != nullptr; }
    const VARIANT& Get() const { return mValue; }

private:
    VARIANT mValue;
    bool mRead = false;
};

// Fills version only when every step succeeds; on any failure it answers false and leaves version
// as it was. COM stays initialised for the whole query because com is declared first: it is
// destroyed last, after the interface pointers are released.
bool FromDiagnostics(Version& version)
{
    ComScope com;
    Win32::ComPtr<IDxDiagProvider> provider;
    if (FAILED(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDxDiagProvider,
                                reinterpret_cast<LPVOID*>(provider.ReleaseAndGetAddressOf()))) ||
        !provider) {
        return false;
    }
    DXDIAG_INIT_PARAMS params{};
    params.dwSize = sizeof(DXDIAG_INIT_PARAMS);
    params.dwDxDiagHeaderVersion = DXDIAG_DX9_SDK_VERSION;
    // Keeps the provider from running WHQL driver checks, which this query does not need.
    params.bAllowWHQLChecks = FALSE;
    params.pReserved = nullptr;
    if (FAILED(provider->Initialize(&params))) {
        return false;
    }
    Win32::ComPtr<IDxDiagContainer> root;
    Win32::ComPtr<IDxDiagContainer> system;
    if (FAILED(provider->GetRootContainer(root.ReleaseAndGetAddressOf())) || !root ||
        FAILED(root->GetChildContainer(L"DxDiag_SystemInfo", system.ReleaseAndGetAddressOf())) ||
        !system) {
        return false;
    }
    Property major(*system, L"dwDirectXVersionMajor");
    Property minor(*system, L"dwDirectXVersionMinor");
    Property letter(*system, L"szDirectXVersionLetter");
    if (!major.IsUInt() || !minor.IsUInt() || !letter.IsString()) {
        return false;
    }
    // Only the first converted character is kept. A conversion that writes nothing leaves the
    // buffer zeroed, which reads as no letter.
    char letterText[10] = {};
    WideCharToMultiByte(CP_ACP, 0, letter.Get().bstrVal, -1, letterText, sizeof(letterText),
                        nullptr, nullptr);
    version.major = static_cast<int>(major.Get().ulVal);
    version.minor = static_cast<int>(minor.Get().ulVal);
    // An empty letter text means no letter.
    version.letter = letterText[0] != '\0' ? letterText[0] : ' ';
    return true;
}

} // namespace

// Tries the diagnostics first and falls back to the system files. Example: 8.1 with letter 'B'
// gives lower 'b' and letterNumber 2, so the answer is ((8*256+1)*256)+2 = 0x80102 and the text is
// "8.1b".
unsigned int GetDxVersion(std::string& text)
{
    Version version;
    if (!FromDiagnostics(version)) {
        version = FromSystemFiles();
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(version.letter)));
    // A letter outside a..z, such as a digit coming from diagnostics, counts 0 in the number even
    // though the text still shows it.
    const unsigned letterNumber = (lower >= 'a' && lower <= 'z') ? unsigned(lower - 'a' + 1) : 0u;
    char buffer[20] = {};
    // Only an exact space leaves out the letter; any other character is printed, in lower case.
    if (version.letter == ' ') {
        std::snprintf(buffer, sizeof(buffer), "%d.%d", version.major, version.minor);
    } else {
        std::snprintf(buffer, sizeof(buffer), "%d.%d%c", version.major, version.minor, lower);
    }
    text = buffer;
    return ((static_cast<unsigned>(version.major) * 256u + static_cast<unsigned>(version.minor)) *
            256u) +
           letterNumber;
}

} // namespace Vl::OrrelD3d9
