#pragma once
// Visibility of the input classes that the host and other plug-ins reach by name or call directly.

#define VL_INPUT_API __attribute__((visibility("default")))
