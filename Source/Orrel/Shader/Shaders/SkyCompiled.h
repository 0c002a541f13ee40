#pragma once
// The sky shader's compiled object: one mesh drawn around the camera with the built-in sky
// programs, first in its bucket (sort key 1), without depth test, depth writes or culling.

#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Shaders/BufferPair.h"
#include "Orrel/Shader/Shaders/ProgramSet.h"

#include "Core/Math/Matrix4x4.h"

class SkyCompiled : public Vl::Orrel::Shader::ICompiled {
public:
    // Builds the buffer pair of the set, then passes the parameters to the vertex and the
    // fragment program (the sky texture is bound here, once). A missing program makes that
    // throw "Unable to set parameters for a non existant shader program.".
    SkyCompiled(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                const Vl::Orrel::Shader::Shaders::ProgramSet& programs);

    // 1: sky objects are drawn before all others.
    int GetSortKey() const override;
    // The per-instance set to the vertex program only.
    void Apply(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set) override;
    // Sky transform := translation by the camera's position x the camera's view x its
    // projection; then into the bucket with the set, in every pass whose bucket takes the sky
    // class. The drawable's own position and the lights play no part. Without a camera, or in
    // a pass whose filter leaves the sky out, nothing is submitted and the transform is kept.
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set) override;
    // With both programs: DepthWrite off, DepthMode Off, CullMode None; activates the buffers,
    // sets "skyTransform", draws pass 0 of both programs over the whole primitive buffer; then
    // DepthWrite on, DepthMode ZBuffer, CullMode CounterClockwise.
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    const Vl::Core::Math::Matrix4x4<float>& GetSkyTransform() const { return mSkyTransform; }
    const Vl::Orrel::Shader::Shaders::ProgramSet& GetPrograms() const { return mPrograms; }

private:
    Vl::Orrel::Shader::Shaders::BufferPair mBuffers;
    Vl::Orrel::Shader::Shaders::ProgramSet mPrograms;
    Vl::Core::Math::Matrix4x4<float> mSkyTransform;
};
