// The per-object values: matrices, time and random value, camera values and light values.

#include "Orrel/Shader/ShaderUtility.h"

#include "Dag/SceneNodes.h"

#include "Core/Math/Vector4.h"
#include "Core/Time/Clock.h"
#include "Core/Time/Random.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace DagTest;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableSet;

namespace {

using Matrix = Matrix4x4<float>;

// Element 0 of the set's variable of that name; fails the test when it is missing.
template <class T>
T ValueOf(const VariableSet& set, const std::string& name)
{
    auto variable = set.GetVariable(name);
    if (!variable) {
        ADD_FAILURE() << "no variable " << name;
        return T();
    }
    auto* typed = dynamic_cast<Variable<T>*>(variable.get());
    if (typed == nullptr) {
        ADD_FAILURE() << name << " has another element type";
        return T();
    }
    return typed->GetElements()[0];
}

std::vector<std::string> NamesOf(VariableSet& set)
{
    std::vector<std::string> names;
    for (const auto& variable : set.GetVariables()) {
        names.push_back(variable->GetDescription().Name);
    }
    return names;
}

::testing::AssertionResult Near(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(actual.Data()[i] - expected.Data()[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.Data()[i]
                                                 << ", expected " << expected.Data()[i];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const Vector4<float>& a, const Vector4<float>& e, float tolerance = 1e-5f)
{
    if (std::fabs(a.x - e.x) <= tolerance && std::fabs(a.y - e.y) <= tolerance &&
        std::fabs(a.z - e.z) <= tolerance && std::fabs(a.w - e.w) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                         << "), expected (" << e.x << ", " << e.y << ", " << e.z
                                         << ", " << e.w << ")";
}

Matrix Diagonal(float x, float y, float z)
{
    Matrix m;
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

Matrix RotationY(float angle)
{
    Matrix m;
    m.FromAxisAngle(angle, Vector3<float>(0.0f, 1.0f, 0.0f));
    return m;
}

// Time and randomness fixed for the test, restored afterwards.
struct PerObjectFixture : ::testing::Test {
    boost::shared_ptr<VariableSet> set = boost::make_shared<VariableSet>();

    PerObjectFixture()
    {
        Vl::Core::Time::SetTickSource([] { return std::uint32_t(12250); });
        Vl::Core::Time::SetCalendarSource([] { return std::time_t(1000000); });
    }
    ~PerObjectFixture() override
    {
        Vl::Core::Time::SetTickSource(nullptr);
        Vl::Core::Time::SetCalendarSource(nullptr);
        Vl::Core::Time::SetRandomSource(nullptr);
    }

    void Matrices(const Matrix& world, const Matrix& view = Matrix())
    {
        Vl::Orrel::Shader::GenerateMatrices(world, view, Matrix(), Matrix(), set);
    }
};

} // namespace

TEST_F(PerObjectFixture, MatricesFillFourteenValuesOnceAndOverwriteThemAfter)
{
    Matrices(Matrix());
    const std::vector<std::string> expected = {
        "WorldScaleMatrixI", "WorldMatrix", "ViewMatrix", "ProjectionMatrix", "WorldViewMatrix",
        "ViewProjectionMatrix", "WorldViewProjectionMatrix", "WorldViewProjectionInfMatrix",
        "WorldMatrixIT", "ViewMatrixT", "WorldViewMatrixIT", "SystemTime", "SystemTime01",
        "RandomValue"};
    EXPECT_EQ(NamesOf(*set), expected);
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(ValueOf<Matrix>(*set, expected[i]), Matrix()) << expected[i];
    }
    EXPECT_FLOAT_EQ(ValueOf<float>(*set, "SystemTime"), 12.25f);
    EXPECT_NEAR(ValueOf<float>(*set, "SystemTime01"), 0.25f, 1e-5f); // 0.001 is not exact in float
    for (const auto& variable : set->GetVariables()) {
        EXPECT_TRUE(variable->GetDescription().External) << variable->GetDescription().Name;
    }

    const auto* first = set->GetVariable("WorldMatrix").get();
    Matrices(Translation(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(set->GetVariableCount(), 14u);
    EXPECT_EQ(set->GetVariable("WorldMatrix").get(), first) << "the same variable, refilled";
    EXPECT_EQ(ValueOf<Matrix>(*set, "WorldMatrix"), Translation(1.0f, 2.0f, 3.0f));
}

TEST_F(PerObjectFixture, InverseMatricesOfScaleRotationAndTranslation)
{
    struct Case {
        const char* what;
        Matrix world;
        Matrix scaleI;
        Matrix worldIT;
    };
    Matrix translationIT; // the translation moves to the fourth column, negated
    translationIT(0, 3) = -1.0f;
    translationIT(1, 3) = -2.0f;
    translationIT(2, 3) = -3.0f;
    const Case cases[] = {
        {"translation", Translation(1.0f, 2.0f, 3.0f), Matrix(), translationIT},
        {"scale", Diagonal(2.0f, 4.0f, 0.5f), Diagonal(0.5f, 0.25f, 2.0f), Diagonal(0.5f, 0.25f, 2.0f)},
        // A rotation is its own inverse transpose.
        {"rotation", RotationY(0.7f), Matrix(), RotationY(0.7f)},
        {"scaled rotation", Diagonal(3.0f, 3.0f, 3.0f) * RotationY(0.7f),
         Diagonal(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f),
         Diagonal(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f) * RotationY(0.7f)},
    };
    const Matrix view = Translation(0.0f, 0.0f, 5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrices(c.world, view);
        EXPECT_TRUE(Near(ValueOf<Matrix>(*set, "WorldScaleMatrixI"), c.scaleI));
        EXPECT_TRUE(Near(ValueOf<Matrix>(*set, "WorldMatrixIT"), c.worldIT));
        // (W x V) x inv(W x V) transposed back is the identity.
        Matrix worldView = c.world * view;
        Matrix inverseT = ValueOf<Matrix>(*set, "WorldViewMatrixIT");
        Matrix inverse;
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                inverse(r, col) = inverseT(col, r);
            }
        }
        EXPECT_TRUE(Near(worldView * inverse, Matrix()));
        EXPECT_TRUE(Near(ValueOf<Matrix>(*set, "WorldViewMatrix"), worldView));
    }
}

TEST_F(PerObjectFixture, RandomValueLiesInZeroToOneAndRepeatsWithinASecond)
{
    Matrices(Matrix());
    const float first = ValueOf<float>(*set, "RandomValue");
    Matrices(Matrix());
    EXPECT_EQ(ValueOf<float>(*set, "RandomValue"), first) << "same calendar second";
    EXPECT_GE(first, 0.0f);
    EXPECT_LE(first, 1.0f);

    for (int drawn : {0, 16384, 32767}) {
        Vl::Core::Time::SetRandomSource([drawn] { return drawn; });
        Matrices(Matrix());
        EXPECT_FLOAT_EQ(ValueOf<float>(*set, "RandomValue"), float(drawn) / 32767.0f);
    }
}

TEST_F(PerObjectFixture, CameraValuesInWorldAndObjectSpace)
{
    struct Case {
        const char* what;
        Matrix world;
        Vector4<float> positionObj, directionObj, directionIObj;
    };
    const Case cases[] = {
        {"identity", Matrix(), {1, 2, 3, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}},
        // A direction goes with the inverse of W: a scale by 2 halves it.
        {"uniform scale 2", Diagonal(2, 2, 2), {0.5f, 1, 1.5f, 1}, {0, 0, 0.5f, 1}, {0, 0, -0.5f, 1}},
        // Squeezed along z only: a ray along world z crosses object z four times as fast.
        {"scale 2, 1, 0.25", Diagonal(2, 1, 0.25f), {0.5f, 2, 12, 1}, {0, 0, 4, 1}, {0, 0, -4, 1}},
        {"translation", Translation(1, 2, 0), {0, 0, 3, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}},
        // A quarter turn about y: directions go with the inverse of W (W itself would turn
        // them the other way).
        {"quarter turn about y", Matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1),
         {-3, 2, 1, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1}},
    };
    boost::intrusive_ptr<TestCamera> testCamera(new TestCamera({1.0f, 2.0f, 3.0f}));
    testCamera->direction = {0.0f, 0.0f, 1.0f};
    const boost::intrusive_ptr<ICamera> camera(testCamera);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set->Clear();
        Matrices(c.world);
        Vl::Orrel::Shader::GenerateCamera(camera, nullptr, set);
        EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "CameraPosition"), {1, 2, 3, 1}));
        EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "CameraDirection"), {0, 0, 1, 1}));
        EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "CameraDirectionI"), {0, 0, -1, 1}));
        EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "CameraPositionObjSpace"), c.positionObj));
        EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "CameraDirectionObjSpace"), c.directionObj));
        EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "CameraDirectionIObjSpace"), c.directionIObj));
        EXPECT_EQ(set->GetVariableCount(), 20u);
    }
}

