/*
 * Draws a backdrop mesh that stays centred on the camera. In each pass whose bucket takes the sky,
 * Submit builds a transform from the camera's position, view and projection and stores it. Draw
 * passes that transform to the vertex program and draws the whole buffer with depth and culling
 * off, then restores them. The constructor binds the shared parameters to both programs once,
 * while Apply sends each instance's set to the vertex program only.
 */
#include "Orrel/Shader/Shaders/SkyCompiled.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/SetRenderState.h"
#include "Orrel/Shader/Shaders/Submission.h"

using Vl::Core::Math::Matrix4x4;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Shader::Shaders::SetRenderState;

SkyCompiled::SkyCompiled(boost::intrusive_ptr<IDevice>& device,
                         boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                         const Vl::Orrel::Shader::Shaders::ProgramSet& programs)
    : mPrograms(programs)
{
    mBuffers.Create(set, device);
    Vl::Orrel::Shader::SetProgramParameters(mPrograms.vertex, mPrograms.parameters);
    Vl::Orrel::Shader::SetProgramParameters(mPrograms.fragment, mPrograms.parameters);
}

int SkyCompiled::GetSortKey() const
{
    return 1;
}

void SkyCompiled::Apply(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set)
{
    Vl::Orrel::Shader::SetProgramParameters(set, mPrograms.vertex);
}

void SkyCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                         boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& /*drawable*/,
                         boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                         boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& /*sorter*/,
                         boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set)
{
    // A pass that does not draw the sky (the shadow volumes' pass, the render into the shadow
    // map) leaves the transform of the pass that does: the shadow map is rendered from the
    // light in the middle of a camera's pass, after the sky may have been submitted there.
    if (!camera || !Vl::Orrel::Shader::Shaders::BucketTakes(*bucket, *this)) {
        return;
    }
    const auto& eye = camera->GetPosition();
    Matrix4x4<float> transform;
    // The mesh's origin is moved to the eye before the view and projection apply, so the camera's
    // movement never brings it closer or farther.
    transform.SetTranslation(eye.x, eye.y, eye.z);
    transform *= camera->GetTransform();
    transform *= camera->GetProjection();
    mSkyTransform = transform;
    // The bucket gets a counted reference to this object together with the instance's set. Draw
    // later reads whatever mSkyTransform the last accepted Submit left.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> self(this);
    bucket->Add(self, set);
}

void SkyCompiled::Draw(boost::intrusive_ptr<IDevice>& device)
{
    if (!mPrograms.HasBoth()) {
        return;
    }
    SetRenderState(*device, IDevice::State::DepthWrite, false);
    SetRenderState(*device, IDevice::State::DepthMode, IDevice::DepthMode::Off);
    SetRenderState(*device, IDevice::State::CullMode, IDevice::CullMode::None);
    mBuffers.Activate();
    // The any holds a pointer to the member, not a copy of the matrix.
    boost::any transform(&mSkyTransform);
    mPrograms.vertex->SetParameter("skyTransform", transform);
    mPrograms.vertex->Begin(0);
    mPrograms.fragment->Begin(0);
    device->Draw(0, mBuffers.GetPrimitiveCount());
    mPrograms.fragment->End();
    mPrograms.vertex->End();
    // The states go back to these fixed values, not to whatever they were before Draw.
    SetRenderState(*device, IDevice::State::DepthWrite, true);
    SetRenderState(*device, IDevice::State::DepthMode, IDevice::DepthMode::ZBuffer);
    SetRenderState(*device, IDevice::State::CullMode, IDevice::CullMode::CounterClockwise);
}
