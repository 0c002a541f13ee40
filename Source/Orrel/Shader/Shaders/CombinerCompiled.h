#pragma once
// The shader combiner's compiled object: one compiled object per combined shader for one
// mesh. It passes Apply and Submit on to each of them in order; each then enters the bucket by
// itself and is drawn there, so its own Draw does nothing.

#include "Orrel/Shader/ICompiled.h"

#include <vector>

class CombinerCompiled : public Vl::Orrel::Shader::ICompiled {
public:
    // The combined objects in the order of the combined shaders; null entries (a technique
    // that bound nothing) are kept out, since there is nothing to pass calls on to.
    explicit CombinerCompiled(std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>> compiled);

    // 0.
    int GetSortKey() const override;
    void Apply(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set) override;
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set) override;
    // Nothing.
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    const std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>>& GetCompiled() const
    {
        return mCompiled;
    }

private:
    std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>> mCompiled;
};
