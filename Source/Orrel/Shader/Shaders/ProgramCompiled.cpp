/*
 * Shared behaviour for program-drawn compiled objects. Apply re-seeds the shared programs for each
 * instance. Submit queues through the nearest light unless the gate universe is outside its first
 * pass. Draw activates the buffers that subclasses built and runs every pass pair.
 */
#include "Orrel/Shader/Shaders/ProgramCompiled.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/Submission.h"

namespace Vl::Orrel::Shader::Shaders {

ProgramCompiled::ProgramCompiled(const ProgramSet& programs, const ClassUniverse* gate)
    : mPrograms(programs), mGate(gate)
{
}

int ProgramCompiled::GetSortKey() const
{
    return 0;
}

void ProgramCompiled::Apply(boost::shared_ptr<VariableSet>& perInstance)
{
    mPrograms.Apply(perInstance);
}

void ProgramCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                             boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                             boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                             boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                             boost::shared_ptr<VariableSet>& perInstance)
{
    // The gate is checked on each Submit, so the same object submits in the gate's first pass and
    // is skipped in the passes after it.
    if (mGate != nullptr && !mGate->IsFirstPass()) {
        return;
    }
    SubmitWithNearestLight(*this, bucket, drawable, camera, sorter, perInstance);
}

void ProgramCompiled::Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    // With both programs null, even buffer activation is skipped.
    if (!mPrograms.HasAny()) {
        return;
    }
    mBuffers.Activate();
    // With one program, the buffers stay activated but nothing is drawn.
    if (!mPrograms.HasBoth()) {
        return;
    }
    // The count is in primitives; for a point list that means one per vertex.
    mPrograms.DrawPasses(*device, mBuffers.GetPrimitiveCount());
}

} // namespace Vl::Orrel::Shader::Shaders
