#pragma once
// The accumulated transforms of the transform groups a render walk is inside.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/IUnknown.h"

#include <deque>
#include <stack>

namespace Vl::Orrel::Dag::Context {

// The top is the current transform. After construction and Reset the stack holds one identity.
class VL_DAG_API TransformStack : public Vl::Core::Reflection::IUnknown {
public:
    TransformStack();
    TransformStack(const TransformStack& other);
    TransformStack& operator=(const TransformStack& other);
    ~TransformStack() override;

    // Pushes m x top (the current top on the right): with groups G1 (outermost) .. Gn pushed in
    // walk order the top is Gn x ... x G1, so that a point, a row vector, is placed by the
    // innermost group first and then by each group around it.
    void PushTransform(const Vl::Core::Math::Matrix4x4<float>& m);
    // Removes the top; does nothing on an empty stack.
    void PopTransform();
    // The top. Throws Vl::Core::Debug::Exception on an empty stack (more pops than pushes).
    const Vl::Core::Math::Matrix4x4<float>& GetTransform() const;
    // Empties the stack and pushes the identity.
    void Reset();
    // The number of matrices held (1 after Reset).
    std::size_t GetDepth() const { return mStack.size(); }

private:
    std::stack<Vl::Core::Math::Matrix4x4<float>, std::deque<Vl::Core::Math::Matrix4x4<float>>> mStack;
};

} // namespace Vl::Orrel::Dag::Context
