#pragma once
// A test of the Win32 stand-in that starts from, and leaves behind, the stand-in's state as at
// process start: no injected failures and call counters at 0, the COM registry with only the
// diagnostic provider and COM not initialised, the default diagnostic table, version table and
// cursor counter. The tests of one program share the process, so none sees another's changes.

#include "Win32/ComRegistry.h"
#include "Win32/Cursor.h"
#include "Win32/DxDiag.h"
#include "Win32/Faults.h"
#include "Win32/VersionTable.h"

#include <gtest/gtest.h>

class Win32StateTest : public ::testing::Test {
protected:
    Win32StateTest() { ResetStandIn(); }
    ~Win32StateTest() override { ResetStandIn(); }

private:
    static void ResetStandIn()
    {
        Win32::Faults::Reset();
        Win32::ComRegistry::Reset();
        Win32::DxDiag::Reset();
        Win32::VersionTable::Reset();
        Win32::Cursor::Reset();
    }
};
