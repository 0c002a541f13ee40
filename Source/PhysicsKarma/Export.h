#pragma once
// Visibility of the physics plug-in's exported names.

#define VL_PHYSICS_API __attribute__((visibility("default")))
