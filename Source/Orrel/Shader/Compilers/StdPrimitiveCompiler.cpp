/*
 * Answers the primitive-buffer type code of a description by equality with the four standard
 * index-list descriptions, tested in a fixed order; the codes are IPrimitiveBuffer::Type values
 * cast to int, and CreatePrimitiveBuffer rejects the 0 given for no match.
 */
#include "Orrel/Shader/Compilers/StdPrimitiveCompiler.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Shader/StandardNames.h"

const Vl::Core::Reflection::IType& StdPrimitiveCompiler::GetType() const
{
    return sStdPrimitiveCompilerType;
}

int StdPrimitiveCompiler::GetPrimitiveType(const Vl::Orrel::Shader::VariableDesc& desc) const
{
    namespace S = Vl::Orrel::Shader;
    using Type = Vl::Orrel::Rendering::IPrimitiveBuffer::Type;
    if (desc == S::TriangleListDesc()) {
        return int(Type::TriangleList);
    }
    if (desc == S::TriangleStripDesc()) {
        return int(Type::TriangleStrip);
    }
    if (desc == S::PointListDesc()) {
        return int(Type::PointList);
    }
    if (desc == S::LineListDesc()) {
        return int(Type::LineList);
    }
    return 0;
}
