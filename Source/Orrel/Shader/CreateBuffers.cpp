/*
 * Takes the set, the device and both buffer lists by reference and returns at once, reading and
 * changing none of them.
 */
#include "Orrel/Shader/CreateBuffers.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"

namespace Vl::Orrel::Shader {

void CreateBuffers(boost::shared_ptr<VariableSet>&,
                   boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>&,
                   std::vector<boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>>&,
                   std::vector<boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>>&)
{
}

} // namespace Vl::Orrel::Shader
