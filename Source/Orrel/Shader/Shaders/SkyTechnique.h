#pragma once
// The sky shader's technique: runs on every device and binds a set into a SkyCompiled with the
// built-in sky programs.

#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/ProgramParams.h"

#include <vector>

class SkyTechnique : public Vl::Orrel::Shader::ITechnique {
public:
    SkyTechnique(const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements,
                 const Vl::Orrel::Shader::ProgramParams& parameters);

    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetRequirements() const override;
    // True.
    bool IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;
    // Compiles the sky vertex program ("CGVERTEX"), then the sky fragment program
    // ("CGFRAGMENT"), and answers a new SkyCompiled. A program that does not compile is logged
    // by the compilation and makes the parameter seeding throw "Unable to set parameters for a
    // non existant shader program.".
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    // The built-in program texts (entry point "main").
    static const char* const VertexProgramText;
    static const char* const FragmentProgramText;

private:
    std::vector<Vl::Orrel::Shader::VariableDesc> mRequirements;
    Vl::Orrel::Shader::ProgramParams mParameters;
};
