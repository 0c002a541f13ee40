/*
 * Builds one unit quad and three compiled screen programs for each rendering device and keeps them
 * in a map keyed by the device pointer. DrawQuad finds or builds that set and sends the device
 * only a changed texture, uv range or vertex-program parameter. Inside a batch it only issues the
 * draw; as a standalone draw it wraps itself in the overlay states and its own program begin and
 * end. A standalone draw marks the set interrupted, so ResumeScreenQuads sets the batch up again
 * before EndScreenQuads ends it and restores the scene states. ReleaseScreenQuadResources empties
 * the map, and the next use rebuilds.
 */
#include "Orrel/Gui/ScreenQuad.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Shader/CreatePrimitiveBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Math/Vector3.h"

#include <boost/make_shared.hpp>

#include <map>

namespace Vl::Orrel::Gui {

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Rendering::IProgram;
using Vl::Orrel::Rendering::ITexture;
using Vl::Orrel::Rendering::IVertexBuffer;
using Vl::Orrel::Rendering::VertexElement;
using DevicePtr = boost::intrusive_ptr<IDevice>;

namespace {

// Maps the unit quad onto the screen rectangle: clip x and y from screen fractions, y up.
const char* const ScreenVertexProgram = R"(
float4 screenColor;
float4 screenPosition;
float4 screenSize;
float4 screenRotation;
struct ScreenVertex { float4 position : POSITION; float2 uv : TEXCOORD0; float4 color : COLOR0; };
ScreenVertex main(float2 position : POSITION, float2 uv : TEXCOORD0)
{
    ScreenVertex result;
    float2 screen = (position * screenSize.xy + screenPosition.xy) * 2.0 - 1.0;
    result.position = float4(screen.x, -screen.y, 0.1, 1.0);
    result.uv = uv;
    result.color = screenColor;
    return result;
}
)";

// Multiplies the sampled texel by the quad's colour; DrawQuad binds the texture through the
// "diffuseTexture" parameter.
const char* const TexturedScreenFragmentProgram = R"(
sampler2D diffuseTexture;
float4 main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    return tex2D(diffuseTexture, uv) * color;
}
)";

// Outputs the colour alone, for DrawQuad calls with textured false.
const char* const FlatScreenFragmentProgram = R"(
float4 main(float4 color : COLOR0) : COLOR
{
    return color;
}
)";

// The four vertex-program parameters, in the order they are compared and set.
enum Parameter { ScreenPosition, ScreenSize, ScreenRotation, ScreenColor, ParameterCount };
// Indexed by Parameter. This order must match the parameters array of ScreenQuadSet and the values
// array built in DrawQuad, since all three are walked with the same index.
const char* const ParameterNames[ParameterCount] = {"screenPosition", "screenSize",
                                                    "screenRotation", "screenColor"};

