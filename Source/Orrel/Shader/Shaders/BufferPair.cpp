/*
 * Holds the vertex and primitive buffers of one compiled object; either may be null, and Activate
 * and GetPrimitiveCount skip a missing one or count it as zero.
 */
#include "Orrel/Shader/Shaders/BufferPair.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Shader/CreatePrimitiveBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"

namespace Vl::Orrel::Shader::Shaders {

BufferPair::BufferPair() = default;
BufferPair::BufferPair(const BufferPair&) = default;
BufferPair& BufferPair::operator=(const BufferPair&) = default;
BufferPair::~BufferPair() = default;

void BufferPair::Create(boost::shared_ptr<VariableSet>& set,
                        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    // The vertex buffer is built first because the primitive buffer is created over it.
    vertices = CreateVertexBuffer(set, device);
    primitives = CreatePrimitiveBuffer(set, device, vertices);
}

void BufferPair::Activate()
{
    if (vertices) {
        vertices->Activate();
    }
    if (primitives) {
        primitives->Activate();
    }
}

int BufferPair::GetPrimitiveCount() const
{
    // A missing primitive buffer yields 0, which the draw step passes on as the pass loop's
    // primitive count.
    return primitives ? primitives->GetCount() : 0;
}

} // namespace Vl::Orrel::Shader::Shaders
