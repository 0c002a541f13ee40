#include "Orrel/Shader/Shaders/ShadowVolumeCompiled.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/MirroredCull.h"
#include "Orrel/Shader/CreateShadowVolumeGeometry.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/ShaderUtility.h"
#include "Orrel/Shader/Shaders/SetRenderState.h"
#include "Orrel/Shader/Shaders/ShadowVolumeShader.h"
#include "Orrel/Shader/Shaders/Submission.h"

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"

#include <boost/any.hpp>
#include <set>
#include <string>
#include <vector>

using Vl::Orrel::Shader::Shaders::SetRenderState;
using Vl::Orrel::Shader::Shaders::ShadowVolumeShader;

namespace {

using Device = Vl::Orrel::Rendering::IDevice;
using State = Device::State;

// The cull mode of a volume draw: a mirrored caster's faces are wound the other way on screen,
// so it culls what its unmirrored twin keeps, and the two draws count its faces as the twin's.
Device::CullMode VolumeCull(Device::CullMode plain, bool mirrored)
{
    if (!mirrored) {
        return plain;
    }
    return plain == Device::CullMode::Clockwise ? Device::CullMode::CounterClockwise
                                                : Device::CullMode::Clockwise;
}

// First volume draw: faces wound clockwise culled (the other way when mirrored), stencil
// incremented where a face lies behind the scene.
void SetVolumeFrontStates(Device& device, bool mirrored)
{
    SetRenderState(device, State::ColorWrite, false);
    SetRenderState(device, State::CullMode, VolumeCull(Device::CullMode::Clockwise, mirrored));
    SetRenderState(device, State::DepthMode, Device::DepthMode::ZBuffer);
    SetRenderState(device, State::DepthFunc, Device::CompareFunc::Less);
    SetRenderState(device, State::DepthWrite, false);
    SetRenderState(device, State::StencilEnable, true);
    SetRenderState(device, State::StencilMask, 0xFFFFFFFFu);
    SetRenderState(device, State::StencilWriteMask, 0xFFFFFFFFu);
    SetRenderState(device, State::StencilCompare, Device::CompareFunc::Always);
    SetRenderState(device, State::StencilFail, Device::StencilFunc::Keep);
    SetRenderState(device, State::StencilPass, Device::StencilFunc::Keep);
    SetRenderState(device, State::StencilDepthFail, Device::StencilFunc::Increment);
}

// Second volume draw: counter-clockwise faces culled (the other way when mirrored), stencil
// decremented.
void SetVolumeBackStates(Device& device, bool mirrored)
{
    SetRenderState(device, State::CullMode,
                   VolumeCull(Device::CullMode::CounterClockwise, mirrored));
    SetRenderState(device, State::StencilDepthFail, Device::StencilFunc::Decrement);
}

// The darkening quad: every pixel whose stencil count is not zero.
void SetQuadStates(Device& device)
{
    SetRenderState(device, State::DepthMode, Device::DepthMode::Off);
    SetRenderState(device, State::CullMode, Device::CullMode::None);
    SetRenderState(device, State::DepthFunc, Device::CompareFunc::Less);
    SetRenderState(device, State::ColorWrite, true);
    SetRenderState(device, State::DepthWrite, false);
    SetRenderState(device, State::StencilEnable, true);
    SetRenderState(device, State::StencilFail, Device::StencilFunc::Keep);
    SetRenderState(device, State::StencilDepthFail, Device::StencilFunc::Keep);
    SetRenderState(device, State::StencilPass, Device::StencilFunc::Keep);
    SetRenderState(device, State::StencilCompare, Device::CompareFunc::NotEqual);
    SetRenderState(device, State::StencilRef, 0);
}

// Back to the states of ordinary drawing: every state the volumes and the quad change, as the
// device holds it after Initialize. The depth function too: left at "Less", a layer drawn over
// the same triangles at equal depth (a combiner's) would vanish from the next frame on.
void RestoreStates(Device& device)
{
    Vl::Orrel::Shader::Shaders::ResetRenderStates(
        device, {State::DepthMode, State::StencilEnable, State::ColorWrite, State::DepthWrite,
                 State::AlphaBlend, State::CullMode, State::DepthFunc, State::StencilMask,
                 State::StencilWriteMask, State::StencilCompare, State::StencilFail,
                 State::StencilPass, State::StencilDepthFail, State::StencilRef, State::SrcBlend,
                 State::DestBlend, State::BlendOp});
}

// One quad in the colour over the whole viewport, blended by its alpha, with the overlay's plain
// screen programs (untextured, bracketed by the quad's own state changes).
void DrawShadowQuad(const Vl::Core::Math::Vector4<float>& colour,
                    const boost::intrusive_ptr<Device>& device)
{
    using Vl::Core::Math::Vector2;
    Vl::Orrel::Gui::AlphaBlend(Device::BlendMode::SrcAlpha, Device::BlendMode::InvSrcAlpha,
                               Device::BlendOp::Add, true, device);
    Vl::Orrel::Gui::DrawQuad(Vector2<float>(0.0f, 0.0f), Vector2<float>(1.0f, 1.0f), 0.0f, colour,
                             Vector2<float>(0.0f, 0.0f), Vector2<float>(1.0f, 1.0f), nullptr, device,
                             true, false);
}

} // namespace

