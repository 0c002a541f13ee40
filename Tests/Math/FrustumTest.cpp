/*
 * Checks the float frustum in several ways: plane extraction from a matrix, perspective setup that
 * fills projection, infiniteProjection and the planes, agreement of plane signs with clip-space
 * tests, copying, and precision at extreme depth ranges. Planes live in planes[], indexed by the
 * Left, Right, Bottom, Top, Near and Far constants. They face inward, so Distance is positive
 * inside. PlaneIs compares a plane's normal and d against expected numbers within a tolerance and
 * prints the plane on failure. The clip-space test multiplies the row vector (x, y, z, 1) by view
 * * projection.
 */
#include "Core/Math/Frustum.h"

#include "Math/MathTestSupport.h"

#include <cmath>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

using FrustumF = Frustum<float>;

namespace {

::testing::AssertionResult PlaneIs(const Plane<float>& p, float a, float b, float c, float d,
                                   float e = 1e-5f)
{
    // The tolerance is absolute on all four numbers, so callers pass a larger e when d is large,
    // as for a far plane near 100.
    if (std::fabs(p.normal.x - a) <= e && std::fabs(p.normal.y - b) <= e &&
        std::fabs(p.normal.z - c) <= e && std::fabs(p.d - d) <= e) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << p.normal.x << ", " << p.normal.y << ", "
                                         << p.normal.z << ", " << p.d << ")";
}

} // namespace

TEST(FrustumTest, PlanesOfIdentityBoundTheClipVolume)
{
    FrustumF f;
    // With the identity matrix, clip space is world space, so the planes are -1 <= x <= 1, -1 <= y
    // <= 1 and 0 <= z <= 1. Near has d = 0 because depth runs from 0, not from -1.
    f.ExtractPlanes(Mat());
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Left], 1, 0, 0, 1));
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Right], -1, 0, 0, 1));
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Bottom], 0, 1, 0, 1));
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Top], 0, -1, 0, 1));
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Near], 0, 0, 1, 0));
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Far], 0, 0, -1, 1));
}

TEST(FrustumTest, PerspectiveBuildsProjectionsAndInwardPlanes)
{
    const float n = 1, far = 100;
    FrustumF f;
    // A field of view of pi / 2 gives cot(fov / 2) = 1, and width 200 over height 100 gives aspect
    // 2.
    f.SetPerspective(n, far, 3.14159265f / 2, Mat(), 200, 100);
    EXPECT_FLOAT_EQ(f.projection.m[0], 0.5f); // c * h / w with c = 1
    EXPECT_FLOAT_EQ(f.projection.m[5], 1.0f);
    // Depth maps z = n to 0 and z = far to 1. z' / w = (far z - n far) / ((far - n) z), which is 0
    // at z = 1 and 1 at z = 100.
    EXPECT_FLOAT_EQ(f.projection.m[10], far / (far - n));
    EXPECT_FLOAT_EQ(f.projection.m[11], 1.0f);
    EXPECT_FLOAT_EQ(f.projection.m[14], -n * far / (far - n));
    EXPECT_FLOAT_EQ(f.projection.m[15], 0.0f);
    // These are the limits as far grows: far / (far - n) tends to 1 and -n far / (far - n) tends
    // to -n, so every depth beyond near maps below 1.
    EXPECT_FLOAT_EQ(f.infiniteProjection.m[10], 1.0f);
    EXPECT_FLOAT_EQ(f.infiniteProjection.m[14], -n);
    EXPECT_FLOAT_EQ(f.infiniteProjection.m[0], 0.5f);

    // With the identity view, the near plane is z >= 1. The far plane's d is about 100, hence the
    // looser tolerance.
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Near], 0, 0, 1, -n));
    EXPECT_TRUE(PlaneIs(f.planes[FrustumF::Far], 0, 0, -1, far, 1e-3f));
    for (const Plane<float>& p : f.planes) {
        EXPECT_GT(p.Distance(Vec3(0, 0, 50)), 0.0f); // on the view axis, inside
    }
    // The vertical half-angle is pi / 4, so at depth 50 the top edge is at y = 50, and y = 60 lies
    // above it.
    EXPECT_LT(f.planes[FrustumF::Top].Distance(Vec3(0, 60, 50)), 0.0f);
}

