#pragma once
// The plug-in's scripting exporter: registered at library load; exports nothing.

#include "Core/Scripting/IScriptExport.h"

class MaterialExporter : public Vl::Core::Scripting::IScriptExport {
public:
    void Export(void* scriptState) override;
};