ShadowVolumeCompiled::ShadowVolumeCompiled(
    boost::intrusive_ptr<Device>& device, boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
    const Vl::Orrel::Shader::Shaders::ProgramSet& programs, const BuiltIns& builtIns,
    const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe)
    : ProgramCompiled(programs, nullptr), mDevice(device), mBuiltIns(builtIns), mUniverse(universe.get())
{
    if (!mPrograms.HasAny()) {
        return;
    }
    mPrograms.Seed();
    mBuffers.Create(set, device);
    Vl::Orrel::Shader::CreateShadowVolumeGeometry(set, device, mShadow.vertices, mShadow.primitives);
}

ShadowVolumeCompiled::~ShadowVolumeCompiled() = default;

void ShadowVolumeCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                                  boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                                  boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                                  boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                                  boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    if (!mUniverse) {
        // The pass is unknown. Only the first pass admits every class; a later pass that lists
        // classes is the shadow pass of the other shadow-volume objects, in which this one
        // would be drawn a second time.
        if (bucket->GetFilter().empty()) {
            Vl::Orrel::Shader::Shaders::SubmitWithNearestLight(*this, bucket, drawable, camera,
                                                               sorter, perInstance);
        }
        return;
    }
    const int pass = mUniverse->GetCurrentPass();
    if (pass == 0) {
        SubmitCaster(bucket, drawable, camera, sorter, perInstance);
    } else if (pass == 1) {
        DrawVolume(drawable, camera, sorter, perInstance);
    }
}

void ShadowVolumeCompiled::SubmitCaster(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                                        boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                                        boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                                        boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                                        boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    ShadowVolumeShader::SharedState& shared = ShadowVolumeShader::GetSharedState();
    if (shared.lastPass != 0) {
        // A first-pass caster after second-pass volumes starts a new frame. Counts left over
        // from a frame whose second pass did not draw every caster are dropped here, so that
        // one short frame cannot keep the darkening quad away from every later frame.
        shared.submittedCasters = 0;
        shared.drawnCasters = 0;
        shared.lastPass = 0;
    }

    const std::set<std::string> names = {Vl::Orrel::Shader::Shaders::CompiledClassName(*this)};
    Vl::Orrel::Shader::Shaders::SubmitWithNearestLight(*this, bucket, drawable, camera, sorter,
                                                       perInstance);
    if (mUniverse->GetPassCount() < 2) {
        mUniverse->SetPassCount(2);
    }
    mUniverse->SetPassList(1, names);
    ++shared.submittedCasters;
}

void ShadowVolumeCompiled::DrawVolume(boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                                      boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                                      boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                                      boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    ShadowVolumeShader::SharedState& shared = ShadowVolumeShader::GetSharedState();
    shared.lastPass = 1;

    const std::vector<boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>> lights =
        sorter->GetNearestLights(drawable, 1);
    Vl::Orrel::Shader::GenerateLights(lights, drawable, camera, perInstance);

    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram> extrusion;
    if (shared.mode == ShadowVolumeShader::PointMode) {
        extrusion = mBuiltIns.point;
    } else if (shared.mode == ShadowVolumeShader::DirectionalMode) {
        extrusion = mBuiltIns.directional;
    }
    // Without a light, a mode, a compiled extrusion program or shadow geometry there is no
    // volume to draw (with no light, the light values are not there to extrude by); the
    // caster still counts, so that the quad comes after the last one.
    if (!lights.empty() && extrusion && mBuiltIns.volume && mShadow.vertices && mShadow.primitives) {
        Vl::Orrel::Shader::SetProgramParameters(perInstance, extrusion);
        StencilVolume(extrusion, perInstance && Vl::Orrel::Rendering::IsMirroring(
                                                     Vl::Orrel::Shader::WorldMatrixOf(*perInstance)));
    }

    ++shared.drawnCasters;
    if (shared.drawnCasters >= shared.submittedCasters) {
        shared.drawnCasters = 0;
        shared.submittedCasters = 0;
        SetQuadStates(*mDevice);
        DrawShadowQuad(shared.color, mDevice);
    }
    RestoreStates(*mDevice);
}

void ShadowVolumeCompiled::StencilVolume(boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>& extrusion,
                                         bool mirrored)
{
    const int count = mShadow.GetPrimitiveCount();
    mBuiltIns.volume->Begin(0);
    mShadow.Activate();
    extrusion->Begin(0);
    SetVolumeFrontStates(*mDevice, mirrored);
    mDevice->Draw(0, count);
    SetVolumeBackStates(*mDevice, mirrored);
    mDevice->Draw(0, count);
    extrusion->End();
    mBuiltIns.volume->End();
}
