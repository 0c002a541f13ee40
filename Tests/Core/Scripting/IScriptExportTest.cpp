/*
 * Checks the exporter registry: ExportAll calls each registered exporter once, even one registered
 * twice. An ExporterRegistration unregisters its exporter when it leaves scope.
 */
#include "Core/Scripting/IScriptExport.h"

#include <gtest/gtest.h>

using namespace Vl::Core::Scripting;

namespace {

class CountingExporter : public IScriptExport {
public:
    int calls = 0;
    void Export(void*) override { ++calls; }
};

} // namespace

TEST(IScriptExportTest, RegisteredExportersRunOnceEachUntilUnregistered)
{
    CountingExporter first;
    int before = GetExporterCount();
    {
        CountingExporter second;
        ExporterRegistration registration(&second);
        RegisterExporter(&first);
        RegisterExporter(&first);
        // Two entries, not three: the duplicate registration of first is not counted.
        EXPECT_EQ(GetExporterCount(), before + 2);
        ExportAll(nullptr);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(second.calls, 1);
    }
    EXPECT_EQ(GetExporterCount(), before + 1) << "the scoped registration left with its exporter";
    ExportAll(nullptr);
    EXPECT_EQ(first.calls, 2);
    // Removes the remaining registration so later tests see the starting count.
    UnregisterExporter(&first);
    EXPECT_EQ(GetExporterCount(), before);
}