TEST(FrustumTest, PlaneSignsAgreeWithClipSpaceForRandomViews)
{
    Random random;
    for (int i = 0; i < 20; ++i) {
        Mat view;
        view.FromQuaternion(random.Rotation());
        const Vec3 t = random.Vector(10);
        Mat move;
        move.SetTranslation(t.x, t.y, t.z);
        // Each round uses a random rotation and translation as the view, so the check covers
        // arbitrary camera poses and not only the origin.
        view = move * view;
        FrustumF f;
        f.SetPerspective(0.5f, 50, random.Uniform(0.5f, 2), view, 640, 480);
        const Mat m = view * f.projection;
        for (int j = 0; j < 200; ++j) {
            const Vec3 p = random.Vector(60);
            const Vector4<float> row(p.x, p.y, p.z, 1);
            float clip[4];
            for (int c = 0; c < 4; ++c) {
                // This is the row vector times m, one column at a time, with m(r, c) indexing row
                // r and column c.
                clip[c] = row.x * m(0, c) + row.y * m(1, c) + row.z * m(2, c) + m(3, c);
            }
            const float w = clip[3];
            // These are the inside tests in Left, Right, Bottom, Top, Near, Far order: -w <= x, x
            // <= w, -w <= y, y <= w, 0 <= z, z <= w. The loop relies on planes[k] following the
            // same order.
            const float expected[6] = {w + clip[0], w - clip[0], w + clip[1],
                                       w - clip[1], clip[2],     w - clip[2]};
            for (int k = 0; k < 6; ++k) {
                if (std::fabs(expected[k]) < 1e-2f) {
                    continue; // on the plane: rounding decides
                }
                EXPECT_EQ(f.planes[k].Distance(p) > 0, expected[k] > 0) << i << " " << j << " " << k;
            }
        }
    }
}

TEST(FrustumTest, CopyRenormalisesPlanesAndKeepsZeroPlanesZero)
{
    const FrustumF unset;
    // Copying renormalises planes, so a zero normal needs its own case. Dividing by its length 0
    // would give NaN, and the expected result stays all zeros.
    const FrustumF copy(unset);
    for (const Plane<float>& p : copy.planes) {
        EXPECT_EQ(p.normal, Vec3(0, 0, 0));
        EXPECT_EQ(p.d, 0.0f);
    }

    FrustumF raw;
    raw.planes[2].normal = Vec3(0, 2, 0);
    raw.planes[2].d = 4;
    raw.projection.m[0] = 7;
    // The normal (0, 2, 0) has length 2, so the normal and d are both halved to (0, 1, 0) and 2.
    // The projection is copied unchanged.
    const FrustumF normalised(raw);
    EXPECT_TRUE(PlaneIs(normalised.planes[2], 0, 1, 0, 2));
    EXPECT_EQ(normalised.projection, raw.projection);
}

// Far / near ratios of 1e8 and 1e9, with the eye at the origin and 100,000 units out: every plane
// keeps a unit normal, a point halfway along the view lies inside all six, and points beyond the
// far plane and before the near plane lie outside.
TEST(FrustumTest, HugeFarToNearRatiosKeepEveryPlaneSound)
{
    struct Case {
        float n, f;
        Vec3 eye;
    };
    // At x = 1e5, adjacent floats are 2^-7 (about 0.008) apart, far more than the near distance
    // 0.001. The planes must stay sound even though the near plane cannot be resolved there.
    const Case cases[] = {{1e-7f, 100.0f, Vec3(0, 0, 0)}, {0.001f, 1e5f, Vec3(1e5f, 0, 0)}};
    for (const Case& c : cases) {
        Mat view; // looking along +z from the eye
        // Translating by minus the eye moves the eye to the view-space origin.
        view.SetTranslation(-c.eye.x, -c.eye.y, -c.eye.z);
        FrustumF f;
        f.SetPerspective(c.n, c.f, 0.8f, view, 96, 72);
        for (int k = 0; k < FrustumF::PlaneCount; ++k) {
            EXPECT_NEAR(f.planes[k].normal.Length(), 1.0f, 1e-5f) << c.f << " plane " << k;
            EXPECT_GT(f.planes[k].Distance(c.eye + Vec3(0, 0, c.f / 2)), 0.0f) << c.f << " plane " << k;
        }
        EXPECT_LT(f.planes[FrustumF::Far].Distance(c.eye + Vec3(0, 0, c.f * 1.01f)), 0.0f) << c.f;
        // One unit behind the eye lies before the near plane in both cases, since near is at most
        // 0.001 ahead.
        EXPECT_LT(f.planes[FrustumF::Near].Distance(c.eye + Vec3(0, 0, -1.0f)), 0.0f) << c.f;
    }
}
