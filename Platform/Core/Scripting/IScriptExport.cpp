/*
 * Keeps one process-wide list of script exporters in registration order and calls each one's
 * Export when ExportAll is asked. Registration ignores null and any exporter already listed, and
 * unregistering removes it wherever it appears.
 */
#include "Core/Scripting/IScriptExport.h"

#include <algorithm>
#include <vector>

namespace Vl::Core::Scripting {

namespace {

// A function-local static is constructed on its first use, so the list exists before any static
// ExporterRegistration in another translation unit registers into it.
std::vector<IScriptExport*>& Exporters()
{
    static std::vector<IScriptExport*> exporters;
    return exporters;
}

} // namespace

void RegisterExporter(IScriptExport* exporter)
{
    auto& exporters = Exporters();
    if (exporter && std::find(exporters.begin(), exporters.end(), exporter) == exporters.end()) {
        exporters.push_back(exporter);
    }
}

void UnregisterExporter(IScriptExport* exporter)
{
    auto& exporters = Exporters();
    exporters.erase(std::remove(exporters.begin(), exporters.end(), exporter), exporters.end());
}

int GetExporterCount()
{
    return int(Exporters().size());
}

void ExportAll(void* scriptState)
{
    // A copy: an exporter may register or unregister others while exporting.
    std::vector<IScriptExport*> exporters = Exporters();
    for (IScriptExport* exporter : exporters) {
        exporter->Export(scriptState);
    }
}

} // namespace Vl::Core::Scripting
