#pragma once
// Visibility of the sound plug-in's exported classes.

#define VL_SOUNDFMOD_API __attribute__((visibility("default")))
