#pragma once
// Reports from a fixed place: the source named as its path below the source root without
// extension ("Orrel\Art\Asset") and a fixed line number, so that a report reads the same in every
// build and on every machine, whatever the build's own paths and line numbers.

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"

// Throws Vl::Core::Debug::Exception with the message, the current function and the given place.
#define VL_THROW_AT(source, line, message)                                                 \
    throw ::Vl::Core::Debug::Exception((message), __PRETTY_FUNCTION__, (source), (line))

// Logs the message with the current function and the given place.
#define VL_LOG_AT(code, source, line, message)                                             \
    ::Vl::Core::Debug::LogSend((code), __PRETTY_FUNCTION__, (source), (line), (message))
