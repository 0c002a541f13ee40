/*
 * Checks Matrix4x4<float> against worked cases and against seeded random inputs. The matrix stores
 * its 16 elements row by row in m and is indexed as (row, column). Translation sits in row 3 and
 * points are transformed as row vectors, so in A * B the matrix A acts first; the product and
 * inverse tests rely on that order. Random matrices are either given a heavy diagonal or built
 * from scale, rotation and translation, so their inverses stay well conditioned, and results are
 * compared with Near.
 */
#include "Core/Math/Matrix4x4.h"

#include "Math/MathTestSupport.h"

#include <limits>
#include <string>
#include <vector>

using namespace Vl::Core::Math;
using namespace Vl::Core::Math::Testing;

namespace {

Mat RandomMatrix(Random& random)
{
    Mat m;
    for (float& e : m.m) {
        e = random.Uniform(-1, 1);
    }
    for (int i = 0; i < 4; ++i) {
        m(i, i) += 3.0f; // diagonally dominant, so well conditioned
    }
    return m;
}

// Scale, then rotate, then translate: an affine matrix with a non-trivial 3x3 part.
Mat RandomAffine(Random& random)
{
    Mat scale;
    scale(0, 0) = random.Uniform(0.5f, 2);
    scale(1, 1) = random.Uniform(0.5f, 2);
    scale(2, 2) = random.Uniform(0.5f, 2);
    Mat rotation;
    rotation.FromQuaternion(random.Rotation());
    const Vec3 t = random.Vector(10);
    Mat translation;
    translation.SetTranslation(t.x, t.y, t.z);
    // Translation comes last, so its row 3 reaches the product unchanged: (0,0,0,1) times the
    // translation matrix is (t, 1).
    return scale * rotation * translation;
}

// Reference product, with r(row, column) the sum over k of a(row, k) * b(k, column), written
// without the operator under test.
Mat NaiveProduct(const Mat& a, const Mat& b)
{
    Mat r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a(row, k) * b(k, column);
            }
            r(row, column) = sum;
        }
    }
    return r;
}

} // namespace

