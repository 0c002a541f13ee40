/*
 * Draws a box as lines or as solid triangles from one shared set of device resources: two Cg
 * programs and the line and triangle geometry of the unit cube. The first DrawBox builds the set,
 * which ReleaseBoxResources later empties so that the next DrawBox builds it again. DrawBox scales
 * and moves the unit cube onto the box, multiplies that by the caller's matrix to make WVPMatrix,
 * and draws.
 */
#include "Orrel/Shader/BoxDrawing.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Shader/CreatePrimitiveBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Vector3.h"

#include <boost/make_shared.hpp>
#include <initializer_list>

namespace Vl::Orrel::Shader {

using Vl::Core::Math::Box;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Rendering::IProgram;
using Vl::Orrel::Rendering::IVertexBuffer;

namespace {

// The position, extended to (x, y, z, 1), times WVPMatrix as a row vector; the colour passed on.
const char* const BoxVertexProgram = R"(
float4x4 WVPMatrix;
float4 color;
struct BoxVertex { float4 position : POSITION; float4 color : COLOR0; };
BoxVertex main(float3 position : POSITION)
{
    BoxVertex result;
    result.position = mul(float4(position, 1.0), WVPMatrix);
    result.color = color;
    return result;
}
)";

const char* const BoxFragmentProgram = R"(
float4 main(float4 color : COLOR0) : COLOR
{
    return color;
}
)";

struct BoxGeometry {
    boost::intrusive_ptr<IVertexBuffer> vertices;
    boost::intrusive_ptr<IPrimitiveBuffer> primitives;
};

// Owned by this file for the life of the library; its destructor releases whatever is left at
// unload, the latest moment the resources may go.
struct BoxResources {
    bool built = false;
    BoxGeometry lines;
    BoxGeometry solid;
    boost::intrusive_ptr<IProgram> vertexProgram;
    boost::intrusive_ptr<IProgram> fragmentProgram;

    // Assigning a default-constructed set drops every reference and clears built.
    void Release() { *this = BoxResources(); }
};

BoxResources& Resources()
{
    static BoxResources resources;
    return resources;
}

template <class T>
boost::intrusive_ptr<IVariable> MakeVariable(VariableDesc desc, const T* elements, int count)
{
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    // desc is taken by value, so the caller's description keeps its own Size.
    desc.Size = count;
    variable->SetDescription(desc);
    for (int i = 0; i < count; ++i) {
        variable->GetElements()[i] = elements[i];
    }
    return variable;
}

BoxGeometry MakeGeometry(boost::shared_ptr<VariableSet> set, boost::intrusive_ptr<IDevice>& device)
{
    BoxGeometry geometry;
    geometry.vertices = CreateVertexBuffer(set, device);
    geometry.primitives = CreatePrimitiveBuffer(set, device, geometry.vertices);
    return geometry;
}

BoxGeometry MakeLineGeometry(boost::intrusive_ptr<IDevice>& device)
{
    // Corners 0 to 3 go round the y = 0 face and corners 4 to 7 go round the y = 1 face in the
    // same order, so corner i and corner i + 4 share a vertical edge.
    static const Vector3<float> Corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                              {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    // Twelve index pairs: the four bottom edges, then the four top edges, then the four verticals.
    static const unsigned int Edges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6,
                                           6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable(VertexPositionDesc(), Corners, 8));
    set->Add(MakeVariable(LineListDesc(), Edges, 24));
    return MakeGeometry(set, device);
}

BoxGeometry MakeSolidGeometry(boost::intrusive_ptr<IDevice>& device)
{
    const Box<float> unit(0, 0, 0, 1, 1, 1);
    Vector3<float> corners[8];
    unit.GetCorners(corners);
    unsigned int indices[36];
    Box<float>::GetTriangleIndices(indices);
    auto set = boost::make_shared<VariableSet>();
    set->Add(MakeVariable(TriangleListDesc(), indices, 36));
    set->Add(MakeVariable(VertexPositionDesc(), corners, 8));
    return MakeGeometry(set, device);
}

void Build(boost::intrusive_ptr<IDevice>& device)
{
    BoxResources resources;
    resources.built = true;
    resources.vertexProgram = CompileProgram(BoxVertexProgram, "CGVERTEX", device);
    resources.fragmentProgram = CompileProgram(BoxFragmentProgram, "CGFRAGMENT", device);
    resources.lines = MakeLineGeometry(device);
    resources.solid = MakeSolidGeometry(device);
    // Only a complete set is kept, so a throw above leaves nothing half-built behind.
    Resources() = resources;
}

} // namespace

void DrawBox(const Box<float>& box, const Matrix4x4<float>& matrix, const Vector4<float>& colour,
             boost::intrusive_ptr<IDevice>& device, bool solid)
{
    BoxResources& resources = Resources();
    if (!resources.built) {
        VL_ASSERT(device);
        Build(device);
    }
    // When a program compiled to null, built is still true, so DrawBox draws nothing and does not
    // try to compile again until the set is released.
    if (!resources.vertexProgram || !resources.fragmentProgram) {
        return;
    }
    VL_ASSERT(device);

    // The unit cube scaled and moved onto the box, then the caller's transform.
    Matrix4x4<float> unitToBox;
    // Scale goes in the diagonal elements 0, 5 and 10 and the offset in elements 12 to 14,
    // matching the program's row-vector mul. A box from (1,2,3) to (3,2,5) takes unit corner
    // (1,1,1) to (3,2,5).
    unitToBox.m[0] = box.max.x - box.min.x;
    unitToBox.m[5] = box.max.y - box.min.y;
    unitToBox.m[10] = box.max.z - box.min.z;
    unitToBox.m[12] = box.min.x;
    unitToBox.m[13] = box.min.y;
    unitToBox.m[14] = box.min.z;
    // With row vectors the left factor applies first, so the box placement comes before the
    // caller's transform.
    Matrix4x4<float> wvp = unitToBox * matrix;
    // SetParameter takes a non-const any holding a pointer, so the const colour is copied to a
    // local that lives through the draw.
    Vector4<float> colourCopy = colour;

    boost::any colourValue(&colourCopy);
    resources.vertexProgram->SetParameter("color", colourValue);
    boost::any matrixValue(&wvp);
    resources.vertexProgram->SetParameter("WVPMatrix", matrixValue);

    BoxGeometry& geometry = solid ? resources.solid : resources.lines;
    // With culling off, every solid face is drawn whichever way its triangles wind on screen.
    if (solid) {
        boost::any cull(IDevice::CullMode::None);
        device->SetState(IDevice::State::CullMode, cull);
    }
    geometry.vertices->Activate();
    geometry.primitives->Activate();
    // GetCount gives the primitive count, which is 12 for either geometry: 24 indices make 12
    // lines and 36 indices make 12 triangles.
    const int count = geometry.primitives->GetCount();

    resources.vertexProgram->Begin(0);
    resources.fragmentProgram->Begin(0);
    device->Draw(0, count);
    resources.fragmentProgram->End();
    resources.vertexProgram->End();

    if (solid) {
        // Cull mode goes back to CounterClockwise, not to whatever value was set before the call.
        boost::any cull(IDevice::CullMode::CounterClockwise);
        device->SetState(IDevice::State::CullMode, cull);
    }
}

void ReleaseBoxResources()
{
    // ReleaseBuiltInResources calls this before the device goes away.
    Resources().Release();
}

bool HasBoxResources()
{
    return Resources().built;
}

} // namespace Vl::Orrel::Shader
