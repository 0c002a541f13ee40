// Conversions between wide text and the system code page, which here is Latin-1: characters
// above 255 become the default character.

#include "Win32/objbase.h"

#include <cwchar>

namespace {

// Length to convert: -1 means up to and including the terminator.
int SourceLength(int length, std::size_t terminated) { return length < 0 ? static_cast<int>(terminated) + 1 : length; }

} // namespace

int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideLength, LPSTR narrow, int narrowSize,
                        LPCSTR defaultChar, LPBOOL usedDefault)
{
    if (!wide || narrowSize < 0 || (narrowSize > 0 && !narrow))
        return 0;
    int length = SourceLength(wideLength, wideLength < 0 ? std::wcslen(wide) : 0);
    if (usedDefault)
        *usedDefault = FALSE;
    if (narrowSize == 0)
        return length;
    if (length > narrowSize)
        return 0; // ERROR_INSUFFICIENT_BUFFER: nothing is promised about the buffer.
    for (int i = 0; i < length; ++i) {
        WCHAR c = wide[i];
        if (static_cast<unsigned long>(c) > 0xFF) {
            narrow[i] = defaultChar ? *defaultChar : '?';
            if (usedDefault)
                *usedDefault = TRUE;
        } else {
            narrow[i] = static_cast<char>(c);
        }
    }
    return length;
}

int MultiByteToWideChar(UINT, DWORD, LPCSTR narrow, int narrowLength, LPWSTR wide, int wideSize)
{
    if (!narrow || wideSize < 0 || (wideSize > 0 && !wide))
        return 0;
    std::size_t terminated = 0;
    if (narrowLength < 0)
        while (narrow[terminated])
            ++terminated;
    int length = SourceLength(narrowLength, terminated);
    if (wideSize == 0)
        return length;
    if (length > wideSize)
        return 0;
    for (int i = 0; i < length; ++i)
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(narrow[i]));
    return length;
}