TEST_F(PerObjectFixture, LightValuesPerLightWithColourOnlyForLightLeaves)
{
    Matrices(Matrix());
    const boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh"));
    const unsigned int before = set->GetVariableCount();

    Vl::Orrel::Shader::GenerateLights({}, mesh, nullptr, set);
    EXPECT_EQ(set->GetVariableCount(), before) << "no lights, no values";

    // A drawable that is no light leaf gets seven values and no colour.
    const boost::intrusive_ptr<IDrawable> notALight(new TestDrawable("lamp", {0.0f, 5.0f, 0.0f}));
    Vl::Orrel::Shader::GenerateLights({notALight}, mesh, nullptr, set);
    EXPECT_EQ(set->GetVariableCount(), before + 7);
    EXPECT_FALSE(set->Contains("LightColor0"));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightPosition0"), {0, 5, 0, 1}));

    boost::intrusive_ptr<Vl::Orrel::Dag::Leafs::Light> red(new Vl::Orrel::Dag::Leafs::Light());
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(red.get()));
    red->GetType().SetProperty(self, "Color", boost::any(Vector4<float>(1, 0, 0, 1)));
    red->SetPosition({2.0f, 0.0f, 0.0f});
    set->Clear();
    Matrices(Translation(1.0f, 0.0f, 0.0f));
    Vl::Orrel::Shader::GenerateLights({notALight, red}, mesh, nullptr, set);
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightColor1"), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightPosition1"), {2, 0, 0, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightPositionObjSpace1"), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightDirection1"), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightDirectionIObjSpace1"), {0, 0, -1, 1}));
    EXPECT_EQ(set->GetVariableCount(), 14u + 7u + 8u);

    // A quarter turn about y: the position and the directions go with the inverse of W (W itself
    // would turn the directions the other way).
    set->Clear();
    Matrices(Matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
    Vl::Orrel::Shader::GenerateLights({notALight, red}, mesh, nullptr, set);
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightDirection1"), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightPositionObjSpace1"), {0, 0, 2, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightDirectionObjSpace1"), {-1, 0, 0, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightDirectionIObjSpace1"), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightPositionObjSpace0"), {0, 5, 0, 1}));

    // Stretched twice along x before the quarter turn: a direction goes with the inverse of W
    // (the light along world z crosses object x at half the rate), where the transpose would
    // stretch it instead.
    set->Clear();
    Matrices(Matrix(0, 0, -2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
    Vl::Orrel::Shader::GenerateLights({notALight, red}, mesh, nullptr, set);
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightDirectionObjSpace1"), {-0.5f, 0, 0, 1}));
    EXPECT_TRUE(Near(ValueOf<Vector4<float>>(*set, "LightDirectionIObjSpace1"), {0.5f, 0, 0, 1}));
}

TEST_F(PerObjectFixture, LightMatrixMapsObjectSpaceIntoTheLightsView)
{
    Matrices(Matrix());
    boost::intrusive_ptr<TestDrawable> meshLeaf(new TestDrawable("mesh"));
    const boost::intrusive_ptr<IDrawable> mesh(meshLeaf);
    const boost::intrusive_ptr<IDrawable> light(new Vl::Orrel::Dag::Leafs::Light());

    Vl::Orrel::Shader::GenerateLights({light}, mesh, nullptr, set);
    Matrix expected;
    expected(0, 0) = 0.5f;
    expected(1, 1) = 0.5f;
    expected(2, 2) = 0.5000005f;
    expected(2, 3) = 1.0f;
    expected(3, 2) = -0.05000005f;
    expected(3, 3) = 0.0f;
    EXPECT_TRUE(Near(ValueOf<Matrix>(*set, "LightMatrix0"), expected, 1e-7f));

    // The drawable's own transform is used, not the set's world matrix: a mesh 10 in front of
    // the light maps its origin to depth 10 in the light's view.
    meshLeaf->transform = Translation(0.0f, 0.0f, 10.0f);
    Vl::Orrel::Shader::GenerateLights({light}, mesh, nullptr, set);
    const Matrix m = ValueOf<Matrix>(*set, "LightMatrix0");
    EXPECT_FLOAT_EQ(m(3, 3), 10.0f) << "w of the origin is its depth";
}

// An object flattened by a zero scale has a world matrix without an inverse. Its values in
// object space are those of a very thin object instead: finite, with the light and the camera far
// out along the flattened axis on their own side, so that the face turned to a light above is
// lit. A mirrored flattened object (its determinant is 0, so it is drawn unmirrored) shows its
// bottom face, which then faces the light.
TEST_F(PerObjectFixture, FlattenedObjectGetsFiniteObjectSpaceValuesAsAVeryThinOneWould)
{
    const auto isFinite = [](const Vector4<float>& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
    };
    const auto finiteMatrix = [](const Matrix& m) {
        for (int i = 0; i < 16; ++i) {
            if (!std::isfinite(m.Data()[i])) {
                return false;
            }
        }
        return true;
    };
    struct Case {
        const char* what;
        Matrix world;
        float lightSide; // sign of the light's object-space y, 0 when not checked
        float lightX;    // the light's object-space x, when lightSide is not 0
    };
    const Matrix lifted = Diagonal(1, 0, 1) * Translation(0, 1, 0);
    const Case cases[] = {
        {"flat in y", Diagonal(1, 0, 1), 1.0f, 2.0f},
        {"flat in y, raised", lifted, 1.0f, 2.0f},
        {"flat in y and mirrored in x", Diagonal(-1, 0, 1), -1.0f, -2.0f},
        {"turned, then flat in y", RotationY(0.5f) * Diagonal(1, 0, 1), 1.0f, 0.0f},
        {"flat in x and y", Diagonal(0, 0, 1), 0.0f, 0.0f},
        {"flat in every axis", Diagonal(0, 0, 0), 0.0f, 0.0f},
    };
    boost::intrusive_ptr<TestCamera> testCamera(new TestCamera({1.0f, 6.0f, -4.0f}));
    testCamera->direction = {0.0f, -0.5f, 1.0f};
    const boost::intrusive_ptr<ICamera> camera(testCamera);
    const boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh"));
    const boost::intrusive_ptr<IDrawable> lamp(new TestDrawable("lamp", {2.0f, 8.0f, 3.0f}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set->Clear();
        Matrices(c.world);
        Vl::Orrel::Shader::GenerateCamera(camera, mesh, set);
        Vl::Orrel::Shader::GenerateLights({lamp}, mesh, camera, set);
        for (const char* name : {"WorldMatrixIT", "WorldViewMatrixIT"}) {
            EXPECT_TRUE(finiteMatrix(ValueOf<Matrix>(*set, name))) << name;
        }
        for (const char* name : {"CameraPositionObjSpace", "CameraDirectionObjSpace",
                                 "CameraDirectionIObjSpace", "LightPositionObjSpace0",
                                 "LightDirectionObjSpace0", "LightDirectionIObjSpace0"}) {
            EXPECT_TRUE(isFinite(ValueOf<Vector4<float>>(*set, name))) << name;
        }
        if (c.lightSide != 0.0f) {
            const Vector4<float> light = ValueOf<Vector4<float>>(*set, "LightPositionObjSpace0");
            EXPECT_GT(light.y * c.lightSide, 1e5f) << "far out on the light's side";
            EXPECT_GT(ValueOf<Vector4<float>>(*set, "CameraPositionObjSpace").y * c.lightSide, 1e5f);
            if (c.lightX != 0.0f) {
                EXPECT_NEAR(light.x, c.lightX, 1e-3f);
                EXPECT_NEAR(light.z, 3.0f, 1e-3f);
            }
        }
    }
}
