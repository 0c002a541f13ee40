/*
 * Checks the float axis-aligned box: the empty default box, growth by points and by boxes, the
 * centre, the corner and triangle-index order, and transformation by a matrix. The default box
 * holds +FLT_MAX minima and -FLT_MAX maxima, so the first Extend replaces both bounds, and several
 * tests depend on that. The last test builds a box from the eight transformed corners and compares
 * it with Transform. It then checks random interior points using TransformPoint and Random from
 * the test support header.
 */
#include "Core/Math/Box.h"

#include "Math/MathTestSupport.h"

#include <cfloat>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

using BoxF = Box<float>;

TEST(BoxTest, DefaultIsEmptyBox)
{
    // A min above the max on every axis marks a box that holds nothing, so any real point lowers
    // min and raises max.
    const BoxF box;
    EXPECT_EQ(box.min, Vec3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(box.max, Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

TEST(BoxTest, ExtendByPointsTestsBothBoundsIndependently)
{
    BoxF single;
    // From the empty box, one point is below min and above max at the same time. Both comparisons
    // must run for each point, or max would stay at -FLT_MAX.
    single.Extend(Vec3(5, 1, 2));
    // The six-number constructor takes min x, y, z and then max x, y, z, as the comparisons below
    // show, so one point gives a box whose min and max are the same point.
    EXPECT_EQ(single, BoxF(5, 1, 2, 5, 1, 2));

    BoxF two;
    two.Extend(Vec3(5, 0, 0));
    // The second point is smaller in x, so only min.x moves to 3 while max.x stays at 5.
    two.Extend(Vec3(3, 0, 0));
    EXPECT_EQ(two.min.x, 3.0f);
    EXPECT_EQ(two.max.x, 5.0f);
}

TEST(BoxTest, ExtendByBoxTakesOuterBounds)
{
    BoxF a(0, 0, 0, 1, 1, 1);
    // On each axis the outer value wins. x takes -1 and y takes 3 from the argument, while z keeps
    // 0 and 1 because 0.2 and 0.8 lie inside.
    a.Extend(BoxF(-1, 0.5f, 0.2f, 0.5f, 3, 0.8f));
    EXPECT_EQ(a, BoxF(-1, 0, 0, 1, 3, 1));
    BoxF empty;
    // Every real bound beats the FLT_MAX sentinels, so extending the empty box by a box copies
    // that box.
    empty.Extend(a);
    EXPECT_EQ(empty, a);
    // The centre is the midpoint of min and max: ((-1 + 1) / 2, (0 + 3) / 2, (0 + 1) / 2).
    EXPECT_EQ(a.GetCenter(), Vec3(0, 1.5f, 0.5f));
}

TEST(BoxTest, CornersFollowIndexBitsAndIndicesCoverTwelveTriangles)
{
    Vec3 corners[8];
    // Corner i takes max on x when bit 0 of i is set, on y for bit 1 and on z for bit 2. For
    // example, 5 is 101 in binary and gives (1, 0, 1).
    BoxF(0, 0, 0, 1, 1, 1).GetCorners(corners);
    EXPECT_EQ(corners[0], Vec3(0, 0, 0));
    EXPECT_EQ(corners[3], Vec3(1, 1, 0));
    EXPECT_EQ(corners[5], Vec3(1, 0, 1));
    EXPECT_EQ(corners[6], Vec3(0, 1, 1));
    EXPECT_EQ(corners[7], Vec3(1, 1, 1));

    unsigned short indices[36];
    BoxF::GetTriangleIndices(indices);
    // Each face gets two triangles a-b-c and b-c-d that share an edge. The faces come in this
    // order: z-min (0 to 3), z-max (4 to 7), x-min, x-max, y-max, y-min.
    const unsigned short expected[36] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 4, 0, 6, 0, 6, 2,
                                         1, 5, 3, 5, 3, 7, 2, 3, 6, 3, 6, 7, 0, 1, 4, 1, 4, 5};
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(indices[i], expected[i]) << i;
    }
}

TEST(BoxTest, TransformByQuarterTurnKeepsSize)
{
    Mat turn;
    // A quarter turn maps axes onto axes, so the rotated cube is again a unit cube. The expected
    // bounds put its x extent onto z in [-1, 0].
    turn.FromAxisAngle(3.14159265f / 2, Vec3(0, 1, 0));
    const BoxF box = BoxF(0, 0, 0, 1, 1, 1).Transform(turn);
    // Near is used because the sine and cosine of the rounded pi / 2 are not exactly 1 and 0.
    EXPECT_TRUE(Near(box.min, Vec3(0, 0, -1)));
    EXPECT_TRUE(Near(box.max, Vec3(1, 1, 0)));
}

TEST(BoxTest, TransformedBoxContainsEveryTransformedPointOfTheBox)
{
    Random random;
    for (int i = 0; i < 100; ++i) {
        BoxF box;
        box.Extend(random.Vector(5));
        box.Extend(random.Vector(5));
        Mat m;
        m.FromQuaternion(random.Rotation());
        const Vec3 t = random.Vector(10);
        Mat move;
        move.SetTranslation(t.x, t.y, t.z);
        // Multiplying by the translation adds a random offset to the random rotation, so the
        // tested transform is affine and not only linear.
        m *= move;
        const BoxF result = box.Transform(m);

        // The bounds are reached by corners: the box is tight.
        Vec3 corners[8];
        box.GetCorners(corners);
        BoxF tight;
        for (const Vec3& c : corners) {
            tight.Extend(TransformPoint(c, m));
        }
        // Exact equality: Transform must give the same floats as extending by the transformed
        // corners, not merely some box that encloses them.
        EXPECT_EQ(result, tight);

        for (int j = 0; j < 20; ++j) {
            // Each coordinate is drawn across the box's range, so p lies anywhere inside the
            // original box.
            const Vec3 p(random.Uniform(box.min.x, box.max.x), random.Uniform(box.min.y, box.max.y),
                         random.Uniform(box.min.z, box.max.z));
            const Vec3 q = TransformPoint(p, m);
            // The tolerance absorbs rounding between transforming a sampled point and transforming
            // the corners.
            const float e = 1e-4f;
            EXPECT_TRUE(q.x >= result.min.x - e && q.x <= result.max.x + e);
            EXPECT_TRUE(q.y >= result.min.y - e && q.y <= result.max.y + e);
            EXPECT_TRUE(q.z >= result.min.z - e && q.z <= result.max.z + e);
        }
    }
}
