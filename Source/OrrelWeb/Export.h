#pragma once
// Visibility of the page capture plug-in's classes.

#define VL_ORRELWEB_API __attribute__((visibility("default")))
