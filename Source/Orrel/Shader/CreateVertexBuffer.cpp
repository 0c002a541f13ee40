/*
 * Builds a device vertex buffer from a variable set in two passes. First, each per-vertex variable
 * becomes a vertex element from the first registered compiler that accepts it. Those elements are
 * then compiled into a declaration that sizes one buffer, and each variable is copied into the
 * stream its element selects. Elements, sources and descs stay index-aligned so the copy pass can
 * find the variable behind each stream.
 */
#include "Orrel/Shader/CreateVertexBuffer.h"

#include "Orrel/Shader/CompilerInstance.h"
#include "Orrel/Shader/IVertexCompiler.h"
#include "Orrel/Shader/VariableSet.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IVertexBuffer.h"

#include "Core/Reflection/TypesImplementing.h"

#include <vector>

namespace Vl::Orrel::Shader {

using Vl::Orrel::Rendering::DeclType;
using Vl::Orrel::Rendering::IResource;
using Vl::Orrel::Rendering::IVertexBuffer;
using Vl::Orrel::Rendering::VertexElement;

boost::intrusive_ptr<IVertexBuffer>
CreateVertexBuffer(boost::shared_ptr<VariableSet>& set,
                   boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    if (!set) {
        return nullptr;
    }
    const std::vector<const Vl::Core::Reflection::IType*> compilers =
        Vl::Core::Reflection::GetTypesImplementing<IVertexCompiler>();

    const std::vector<VariableDesc> descs = set->GetDescriptions();
    std::vector<VertexElement> elements;
    // Non-vertex variables are skipped, so element i is not variable i; for descs of frequencies
    // Set, Vertex, Vertex this holds {1, 2}.
    std::vector<std::size_t> sources; // position of each element's variable in the set
    int vertexCount = 0;
    for (std::size_t position = 0; position < descs.size(); ++position) {
        const VariableDesc& desc = descs[position];
        if (desc.Frequency != Frequency::Vertex) {
            continue;
        }
        // Overwritten on every per-vertex variable, so the last one's Size wins: sizes 4 then 3
        // give a buffer of 3 vertices.
        vertexCount = desc.Size;
        VertexElement element;
        for (const Vl::Core::Reflection::IType* type : compilers) {
            // A fresh compiler instance is asked for each variable; the loop stops at the first
            // answer other than Unused.
            element = CreateCompilerInstance<IVertexCompiler>(*type)->ToElement(desc);
            if (element.type != DeclType::Unused) {
                break;
            }
        }
        if (element.type == DeclType::Unused) {
            VL_THROW("Unable to convert per vertex shader variable to vertex element.");
        }
        // Streams are numbered by element order, which is what lets Lock below pick a variable's
        // stream by its element.
        element.stream = int(elements.size());
        elements.push_back(element);
        sources.push_back(position);
    }
    // Checked after the loop, so a variable no compiler translates throws even when the count
    // would give no buffer.
    if (vertexCount < 1) {
        return nullptr;
    }
    if (!device) {
        VL_THROW("Unable to create a vertex buffer without a device.");
    }

    // A declaration the device refuses leaves buffer null and ends in the throw below.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> decl = device->Compile(elements);
    boost::intrusive_ptr<IVertexBuffer> buffer =
        decl ? device->CreateVertexBuffer(decl, vertexCount) : nullptr;
    if (!buffer) {
        VL_THROW("The device made no vertex buffer of " + std::to_string(vertexCount) +
                 " vertices.");
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Each stream is locked, filled and unlocked before the next is locked.
        void* memory = buffer->Lock(IResource::LockMode::Normal, elements[i]);
        if (memory == nullptr) {
            VL_THROW("The device's vertex buffer has no stream for variable \"" +
                     descs[sources[i]].Name + "\".");
        }
        set->GetVariable(static_cast<unsigned int>(sources[i]))->Read(memory, vertexCount);
        buffer->Unlock();
    }
    return buffer;
}

} // namespace Vl::Orrel::Shader
