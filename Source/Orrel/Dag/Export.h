#pragma once
// Visibility of the scene-graph classes that other libraries ask for by name or call directly.

// Plug-ins reach the scene-graph interfaces through dynamic_cast across library boundaries, so
// their type information must be visible whatever visibility the build chooses by default.
#define VL_DAG_API __attribute__((visibility("default")))
