#include "Orrel/Shader/Shaders/ShadowMapCompiled.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Dag/Leafs/Camera.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Shader/IVariable.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/ShaderUtility.h"
#include "Orrel/Shader/Shaders/ShadowMapShader.h"
#include "Orrel/Shader/Shaders/ShadowVolumeShader.h"
#include "Orrel/Shader/Shaders/Submission.h"
#include "Orrel/Shader/VariableSet.h"

#include <boost/any.hpp>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Vl::Orrel::Shader::Shaders::ShadowMapShader;
using Vl::Orrel::Shader::Shaders::ShadowVolumeShader;

namespace {

using Device = Vl::Orrel::Rendering::IDevice;
using TexturePtr = boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>;

void SetRenderTarget(Device& device, const TexturePtr& target)
{
    boost::any value(target);
    device.SetState(Device::State::RenderTarget, value);
}

// The contents of a per-instance set: its variables and their values. A drawable refills its
// set in place whenever it renders, so rendering from the light rewrites the sets of the
// objects that the outer pass has already submitted.
struct SetSnapshot {
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> set;
    Vl::Orrel::Shader::VariableSet::VariableList variables;
    std::vector<std::vector<boost::any>> values;

    explicit SetSnapshot(const boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& taken)
        : set(taken), variables(taken->GetVariables())
    {
        for (const auto& variable : variables) {
            std::vector<boost::any> held;
            const int size = variable->GetDescription().Size;
            for (int i = 0; i < size; ++i) {
                held.push_back(variable->GetValue(unsigned(i)));
            }
            values.push_back(std::move(held));
        }
    }

    void Restore()
    {
        set->GetVariables() = variables;
        for (std::size_t v = 0; v < variables.size(); ++v) {
            for (std::size_t i = 0; i < values[v].size(); ++i) {
                variables[v]->SetValue(unsigned(i), values[v][i]);
            }
        }
    }
};

// The universe's sorter and bucket as the outer pass filled them, with the bucket's filter and
// the per-instance sets of the entries and of the object being submitted. The render from the
// light uses the same sorter and bucket and clears them; putting everything back afterwards
// keeps the objects submitted before it, drawn from the outer camera, and keeps the light's
// view out of the outer picture.
// The shadow-volume casters that submit in the render from the light are no casters of the
// frame: the shadow-volume counts are put back too, so that the second pass still pairs every
// volume it draws with one submission and draws the darkening quad after the last.
class OuterPass {
public:
    OuterPass(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
              boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
              const boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& submitted)
        : mBucket(bucket), mSorter(sorter), mEntries(bucket->GetEntries()),
          mFilter(bucket->GetFilter()), mDrawables(sorter->GetEntries()),
          mVolumes(ShadowVolumeShader::GetSharedState())
    {
        mSets.emplace_back(submitted);
        for (const auto& entry : mEntries) {
            if (entry.second.variables) {
                mSets.emplace_back(entry.second.variables);
            }
        }
    }
    OuterPass(const OuterPass&) = delete;
    OuterPass& operator=(const OuterPass&) = delete;

    ~OuterPass()
    {
        mBucket->Clear();
        mBucket->SetFilter(mFilter);
        for (auto& entry : mEntries) {
            mBucket->Add(entry.second.compiled, entry.second.variables);
        }
        mSorter->Clear();
        for (auto& entry : mDrawables) {
            boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> drawable = entry.first;
            mSorter->Add(drawable, entry.second);
        }
        for (auto& snapshot : mSets) {
            snapshot.Restore();
        }
        ShadowVolumeShader::SharedState& volumes = ShadowVolumeShader::GetSharedState();
        volumes.submittedCasters = mVolumes.submittedCasters;
        volumes.drawnCasters = mVolumes.drawnCasters;
        volumes.lastPass = mVolumes.lastPass;
    }

private:
    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& mBucket;
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& mSorter;
    Vl::Orrel::Dag::Bucket::Entries mEntries;
    const std::set<std::string> mFilter;
    Vl::Orrel::Dag::Sorter::Entries mDrawables;
    std::vector<SetSnapshot> mSets;
    const ShadowVolumeShader::SharedState mVolumes;
};

// Ends the shadow-map render however it leaves: colour writes on, the back buffer as target
// and the frame's shadow map marked ready, so that a failure inside the render from the light
// does not leave later drawing aimed at the shadow map.
class BackToBackBuffer {
public:
    explicit BackToBackBuffer(Device& device) : mDevice(device) {}
    BackToBackBuffer(const BackToBackBuffer&) = delete;
    BackToBackBuffer& operator=(const BackToBackBuffer&) = delete;
    ~BackToBackBuffer()
    {
        boost::any colorWrite(true);
        mDevice.SetState(Device::State::ColorWrite, colorWrite);
        SetRenderTarget(mDevice, TexturePtr());
        ShadowMapShader::GetSharedState().frameState = ShadowMapShader::Ready;
    }

private:
    Device& mDevice;
};

} // namespace

