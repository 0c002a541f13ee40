#pragma once
// What the fuzz programs share: a quiet log and the rule that only the engine's own exception
// is an acceptable answer to bad input.

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"

namespace VlFuzz {

// Detaches the standard-error log once: importers log every file they read.
inline void QuietLog()
{
    static const bool once = [] {
        Vl::Core::Debug::RemoveLogDevice(&Vl::Core::Debug::StderrLogDevice());
        return true;
    }();
    (void)once;
}

// Runs the import; an engine exception is the expected refusal of bad input. Anything else
// (another exception type, a crash, a sanitizer report) escapes and is a finding.
template <typename Action>
void Guarded(Action action)
{
    try {
        action();
    } catch (const Vl::Core::Debug::Exception&) {
    }
}

} // namespace VlFuzz
