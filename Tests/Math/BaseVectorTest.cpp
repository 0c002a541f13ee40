/*
 * Checks that indexing the 2, 3 and 4 component vectors reaches their named components in order,
 * that an index outside a vector's size throws the debug exception carrying the failed assertion's
 * text, and that default vectors are zero.
 */
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vl::Core::Math;

namespace {

// Returns the text of the exception the index raises, or "no exception" if none is thrown, so a
// missing throw shows up as a mismatched message.
template <typename V>
std::string MessageOfIndex(int index)
{
    V v;
    try {
        (void)v[index];
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST(BaseVectorTest, IndexMapsToNamedComponentsInOrder)
{
    Vector4<float> v(1, 2, 3, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i], float(i + 1));
    }
    v[2] = 9;
    EXPECT_EQ(v.z, 9.0f);
    const Vector3<float> c(5, 6, 7);
    EXPECT_EQ(c[0] + c[1] + c[2], 18.0f);
    Vector2<float> t(1, 2);
    t[1] = 8;
    EXPECT_EQ(t.y, 8.0f);
}

TEST(BaseVectorTest, IndexOutsideRangeThrowsAssertionText)
{
    const std::string expected = "Assertion failed: index >= 0 && index < SIZE";
    // -1 and 4 lie just outside Vector4's indices 0 to 3; 100 lies far past them.
    for (int index : {-1, 4, 100}) {
        EXPECT_EQ(MessageOfIndex<Vector4<float>>(index), expected) << index;
    }
    EXPECT_EQ(MessageOfIndex<Vector3<float>>(3), expected);
    EXPECT_EQ(MessageOfIndex<Vector2<float>>(2), expected);
    const Vector4<float> c;
    // The const index operator throws too.
    EXPECT_THROW((void)c[-1], Vl::Core::Debug::Exception);
}

TEST(BaseVectorTest, DefaultVectorsAreZero)
{
    EXPECT_EQ(Vector2<float>(), Vector2<float>(0, 0));
    EXPECT_EQ(Vector3<float>(), Vector3<float>(0, 0, 0));
    EXPECT_EQ(Vector4<float>(), Vector4<float>(0, 0, 0, 0));
}
