/*
 * Builds a device index buffer from the variable of a set that a registered primitive compiler
 * recognises. Each variable is offered, with its frequency forced to Primitive, to every type
 * implementing IPrimitiveCompiler; the highest code wins and becomes the buffer type. The winner
 * must hold unsigned ints. Its indices are checked against the vertex buffer's count before the
 * device creates, locks, fills and unlocks the buffer.
 */
#include "Orrel/Shader/CreatePrimitiveBuffer.h"

#include "Orrel/Shader/CompilerInstance.h"
#include "Orrel/Shader/IPrimitiveCompiler.h"
#include "Orrel/Shader/ValidateIndices.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"

#include "Core/Reflection/TypesImplementing.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vl::Orrel::Shader {

using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Rendering::IResource;

namespace {

// The most vertices that 16-bit indices address.
constexpr int Max16BitVertexCount = 65536;

} // namespace

boost::intrusive_ptr<IPrimitiveBuffer>
CreatePrimitiveBuffer(boost::shared_ptr<VariableSet>& set,
                      boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                      boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>& vertices)
{
    if (!set) {
        VL_THROW("Unable to convert variable set into a primitive buffer.");
    }
    const std::vector<const Vl::Core::Reflection::IType*> compilers =
        Vl::Core::Reflection::GetTypesImplementing<IPrimitiveCompiler>();

    const std::vector<VariableDesc> descs = set->GetDescriptions();
    int bestType = 0;
    std::size_t bestPosition = 0;
    for (std::size_t position = 0; position < descs.size(); ++position) {
        VariableDesc asPrimitive = descs[position];
        // Set to Primitive because the comparison includes the frequency, so an index list stored
        // under another frequency still matches.
        asPrimitive.Frequency = Frequency::Primitive;
        for (const Vl::Core::Reflection::IType* type : compilers) {
            // A new compiler instance is made for every variable and type.
            const int code =
                CreateCompilerInstance<IPrimitiveCompiler>(*type)->GetPrimitiveType(asPrimitive);
            // Strictly greater, so the larger code is kept and, on equal codes, the earliest
            // variable.
            if (code > bestType) {
                bestType = code;
                bestPosition = position;
            }
        }
    }
    // No variable was recognised, which includes an empty set.
    if (bestType <= 0) {
        VL_THROW("Unable to convert variable set into a primitive buffer.");
    }
    const VariableDesc& chosen = descs[bestPosition];
    if (!vertices) {
        VL_THROW("Unable to create a primitive buffer for \"" + chosen.Name +
                 "\" without a vertex buffer.");
    }
    const boost::intrusive_ptr<IVariable> variable =
        set->GetVariable(static_cast<unsigned int>(bestPosition));
    const auto* indices = dynamic_cast<const Variable<unsigned int>*>(variable.get());
    if (indices == nullptr) {
        VL_THROW("Index list \"" + chosen.Name + "\" has element type " + chosen.ElementType +
                 ", expected " + Vl::Core::Reflection::GetTypeName<unsigned int>());
    }

    const auto type = static_cast<IPrimitiveBuffer::Type>(bestType);
    const int primitiveCount = Vl::Orrel::Rendering::GetPrimitiveCount(type, chosen.Size);
    // The count the primitive count needs, capped by the elements held, so a short list is never
    // read past its end.
    const int indexCount =
        std::min(Vl::Orrel::Rendering::GetIndexCount(type, primitiveCount), indices->GetSize());
    const int vertexCount = vertices->GetCount();
    // Negative counts become zero before the size_t conversion, where they would wrap to huge
    // values.
    ValidateIndexRange(chosen.Name, indices->GetElements(), std::size_t(std::max(indexCount, 0)),
                       std::size_t(std::max(vertexCount, 0)), "vertex count");

    if (!device) {
        VL_THROW("Unable to create a primitive buffer without a device.");
    }
    // With up to 65536 vertices the indices 0 to 65535 fit 16 bits; one more vertex needs 32.
    const int indexBits = vertexCount <= Max16BitVertexCount ? 16 : 32;
    boost::intrusive_ptr<IPrimitiveBuffer> buffer =
        device->CreatePrimitiveBuffer(type, primitiveCount, indexBits, chosen.Dynamic);
    if (!buffer) {
        VL_THROW("The device made no primitive buffer for \"" + chosen.Name + "\".");
    }
    void* memory = buffer->Lock(IResource::LockMode::Normal);
    // A null lock fails only when there is data to copy; an empty buffer is still unlocked and
    // returned.
    if (memory == nullptr && indexCount > 0) {
        VL_THROW("The device's primitive buffer for \"" + chosen.Name + "\" cannot be locked.");
    }
    if (indexCount > 0) {
        indices->Read(memory, indexCount);
    }
    buffer->Unlock();
    return buffer;
}

} // namespace Vl::Orrel::Shader
