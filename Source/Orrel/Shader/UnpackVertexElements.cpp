/*
 * Maps vertex elements to variable descriptions by asking each registered vertex compiler in turn.
 */
#include "Orrel/Shader/UnpackVertexElements.h"

#include "Orrel/Shader/CompilerInstance.h"
#include "Orrel/Shader/IVertexCompiler.h"

#include "Core/Reflection/TypesImplementing.h"

namespace Vl::Orrel::Shader {

std::vector<VariableDesc>
UnpackVertexElements(const std::vector<Vl::Orrel::Rendering::VertexElement>& elements)
{
    const std::vector<const Vl::Core::Reflection::IType*> compilers =
        Vl::Core::Reflection::GetTypesImplementing<IVertexCompiler>();
    const VariableDesc unknown = UnknownDesc();

    std::vector<VariableDesc> result;
    for (const Vl::Orrel::Rendering::VertexElement& element : elements) {
        for (const Vl::Core::Reflection::IType* type : compilers) {
            // A new compiler instance is made for each element and type. The first description
            // that differs from UnknownDesc is kept, so registry order decides between compilers
            // that know the same element.
            const VariableDesc desc =
                CreateCompilerInstance<IVertexCompiler>(*type)->ToDescription(element);
            if (desc != unknown) {
                result.push_back(desc);
                break;
            }
        }
    }
    return result;
}

} // namespace Vl::Orrel::Shader
