#pragma once
// A compiled object drawn with a vertex and a fragment program over one buffer pair: the Apply
// sequence, the Submit sequence behind an optional first-pass gate, and the two-program pass
// loop. Subclasses build the buffers in their constructor.

#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Shaders/BufferPair.h"
#include "Orrel/Shader/Shaders/ProgramSet.h"

namespace Vl::Orrel::Shader::Shaders {

class ClassUniverse;

class ProgramCompiled : public Vl::Orrel::Shader::ICompiled {
public:
    // Keeps the programs and a copy of the parameters. `gate`: the class universe whose first
    // pass admits submissions (it must outlive the object: class universes are process-wide);
    // null submits in every pass.
    ProgramCompiled(const ProgramSet& programs, const ClassUniverse* gate);

    // 0.
    int GetSortKey() const override;
    // ProgramSet::Apply.
    void Apply(boost::shared_ptr<VariableSet>& perInstance) override;
    // Nothing outside the gate's first pass; otherwise SubmitWithNearestLight.
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::shared_ptr<VariableSet>& perInstance) override;
    // Without programs nothing; otherwise activates the buffers and, when both programs are
    // present, runs the two-program pass loop over the primitive buffer's count.
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    const ProgramSet& GetPrograms() const { return mPrograms; }
    const BufferPair& GetBuffers() const { return mBuffers; }

protected:
    ProgramSet mPrograms;
    BufferPair mBuffers;
    const ClassUniverse* mGate;
};

} // namespace Vl::Orrel::Shader::Shaders