TEST(Matrix4x4Test, DefaultIsIdentityStoredRowByRow)
{
    const Mat m;
    for (int i = 0; i < 16; ++i) {
        // i % 5 == 0 picks 0, 5, 10 and 15, the diagonal of a 4x4 stored row by row.
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    Mat t;
    t.SetTranslation(1, 2, 3);
    EXPECT_EQ(t[3], Vector4<float>(1, 2, 3, 1));
    EXPECT_EQ(t(3, 1), 2.0f);
}

TEST(Matrix4x4Test, RowOutsideRangeThrowsAssertionText)
{
    const Mat m;
    for (int row : {-1, 4}) {
        try {
            (void)m[row];
            ADD_FAILURE() << "no exception for row " << row;
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Assertion failed: index>=0 && index<=3");
        }
    }
}

TEST(Matrix4x4Test, ProductMatchesSumOverRowsAndColumns)
{
    Random random;
    for (int i = 0; i < 50; ++i) {
        const Mat a = RandomMatrix(random), b = RandomMatrix(random);
        EXPECT_TRUE(Near(a * b, NaiveProduct(a, b), 1e-5f));
        Mat c = a;
        c *= b;
        // Exact comparison: *= must give the same bits as the binary operator.
        EXPECT_EQ(c, a * b);
    }
    // A x B applies A first: translate then rotate differs from rotate then translate.
    Mat move, turn;
    move.SetTranslation(1, 0, 0);
    turn.FromAxisAngle(3.14159265f / 2, Vec3(0, 1, 0));
    // move * turn moves the origin to (1,0,0), and the quarter turn about y takes that to
    // (0,0,-1); turn * move leaves the origin in place, then moves it.
    EXPECT_TRUE(Near(TransformPoint(Vec3(0, 0, 0), move * turn), Vec3(0, 0, -1)));
    EXPECT_TRUE(Near(TransformPoint(Vec3(0, 0, 0), turn * move), Vec3(1, 0, 0)));
}

TEST(Matrix4x4Test, FullInverseOfRandomMatricesGivesIdentity)
{
    Random random;
    for (int i = 0; i < 200; ++i) {
        const Mat m = RandomMatrix(random);
        Mat inverse = m;
        inverse.Inverse(false);
        EXPECT_TRUE(Near(m * inverse, Mat(), 1e-5f)) << i;
        EXPECT_TRUE(Near(inverse * m, Mat(), 1e-5f)) << i;
    }
}

TEST(Matrix4x4Test, AffineInverseOfRandomAffineMatricesGivesIdentity)
{
    Random random;
    for (int i = 0; i < 200; ++i) {
        const Mat m = RandomAffine(random);
        Mat inverse = m;
        inverse.Inverse(true);
        // 1e-4 rather than 1e-5, as these matrices hold translations of up to 10 in magnitude.
        EXPECT_TRUE(Near(m * inverse, Mat(), 1e-4f)) << i;
        Mat full = m;
        full.Inverse(false);
        EXPECT_TRUE(Near(inverse, full, 1e-4f)) << i;
    }
}

TEST(Matrix4x4Test, AffineInverseNegatesTranslationAndKeepsFourthColumn)
{
    Mat m;
    m.SetTranslation(1, 2, 3);
    // Fills the fourth column (elements 3, 7, 11, 15); the affine inverse must negate the
    // translation, keep 8 in the corner and leave 5, 6 and 7 untouched.
    m.m[3] = 5;
    m.m[7] = 6;
    m.m[11] = 7;
    m.m[15] = 8;
    m.Inverse(true);
    EXPECT_EQ(m[3], Vector4<float>(-1, -2, -3, 8));
    EXPECT_EQ(m.m[3], 5.0f);
    EXPECT_EQ(m.m[7], 6.0f);
    EXPECT_EQ(m.m[11], 7.0f);
}

TEST(Matrix4x4Test, QuarterTurnAboutYMapsXToMinusZ)
{
    const Quat q(0, 0.7071068f, 0, 0.7071068f);
    Mat fromQuaternion;
    fromQuaternion.FromQuaternion(q);
    EXPECT_TRUE(Near(TransformPoint(Vec3(1, 0, 0), fromQuaternion), Vec3(0, 0, -1)));

    Mat fromAxisAngle;
    fromAxisAngle.FromAxisAngle(3.14159265f / 2, Vec3(0, 1, 0));
    EXPECT_TRUE(Near(TransformPoint(Vec3(1, 0, 0), fromAxisAngle), Vec3(0, 0, -1)));

    Mat identity;
    identity.FromQuaternion(Quat());
    EXPECT_EQ(identity, Mat());
}

TEST(Matrix4x4Test, AxisAngleMatrixAgreesWithQuaternionMatrix)
{
    Random random;
    for (int i = 0; i < 200; ++i) {
        const Vec3 axis = random.Axis();
        const float angle = random.Uniform(-6, 6);
        Quat q;
        q.FromAxisAngle(angle, axis);
        Mat a, b;
        a.FromQuaternion(q);
        b.FromAxisAngle(angle, axis);
        EXPECT_TRUE(Near(a, b, 1e-5f)) << i;
    }
}

// The quaternion of a rotation matrix undoes FromQuaternion (up to the sign of q), on both the
// positive-trace path and the largest-diagonal path of half turns; a matrix of NaN is no turn.
TEST(Matrix4x4Test, QuaternionOfRotationUndoesFromQuaternion)
{
    Random random;
    // The four half turns have w = 0, so their matrices have trace -1 and need the
    // largest-diagonal path; the identity has trace 3.
    std::vector<Quat> rotations = {Quat(), Quat(1, 0, 0, 0), Quat(0, 1, 0, 0), Quat(0, 0, 1, 0),
                                   Quat(0.7071068f, 0.7071068f, 0, 0)};
    for (int i = 0; i < 200; ++i) {
        rotations.push_back(random.Rotation());
    }
    for (const Quat& q : rotations) {
        Mat m;
        m.FromQuaternion(q);
        const Quat back = QuaternionOfRotation(m);
        // q and -q give the same matrix, so either sign passes.
        EXPECT_TRUE(Near(back, q, 1e-5f) || Near(back, -q, 1e-5f))
            << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
    Mat notANumber;
    for (float& e : notANumber.m) {
        e = std::numeric_limits<float>::quiet_NaN();
    }
    EXPECT_EQ(QuaternionOfRotation(notANumber), Quat());
    EXPECT_EQ(QuaternionOfRotation(notANumber, 1e-6f), Quat());
}

TEST(Matrix4x4Test, FromAxisAngleWithZeroAxisIsIdentityAndClearsTranslation)
{
    for (float angle : {0.0f, 1.0f, -4.0f}) {
        Mat m;
        m.SetTranslation(4, 5, 6);
        // Translation and a fourth-column entry are set first so that the test sees FromAxisAngle
        // overwrite the whole matrix.
        m.m[3] = 9;
        m.FromAxisAngle(angle, Vec3(0, 0, 0));
        EXPECT_EQ(m, Mat()) << angle;
    }
}

TEST(Matrix4x4Test, ScaleIsLengthOfFirstThreeRows)
{
    Random random;
    Mat m;
    m.FromQuaternion(random.Rotation());
    Mat scale;
    scale(0, 0) = 2;
    scale(1, 1) = 3;
    scale(2, 2) = 4;
    // scale * m multiplies the unit-length rows of the rotation by 2, 3 and 4, so GetScale reads
    // those back.
    EXPECT_TRUE(Near((scale * m).GetScale(), Vec3(2, 3, 4)));
}

TEST(Matrix4x4Test, TransformPointIgnoresFourthColumn)
{
    Mat m;
    m.SetTranslation(1, 2, 3);
    m.m[3] = 2;
    m.m[15] = 4; // a projective matrix: nothing is divided
    EXPECT_EQ(TransformPoint(Vec3(1, 1, 1), m), Vec3(2, 3, 4));
}
