/*
 * Keeps one process-wide shadow map and its per-frame state in a function-local static that every
 * shadow-map shader and compiled object shares. Configure, or GetFrameMap when no shader did,
 * creates the 512 x 512 target on the current device. Update marks each new frame NotRendered and
 * clears a map still holding a picture. While the frame is NotRendered, GetFrameMap also clears a
 * map that holds a picture or was never cleared. CreateTechniques resolves the universe and hands
 * it to a single ShadowMapTechnique.
 */
#include "Orrel/Shader/Shaders/ShadowMapShader.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Orrel/Shader/Shaders/ShadowMapTechnique.h"

#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Shader::Shaders {

ShadowMapShader::ShadowMapShaderType ShadowMapShader::sShadowMapShaderType;

namespace {

using Vl::Orrel::Rendering::IDevice;
using TexturePtr = boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>;

// The shadow map: a 32-bit ARGB render target with a 24-bit depth, 8-bit stencil surface.
TexturePtr CreateShadowMap(IDevice& device)
{
    Vl::Orrel::Rendering::SurfaceDesc desc;
    desc.type = Vl::Orrel::Rendering::SurfaceType::RenderTargetWithDepth;
    desc.format = Vl::Core::Drawing::PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                                                 0x80000000);
    desc.width = ShadowMapShader::kShadowMapSize;
    desc.height = ShadowMapShader::kShadowMapSize;
    desc.depthBits = 24;
    desc.stencilBits = 8;
    desc.multiSample = 0;
    return device.CreateTexture(desc, 1, false);
}

// Clears the shared map to its background and aims drawing at the back buffer again: the map
// then holds nothing cast.
void ClearShadowMap(IDevice& device)
{
    ShadowMapShader::SharedState& shared = ShadowMapShader::GetSharedState();
    // The map must be the render target before ClearTarget, which clears whatever target is
    // current.
    boost::any target(shared.shadowMap);
    device.SetState(IDevice::State::RenderTarget, target);
    ShadowMapShader::ClearTarget(device);
    // An empty texture as target aims drawing at the back buffer again, so the rest of the frame
    // does not land in the map.
    boost::any backBuffer(TexturePtr{});
    device.SetState(IDevice::State::RenderTarget, backBuffer);
    // With cleared true and holdsPicture false, GetFrameMap's test fails, so the map is not
    // cleared again until a picture is rendered into it.
    shared.holdsPicture = false;
    shared.cleared = true;
}

} // namespace

ShadowMapShader::ShadowMapShader() : ShaderActor("Implements full scene shadowing based on shadow maps.") {}

ShadowMapShader::~ShadowMapShader() = default;

const Vl::Core::Reflection::IType& ShadowMapShader::GetType() const
{
    // A scripted instance reports its script's type instead of the static one.
    return IsScripted() ? ScriptWrapper::GetType() : sShadowMapShaderType;
}

void ShadowMapShader::ClearTarget(IDevice& device)
{
    boost::any colour(kBackground);
    device.SetState(IDevice::State::ClearColor, colour);
    boost::any depth(1.0f);
    device.SetState(IDevice::State::ClearDepth, depth);
    boost::any stencil(0);
    device.SetState(IDevice::State::ClearStencil, stencil);
    device.Clear(true, true, true);
}

ShadowMapShader::SharedState& ShadowMapShader::GetSharedState()
{
    static SharedState state;
    return state;
}

void ShadowMapShader::ResetSharedState()
{
    SharedState& shared = GetSharedState();
    shared.shadowMap = nullptr;
    shared.frameState = NotRendered;
    shared.holdsPicture = false;
    shared.cleared = false;
    shared.lightToTexture = Vl::Core::Math::Matrix4x4<float>();
}

boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> ShadowMapShader::GetFrameMap()
{
    SharedState& shared = GetSharedState();
    boost::intrusive_ptr<IDevice> device = Vl::Orrel::Dag::GetCurrentDevice();
    // A new target's contents are undefined, so both flags start false and the next check clears
    // it.
    if (!shared.shadowMap && device) {
        shared.shadowMap = CreateShadowMap(*device);
        shared.holdsPicture = false;
        shared.cleared = false;
    }
    // Cleared here, while the universe draws, to the map's own background; a map
    // being rendered or rendered this frame is handed out as it stands.
    if (shared.shadowMap && device && shared.frameState == NotRendered &&
        (shared.holdsPicture || !shared.cleared)) {
        // Example: a frame starts NotRendered with last frame's picture (holdsPicture true), so
        // the map is cleared; a second call that frame sees holdsPicture false and cleared true
        // and hands it out unchanged.
        ClearShadowMap(*device);
    }
    return shared.shadowMap;
}

void ShadowMapShader::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    ShaderActor::Configure(chunk, reload);
    // On reload the existing map is kept.
    if (reload) {
        return;
    }
    SharedState& shared = GetSharedState();
    // Only the first shader configured with a device creates the map; later ones find it and stop.
    if (shared.shadowMap) {
        return;
    }
    mDevice = Vl::Orrel::Dag::GetCurrentDevice();
    // With no device the map stays null and the next Configure or GetFrameMap tries again.
    if (!mDevice) {
        return;
    }
    shared.shadowMap = CreateShadowMap(*mDevice);
    shared.holdsPicture = false;
    shared.cleared = false;
}

void ShadowMapShader::Update(float /*seconds*/)
{
    SharedState& shared = GetSharedState();
    // Reset before any early return, so every frame renders the map afresh even when no clear is
    // needed.
    shared.frameState = NotRendered;
    boost::intrusive_ptr<IDevice> device = Vl::Orrel::Dag::GetCurrentDevice();
    if (!shared.holdsPicture || !shared.shadowMap || !device) {
        return;
    }
    ClearShadowMap(*device);
}

void ShadowMapShader::CreateTechniques()
{
    mUniverse = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IUniverse>(
        Vl::Core::Engine::FindActor(mUniverseId));
    // A null universe is reported and still passed on to the technique.
    ReportMissingUniverse(mUniverse, "no shadow map is rendered from its meshes' light");
    mTechniques.push_back(new ShadowMapTechnique(mRequirements, MakeProgramSet(), mUniverse));
}

} // namespace Vl::Orrel::Shader::Shaders