// A device's buffers and programs, plus a shadow of what was last sent to the device. The shadow
// lets DrawQuad skip unchanged uploads.
struct ScreenQuadSet {
    boost::intrusive_ptr<IVertexBuffer> vertices;
    boost::intrusive_ptr<IPrimitiveBuffer> primitives;
    // The TexCoord element of the vertex declaration, so WriteTexCoords can lock just that stream.
    VertexElement texCoordElement;
    boost::intrusive_ptr<IProgram> vertexProgram;
    boost::intrusive_ptr<IProgram> texturedProgram;
    boost::intrusive_ptr<IProgram> flatProgram;
    // What the device holds now, so that only changes are sent.
    boost::intrusive_ptr<ITexture> boundTexture;
    // A standalone quad was drawn since BeginScreenQuads (which it interrupted).
    bool interrupted = false;
    // Starts at 0..1, matching the TexCoords Build writes, so a first quad using the full texture
    // rewrites nothing.
    Vector2<float> uvMin{0.0f, 0.0f};
    Vector2<float> uvMax{1.0f, 1.0f};
    // Position 0,0, size 1,1, rotation 0 and white: a full-screen quad. Build uploads these
    // values, so a first DrawQuad with the same values sends nothing.
    Vector4<float> parameters[ParameterCount] = {
        {0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
};

// One set per rendering device, keyed by the device: buffers and programs work only on the
// device that made them, so a quad drawn through another device uses a set built on that one.
// Owned by this file for the life of the library; its destructor releases what is left at unload.
// Sets are released (ReleaseScreenQuadResources) before their devices go away, so a key never
// outlives its device.
using ScreenQuadSets = std::map<const IDevice*, ScreenQuadSet>;

// The map is created on first use, so Build and the lookups never touch an unconstructed map
// during load.
ScreenQuadSets& Sets()
{
    static ScreenQuadSets sets;
    return sets;
}

// Copies count elements into a new Variable and sets its description's Size to count. desc is
// taken by value, so the caller's description stays unchanged.
template <class T>
boost::intrusive_ptr<Vl::Orrel::Shader::IVariable>
MakeVariable(Vl::Orrel::Shader::VariableDesc desc, const T* elements, int count)
{
    boost::intrusive_ptr<Vl::Orrel::Shader::Variable<T>> variable(
        new Vl::Orrel::Shader::Variable<T>());
    desc.Size = count;
    variable->SetDescription(desc);
    for (int i = 0; i < count; ++i) {
        variable->GetElements()[i] = elements[i];
    }
    return variable;
}

// The boost::any holds a pointer to this by-value copy, not to the caller's vector.
void SetParameter(IProgram& program, const char* name, Vector4<float> value)
{
    boost::any held(&value);
    program.SetParameter(name, held);
}

void Build(const DevicePtr& deviceArgument)
{
    namespace S = Vl::Orrel::Shader;
    DevicePtr device = deviceArgument;
    // The unit square in the quad's own space; the vertex program scales it by screenSize and
    // moves it by screenPosition.
    static const Vector3<float> Corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    // Each corner's uv equals its position, so uvMin and uvMax map onto the corners as in
    // WriteTexCoords.
    static const Vector2<float> TexCoords[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Two triangles, (0,0)(0,1)(1,0) and (0,1)(1,1)(1,0), cover the square.
    static const unsigned int Indices[6] = {0, 1, 2, 1, 3, 2};
    S::VariableDesc texCoordDesc = S::VertexTexCoordDesc(0);
    // Marked dynamic because WriteTexCoords rewrites these coordinates whenever a quad asks for
    // another uv range.
    texCoordDesc.Dynamic = true;
    auto variables = boost::make_shared<S::VariableSet>();
    variables->Add(MakeVariable(S::VertexPositionDesc(), Corners, 4));
    variables->Add(MakeVariable(texCoordDesc, TexCoords, 4));
    variables->Add(MakeVariable(S::TriangleListDesc(), Indices, 6));

    ScreenQuadSet set;
    set.vertices = S::CreateVertexBuffer(variables, device);
    // Built from the same variable set and tied to the vertex buffer just made.
    set.primitives = S::CreatePrimitiveBuffer(variables, device, set.vertices);
    // Any of the three programs may come back null. The set is still stored, and DrawQuad and
    // StartScreenQuads check before using them.
    set.vertexProgram = S::CompileProgram(ScreenVertexProgram, "CGVERTEX", device);
    set.texturedProgram = S::CompileProgram(TexturedScreenFragmentProgram, "CGFRAGMENT", device);
    set.flatProgram = S::CompileProgram(FlatScreenFragmentProgram, "CGFRAGMENT", device);
    // Scans the declaration for the texture-coordinate element; if several match, the last one is
    // kept.
    for (const VertexElement& element : set.vertices->GetDecl()->GetElements()) {
        if (element.usage == Vl::Orrel::Rendering::DeclUsage::TexCoord) {
            set.texCoordElement = element;
        }
    }
    // Uploads the initial parameters so the cached values match the program from the start;
    // skipped when the vertex program did not compile.
    if (set.vertexProgram) {
        for (int i = 0; i < ParameterCount; ++i) {
            SetParameter(*set.vertexProgram, ParameterNames[i], set.parameters[i]);
        }
    }
    // Only a complete set is kept, so a throw above leaves nothing half-built behind.
    Sets()[device.get()] = set;
}

// The set of the device, built on the first use with that device.
ScreenQuadSet& BuiltSet(const DevicePtr& device)
{
    // Looks up by raw pointer. After Build the entry is found again because Build inserts a copy;
    // if Build throws, nothing is inserted and the exception reaches the caller.
    auto found = Sets().find(device.get());
    if (found == Sets().end()) {
        Build(device);
        found = Sets().find(device.get());
    }
    return found->second;
}

// The device's set when one was built, else null.
ScreenQuadSet* FoundSet(const DevicePtr& device)
{
    // Unlike BuiltSet, never builds, so Resume and End create nothing on a device that never drew.
    const auto found = Sets().find(device.get());
    return found == Sets().end() ? nullptr : &found->second;
}

template <class T>
void SetState(IDevice& device, IDevice::State state, T value)
{
    boost::any held(value);
    device.SetState(state, held);
}

void SetOverlayStates(IDevice& device)
{
    // No depth write or test and no culling, so quads land on top whatever their winding.
    SetState(device, IDevice::State::DepthWrite, false);
    SetState(device, IDevice::State::DepthMode, IDevice::DepthMode::Off);
    SetState(device, IDevice::State::CullMode, IDevice::CullMode::None);
}

void RestoreSceneStates(IDevice& device)
{
    // Sets fixed scene values rather than the values in force before the overlay states.
    SetState(device, IDevice::State::CullMode, IDevice::CullMode::CounterClockwise);
    SetState(device, IDevice::State::DepthWrite, true);
    SetState(device, IDevice::State::DepthMode, IDevice::DepthMode::ZBuffer);
}

void WriteTexCoords(ScreenQuadSet& set, const Vector2<float>& uvMin, const Vector2<float>& uvMax)
{
    // Discard-locks only the texture-coordinate stream.
    void* memory = set.vertices->Lock(Vl::Orrel::Rendering::IResource::LockMode::Discard,
                                      set.texCoordElement);
    if (memory) {
        auto* uv = static_cast<Vector2<float>*>(memory);
        // The four writes follow the corner order of Build: corner (0,1) gets (uvMin.x, uvMax.y),
        // and so on.
        uv[0] = Vector2<float>(uvMin.x, uvMin.y);
        uv[1] = Vector2<float>(uvMin.x, uvMax.y);
        uv[2] = Vector2<float>(uvMax.x, uvMin.y);
        uv[3] = Vector2<float>(uvMax.x, uvMax.y);
    }
    set.vertices->Unlock();
    set.uvMin = uvMin;
    set.uvMax = uvMax;
    set.vertices->Activate();
}

} // namespace

void AlphaTest(unsigned char reference, bool enable, const DevicePtr& device)
{
    if (!device) {
        return;
    }
    SetState(*device, IDevice::State::AlphaTest, enable);
    SetState(*device, IDevice::State::AlphaRef, reference);
    SetState(*device, IDevice::State::AlphaFunc, IDevice::CompareFunc::Greater);
}

void AlphaBlend(IDevice::BlendMode source, IDevice::BlendMode destination,
                IDevice::BlendOp operation, bool enable, const DevicePtr& device)
{
    if (!device) {
        return;
    }
    SetState(*device, IDevice::State::AlphaBlend, enable);
    SetState(*device, IDevice::State::SrcBlend, source);
    SetState(*device, IDevice::State::DestBlend, destination);
    SetState(*device, IDevice::State::BlendOp, operation);
}

void DrawQuad(const Vector2<float>& position, const Vector2<float>& size, float rotation,
              const Vector4<float>& colour, const Vector2<float>& uvMin,
              const Vector2<float>& uvMax, const boost::intrusive_ptr<ITexture>& texture,
              const DevicePtr& device, bool standalone, bool textured)
{
    if (!device) {
        return;
    }
    // Builds the device's set on its first quad; a throw from Build reaches the caller.
    ScreenQuadSet& set = BuiltSet(device);
    IProgram* fragmentProgram = textured ? set.texturedProgram.get() : set.flatProgram.get();
    // A program that failed to compile stays null, so every later call returns here without
    // drawing.
    if (!set.vertexProgram || !fragmentProgram) {
        return;
    }

    // A null texture, or the same pointer as last time, sends nothing and leaves the previous
    // binding in force.
    if (textured && texture && texture != set.boundTexture) {
        boost::any held(texture);
        set.texturedProgram->SetParameter("diffuseTexture", held);
        set.boundTexture = texture;
    }
    // Rewrites the uv stream only on a change; quads alternating between two uv ranges rewrite it
    // on every call.
    if (uvMin != set.uvMin || uvMax != set.uvMax) {
        WriteTexCoords(set, uvMin, uvMax);
    }

    // Texel centres lie TexelOffset pixels off the pixel corners; a back buffer without a size
    // (no device set up yet) takes no offset rather than an infinite one.
    const Vl::Orrel::Rendering::DeviceCaps& caps = device->GetCaps();
    Vector2<float> corner = position;
    // Example: Width 800 with TexelOffset -0.5 moves x by -0.000625 of the screen.
    if (caps.Width > 0 && caps.Height > 0) {
        corner.x += caps.TexelOffset / static_cast<float>(caps.Width);
        corner.y += caps.TexelOffset / static_cast<float>(caps.Height);
    }
    const Vector4<float> values[ParameterCount] = {{corner.x, corner.y, 0, 0},
                                                   {size.x, size.y, 0, 0},
                                                   {rotation, 0, 0, 0},
                                                   colour};
    // Sends only the parameters that differ from the cached values, then records the sent value.
    for (int i = 0; i < ParameterCount; ++i) {
        if (!(values[i] == set.parameters[i])) {
            SetParameter(*set.vertexProgram, ParameterNames[i], values[i]);
            set.parameters[i] = values[i];
        }
    }

    // The interrupted flag lets ResumeScreenQuads restart the batch. Clearing boundTexture forgets
    // the texture bound a few lines above, so the next DrawQuad sends its texture again.
    if (standalone) {
        set.interrupted = true;
        SetOverlayStates(*device);
        set.boundTexture.reset();
        set.vertices->Activate();
        set.primitives->Activate();
        set.vertexProgram->Begin(0);
        fragmentProgram->Begin(0);
    }
    // Draws every primitive of the quad's primitive buffer, with the programs begun either here or
    // by StartScreenQuads.
    device->Draw(0, set.primitives->GetCount());
    if (standalone) {
        set.vertexProgram->End();
        fragmentProgram->End();
        // Back to the fixed scene states, ending this quad's overlay setup.
        RestoreSceneStates(*device);
    }
}

namespace {

// Shared by BeginScreenQuads and ResumeScreenQuads. Clearing boundTexture makes the first quad of
// the batch bind its texture anew. Programs are begun only when both compiled, and only the
// textured fragment program is begun.
void StartScreenQuads(ScreenQuadSet& set, IDevice& device)
{
    set.interrupted = false;
    SetOverlayStates(device);
    set.boundTexture.reset();
    set.vertices->Activate();
    set.primitives->Activate();
    if (set.vertexProgram && set.texturedProgram) {
        set.vertexProgram->Begin(0);
        set.texturedProgram->Begin(0);
    }
}

} // namespace

// Builds the set if needed, since a batch can start before any DrawQuad.
bool BeginScreenQuads(const DevicePtr& device)
{
    if (!device) {
        return false;
    }
    StartScreenQuads(BuiltSet(device), *device);
    return true;
}

void ResumeScreenQuads(const DevicePtr& device)
{
    // Uses FoundSet: with no set, no batch was begun, so nothing is rebuilt.
    ScreenQuadSet* set = device ? FoundSet(device) : nullptr;
    if (set && set->interrupted) {
        StartScreenQuads(*set, *device);
    }
}

void EndScreenQuads(const DevicePtr& device)
{
    if (!device) {
        return;
    }
    ScreenQuadSet* set = FoundSet(device);
    // Ends the programs only when a set with both programs exists; the scene states are restored
    // whenever there is a device.
    if (set && set->vertexProgram && set->texturedProgram) {
        set->texturedProgram->End();
        set->vertexProgram->End();
    }
    RestoreSceneStates(*device);
}

void ReleaseScreenQuadResources()
{
    // Destroying each set drops its references to buffers, programs and the bound texture.
    Sets().clear();
}

bool HasScreenQuadResources()
{
    return !Sets().empty();
}

} // namespace Vl::Orrel::Gui
