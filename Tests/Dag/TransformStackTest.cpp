/*
 * Checks the transform stack of the drawing context. A fresh stack holds the identity, and each
 * push multiplies the new, inner matrix in front of the current top, so the top is inner × outer
 * for row vectors. Pop goes back to the previous product. Popping the last entry empties the
 * stack, after which reading or pushing throws until Reset restores a single identity. A copy
 * keeps entries of its own.
 */
#include "Orrel/Dag/Context/TransformStack.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Vector3.h"

#include <gtest/gtest.h>

using Vl::Core::Math::Matrix4x4;
using Vl::Orrel::Dag::Context::TransformStack;

namespace {

// Builds a pure translation, starting from the identity that a default Matrix4x4 is expected to
// be.
Matrix4x4<float> Translation(float x, float y, float z)
{
    Matrix4x4<float> m;
    m.SetTranslation(x, y, z);
    return m;
}

// Builds a turn about the z axis, chosen so that it does not commute with a translation.
Matrix4x4<float> RotationZ(float radians)
{
    Matrix4x4<float> m;
    m.FromAxisAngle(radians, Vl::Core::Math::Vector3<float>(0.0f, 0.0f, 1.0f));
    return m;
}

} // namespace

TEST(TransformStackTest, PushPutsTheInnerMatrixFirstAndPopReturns)
{
    TransformStack stack;
    EXPECT_EQ(stack.GetTransform(), Matrix4x4<float>());

    const Matrix4x4<float> t = Translation(1.0f, 2.0f, 3.0f);
    const Matrix4x4<float> r = RotationZ(0.5f);
    stack.PushTransform(t);
    stack.PushTransform(r);
    // The inner group (r) acts on the point first, then the outer one (t): R x T for row
    // vectors, so a point at the inner group's origin lands at the outer group's translation.
    EXPECT_EQ(stack.GetTransform(), r * t);
    // The turn and the translation do not commute, so this inequality shows that the stack's order
    // is the one checked above.
    EXPECT_NE(stack.GetTransform(), t * r);

    stack.PopTransform();
    EXPECT_EQ(stack.GetTransform(), t);
    stack.PopTransform();
    EXPECT_EQ(stack.GetTransform(), Matrix4x4<float>());
}

// Pure translations commute, so the push order does not matter and the result is their sum, (1, 2,
// 5).
TEST(TransformStackTest, TranslationsAddInEitherOrder)
{
    TransformStack a;
    a.PushTransform(Translation(1.0f, 0.0f, 0.0f));
    a.PushTransform(Translation(0.0f, 2.0f, 5.0f));
    TransformStack b;
    b.PushTransform(Translation(0.0f, 2.0f, 5.0f));
    b.PushTransform(Translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(a.GetTransform(), Translation(1.0f, 2.0f, 5.0f));
    EXPECT_EQ(b.GetTransform(), a.GetTransform());
}

TEST(TransformStackTest, PoppingPastTheIdentityEmptiesAndGetTransformThrows)
{
    TransformStack stack;
    // The first pop removes the identity itself, taking the depth from 1 to 0.
    stack.PopTransform();
    stack.PopTransform(); // on an empty stack: nothing happens
    EXPECT_EQ(stack.GetDepth(), 0u);
    EXPECT_THROW(stack.GetTransform(), Vl::Core::Debug::Exception);
    EXPECT_THROW(stack.PushTransform(Translation(1.0f, 0.0f, 0.0f)), Vl::Core::Debug::Exception);

    // Reset brings back a depth of 1 with the identity on top.
    stack.Reset();
    EXPECT_EQ(stack.GetDepth(), 1u);
    EXPECT_EQ(stack.GetTransform(), Matrix4x4<float>());
}

TEST(TransformStackTest, CopyIsIndependent)
{
    TransformStack stack;
    stack.PushTransform(Translation(1.0f, 0.0f, 0.0f));
    TransformStack copy(stack);
    // Popping the copy back to its identity must leave the original's pushed translation in place.
    copy.PopTransform();
    EXPECT_EQ(stack.GetTransform(), Translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy.GetTransform(), Matrix4x4<float>());
    EXPECT_EQ(copy.GetRefCount(), 0u);
}
