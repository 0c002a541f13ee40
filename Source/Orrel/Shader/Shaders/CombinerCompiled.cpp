/*
 * Fans one mesh's Apply and Submit out to the compiled objects of the combined shaders, in their
 * order; those objects enter the bucket and draw themselves, so Draw here is empty and the sort
 * key is a fixed 0.
 */
#include "Orrel/Shader/Shaders/CombinerCompiled.h"

#include <algorithm>
#include <utility>

using Vl::Orrel::Shader::ICompiled;

CombinerCompiled::CombinerCompiled(std::vector<boost::intrusive_ptr<ICompiled>> compiled)
    : mCompiled(std::move(compiled))
{
    // Null entries are dropped once here, so Apply and Submit can call through every element
    // without checking it.
    mCompiled.erase(std::remove(mCompiled.begin(), mCompiled.end(), nullptr), mCompiled.end());
}

int CombinerCompiled::GetSortKey() const
{
    return 0;
}

void CombinerCompiled::Apply(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set)
{
    for (auto& compiled : mCompiled) {
        compiled->Apply(set);
    }
}

void CombinerCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                              boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                              boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                              boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                              boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set)
{
    for (auto& compiled : mCompiled) {
        compiled->Submit(bucket, drawable, camera, sorter, set);
    }
}

void CombinerCompiled::Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& /*device*/)
{
}
