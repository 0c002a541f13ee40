#pragma once
// A scripting exporter: a library registers one at load to make its classes known to scripts.

namespace Vl::Core::Scripting {

class IScriptExport {
public:
    virtual ~IScriptExport() = default;
    // Makes the library's names known to the script state given (opaque to the core library).
    virtual void Export(void* scriptState) = 0;
};

// Registers an exporter (once; a second registration of the same one does nothing). The caller
// keeps ownership; a library unregisters its exporters before it is unloaded (ExporterRegistration
// does both for a static exporter).
void RegisterExporter(IScriptExport* exporter);
void UnregisterExporter(IScriptExport* exporter);
// Number of registered exporters, and a call of every exporter's Export in registration order.
int GetExporterCount();
void ExportAll(void* scriptState);

// Registers the exporter for its own lifetime.
class ExporterRegistration {
public:
    explicit ExporterRegistration(IScriptExport* exporter) : mExporter(exporter) { RegisterExporter(exporter); }
    ~ExporterRegistration() { UnregisterExporter(mExporter); }
    ExporterRegistration(const ExporterRegistration&) = delete;
    ExporterRegistration& operator=(const ExporterRegistration&) = delete;

private:
    IScriptExport* mExporter;
};

} // namespace Vl::Core::Scripting
