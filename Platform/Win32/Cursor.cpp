/*
 * ShowCursor moves one process-wide count up or down and returns the new value; two hides followed
 * by one show give -1, which is still hidden.
 */
#include "Win32/Cursor.h"

#include "Win32/windows.h"

namespace Win32 {
namespace {

int& Count()
{
    static int count = 0;
    return count;
}

} // namespace

int Cursor::DisplayCount() { return Count(); }

void Cursor::Reset() { Count() = 0; }

} // namespace Win32

int ShowCursor(BOOL show)
{
    return show ? ++Win32::Count() : --Win32::Count();
}
