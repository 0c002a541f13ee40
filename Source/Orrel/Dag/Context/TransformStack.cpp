#include "Orrel/Dag/Context/TransformStack.h"

#include "Core/Debug/Exception.h"

namespace Vl::Orrel::Dag::Context {

TransformStack::TransformStack()
{
    Reset();
}

TransformStack::TransformStack(const TransformStack& other)
    : Vl::Core::Reflection::RefCount(other), Vl::Core::Reflection::IUnknown(other),
      mStack(other.mStack)
{
}

TransformStack& TransformStack::operator=(const TransformStack& other)
{
    mStack = other.mStack;
    return *this;
}

TransformStack::~TransformStack() = default;

void TransformStack::PushTransform(const Vl::Core::Math::Matrix4x4<float>& m)
{
    // Points are row vectors: the inner group's matrix acts first, then those of the groups
    // around it, so the new matrix goes on the left of the accumulated one.
    mStack.push(m * GetTransform());
}

void TransformStack::PopTransform()
{
    if (!mStack.empty()) {
        mStack.pop();
    }
}

const Vl::Core::Math::Matrix4x4<float>& TransformStack::GetTransform() const
{
    if (mStack.empty()) {
        VL_THROW("Transform stack is empty: a transform was popped that was never pushed");
    }
    return mStack.top();
}

void TransformStack::Reset()
{
    mStack = decltype(mStack)();
    mStack.push(Vl::Core::Math::Matrix4x4<float>());
}

} // namespace Vl::Orrel::Dag::Context
