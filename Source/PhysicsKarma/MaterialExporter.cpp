#include "PhysicsKarma/MaterialExporter.h"

void MaterialExporter::Export(void*) {}

namespace {

MaterialExporter sExporter;
// Unregistered again when the library is unloaded, so the core library never keeps a pointer
// into an unloaded library.
Vl::Core::Scripting::ExporterRegistration sRegistration(&sExporter);

} // namespace
