/*
 * Builds and draws the grass shader's compiled object. The constructor seeds the programs,
 * generates blade geometry from the mesh set with GenerateGrass and builds buffers from it only
 * when blades exist. Draw sets the alpha-test and cull states around the pass loop and resets them
 * afterwards.
 */
#include "Orrel/Shader/Shaders/GrassCompiled.h"

#include "Orrel/Shader/Shaders/GrassShader.h"
#include "Orrel/Shader/Shaders/SetRenderState.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Time/Random.h"

#include <limits>

using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Shader::Shaders::ResetRenderStates;
using Vl::Orrel::Shader::Shaders::SetRenderState;

namespace {

// Only texels that are all but opaque are written: blades need no sorting without blending.
constexpr unsigned char BladeAlphaReference = 254;

} // namespace

// The universe given to the base is the grass shader's shared one, so these objects draw in its
// passes.
GrassCompiled::GrassCompiled(boost::intrusive_ptr<IDevice>& device,
                             boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                             const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                             const Vl::Orrel::Shader::Shaders::GrassSettings& settings,
                             const std::function<int()>& random)
    : ProgramCompiled(programs,
                      &Vl::Orrel::Shader::Shaders::GrassShader::GetGrassClassUniverse())
{
    mPrograms.Seed();
    // An empty random function falls back to the core generator, and a null device removes the
    // vertex limit by passing the int maximum.
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> grass = Vl::Orrel::Shader::Shaders::GenerateGrass(
        *set, settings, random ? random : std::function<int()>(&Vl::Core::Time::Random),
        device ? device->GetCaps().MaxVertexIndex : std::numeric_limits<int>::max());
    // A blade-free set has no variables, so its buffers are never created.
    if (grass->GetVariableCount() > 0) {
        mBuffers.Create(grass, device);
    }
}

void GrassCompiled::Draw(boost::intrusive_ptr<IDevice>& device)
{
    // An empty program set returns before any state changes, so none needs resetting.
    if (!mPrograms.HasAny()) {
        return;
    }
    mBuffers.Activate();
    SetRenderState(*device, IDevice::State::CullMode, IDevice::CullMode::None);
    SetRenderState(*device, IDevice::State::AlphaTest, true);
    // With AlphaFunc Greater and a reference of 254, a texel of alpha 255 is drawn and one of 254
    // or less is discarded.
    SetRenderState(*device, IDevice::State::AlphaRef, BladeAlphaReference);
    SetRenderState(*device, IDevice::State::AlphaFunc, IDevice::CompareFunc::Greater);
    // Without both programs or a primitive buffer, states are still set and reset below but
    // nothing is drawn.
    if (mPrograms.HasBoth() && mBuffers.primitives) {
        mPrograms.DrawPasses(*device, mBuffers.GetPrimitiveCount());
    }
    // Every state changed above back as the device holds it after Initialize.
    ResetRenderStates(*device, {IDevice::State::AlphaTest, IDevice::State::CullMode,
                                IDevice::State::AlphaRef, IDevice::State::AlphaFunc});
}