ShadowMapCompiled::ShadowMapCompiled(boost::intrusive_ptr<Device>& device,
                                     boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                                     const Vl::Orrel::Shader::Shaders::ProgramSet& programs,
                                     const Occluder& occluder,
                                     const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe)
    : ProgramCompiled(programs, nullptr), mDevice(device), mOccluder(occluder), mUniverse(universe.get())
{
    if (!mPrograms.HasAny()) {
        return;
    }
    mPrograms.Seed();
    mBuffers.Create(set, device);
    ShadowMapShader::GetSharedState().frameState = ShadowMapShader::NotRendered;
    // The map is the picture that "LightMatrix0" looks up: taken with that matrix's square
    // projection, not with a scene camera's field of view and the back buffer's aspect, so
    // that a program finds each silhouette where the light matrix puts it.
    auto* lightCamera = new Vl::Orrel::Dag::Leafs::Camera();
    mLightCamera = lightCamera;
    lightCamera->SetViewportSize(ShadowMapShader::kShadowMapSize, ShadowMapShader::kShadowMapSize);
    lightCamera->SetPerspective(Vl::Orrel::Shader::LightNearPlane, Vl::Orrel::Shader::LightFarPlane,
                                Vl::Orrel::Shader::LightFieldOfView);
}

ShadowMapCompiled::~ShadowMapCompiled() = default;

void ShadowMapCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                               boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                               boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                               boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                               boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    ShadowMapShader::SharedState& shared = ShadowMapShader::GetSharedState();
    if (shared.frameState == ShadowMapShader::NotRendered) {
        RenderShadowMap(bucket, drawable, sorter, perInstance);
    }
    if (shared.frameState == ShadowMapShader::Rendering) {
        DrawSilhouette(perInstance);
        return;
    }
    Vl::Orrel::Shader::Shaders::SubmitWithNearestLight(*this, bucket, drawable, camera, sorter,
                                                       perInstance);
}

void ShadowMapCompiled::RenderShadowMap(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                                        boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                                        boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                                        boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    ShadowMapShader::SharedState& shared = ShadowMapShader::GetSharedState();
    // An object without programs has no light camera, and a shader without a universe cannot
    // render a pass: the next object of the frame may render the map instead.
    if (!mLightCamera || !mUniverse) {
        return;
    }
    // Without a shadow map the render target would be the back buffer, which the clear below
    // would wipe in the middle of the frame: the map is skipped and the frame goes on.
    boost::intrusive_ptr<Device> current = Vl::Orrel::Dag::GetCurrentDevice();
    if (!shared.shadowMap || !current) {
        shared.frameState = ShadowMapShader::Ready;
        return;
    }

    shared.frameState = ShadowMapShader::Rendering;
    const std::vector<boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>> lights =
        sorter->GetNearestLights(drawable, 1);
    SetRenderTarget(*current, shared.shadowMap);
    BackToBackBuffer restore(*mDevice);
    ShadowMapShader::ClearTarget(*mDevice);
    shared.cleared = true;
    shared.holdsPicture = false;
    if (!lights.empty()) {
        shared.holdsPicture = true;
        shared.lightToTexture = Vl::Orrel::Shader::LightViewToTexture(*lights.front());
        RenderFromLight(lights.front(), bucket, sorter, perInstance);
    }
}

void ShadowMapCompiled::RenderFromLight(const boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& light,
                                        boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                                        boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                                        boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> lightView(
        dynamic_cast<Vl::Orrel::Dag::IDrawable*>(mLightCamera.get()));
    lightView->SetPosition(light->GetPosition());
    lightView->SetDirection(light->GetDirection());
    OuterPass outer(bucket, sorter, perInstance);
    // The map holds what casts: the silhouettes, which the shadow-map objects draw at once. The
    // bucket of the render from the light takes no other class, so nothing drawn after them
    // covers them (a sky, drawn without a depth test, would erase every one).
    bucket->SetFilter({Vl::Orrel::Shader::Shaders::CompiledClassName(*this)});
    mUniverse->RenderPass(mLightCamera, mUniverse->GetCurrentPass());
}

void ShadowMapCompiled::DrawSilhouette(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& perInstance)
{
    // Without its buffers or a compiled occluder program the object has no silhouette.
    if (!mOccluder.vertex || !mOccluder.fragment || !mBuffers.primitives) {
        return;
    }
    mBuffers.Activate();
    Vl::Orrel::Shader::SetProgramParameters(perInstance, mOccluder.vertex);
    const int count = mBuffers.GetPrimitiveCount();
    const int vertexPasses = mOccluder.vertex->GetPassCount();
    const int fragmentPasses = mOccluder.fragment->GetPassCount();
    for (int i = 0; i < vertexPasses; ++i) {
        mOccluder.vertex->Begin(i);
        for (int j = 0; j < fragmentPasses; ++j) {
            mOccluder.fragment->Begin(j);
            mDevice->Draw(0, count);
            mOccluder.fragment->End();
        }
        mOccluder.vertex->End();
    }
}
