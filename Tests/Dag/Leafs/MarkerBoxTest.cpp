// The boxes that meshes, lights and sensors draw when "RenderBB" is on, in a universe frame: they
// are asked for during the walk and the submissions, which come before the pass's clear, and
// must still be in the finished picture.

#include "Dag/Leafs/MeshScene.h"

#include "Orrel/Dag/Leafs/Mesh.h"
#include "Orrel/Dag/Leafs/Sensor.h"
#include "Orrel/Dag/Universes/PassBoxes.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/BoxDrawing.h"
#include "Support/ParameterValue.h"

#include <cmath>

using namespace MeshTest;
using Vl::Orrel::Dag::Leafs::Light;
using Vl::Orrel::Dag::Leafs::Mesh;
using Vl::Orrel::Dag::Leafs::Sensor;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::TestSupport::DeviceMethod;
using Vl::TestSupport::ParameterValue;

namespace {

// One box drawing as the device saw it.
struct DrawnBox {
    Matrix4x4<float> matrix; // the box program's "WVPMatrix": unit cube onto the box, then the view
    Vector4<float> colour;
    bool lines = false; // drawn from a line list
    bool afterClear = false;
};

// A scene whose markers are all on, on a device that compiles the built-in box programs with
// their two parameters. The box resources are built on this test's device and released after.
struct MarkerScene : MeshScene {
    MarkerScene()
    {
        Vl::Orrel::Shader::ReleaseBoxResources();
        Vl::TestSupport::ProgramScript boxVertex;
        boxVertex.parameters = {Parameter("color", Vl::Orrel::Rendering::ParameterType::Float4),
                                Parameter("WVPMatrix", Vl::Orrel::Rendering::ParameterType::Float4x4)};
        device->ScriptProgram("WVPMatrix", boxVertex);
    }
    ~MarkerScene() override { Vl::Orrel::Shader::ReleaseBoxResources(); }

    static Vl::Orrel::Rendering::ParameterDesc Parameter(const char* name, int type)
    {
        Vl::Orrel::Rendering::ParameterDesc desc;
        desc.name = name;
        desc.type = type;
        return desc;
    }

    // The boxes drawn since the calls were cleared: a box draw is a draw right after the box
    // program's "WVPMatrix" and "color" were set.
    std::vector<DrawnBox> Boxes() const
    {
        std::vector<DrawnBox> boxes;
        DrawnBox pending;
        bool boxProgram = false;
        bool cleared = false;
        const IPrimitiveBuffer* primitives = nullptr;
        for (const auto& call : device->GetCalls()) {
            switch (call.method) {
            case DeviceMethod::Clear:
                cleared = true;
                break;
            case DeviceMethod::ProgramSetParameterByName: {
                const auto& name = call.Arg<std::string>(0);
                const auto& value = call.Arg<ParameterValue>(1);
                if (name == "WVPMatrix") {
                    pending.matrix = value.GetMatrix();
                    boxProgram = true;
                } else if (name == "color" && value.floats.size() == 4) {
                    pending.colour = {value.floats[0], value.floats[1], value.floats[2],
                                      value.floats[3]};
                }
                break;
            }
            case DeviceMethod::PrimitiveBufferActivate:
                primitives = dynamic_cast<const IPrimitiveBuffer*>(call.object);
                break;
            case DeviceMethod::Draw:
                if (boxProgram) {
                    pending.lines = primitives != nullptr &&
                                    primitives->GetType() == IPrimitiveBuffer::Type::LineList;
                    pending.afterClear = cleared;
                    boxes.push_back(pending);
                    boxProgram = false;
                }
                break;
            default:
                break;
            }
        }
        return boxes;
    }
};

// The matrix that takes the unit cube onto the box, under the identity view and projection of
// the test camera.
Matrix4x4<float> BoxMatrix(const Box<float>& box, const Vector3<float>& at = {})
{
    Matrix4x4<float> m;
    m(0, 0) = box.max.x - box.min.x;
    m(1, 1) = box.max.y - box.min.y;
    m(2, 2) = box.max.z - box.min.z;
    m(3, 0) = box.min.x + at.x;
    m(3, 1) = box.min.y + at.y;
    m(3, 2) = box.min.z + at.z;
    return m;
}

bool SameBox(const DrawnBox& drawn, const Matrix4x4<float>& matrix, const Vector4<float>& colour)
{
    for (int i = 0; i < 16; ++i) {
        if (std::abs(drawn.matrix.m[i] - matrix.m[i]) > 1e-5f) {
            return false;
        }
    }
    return drawn.colour == colour;
}

// Exactly one of the boxes drawn is this one, and it was drawn as lines after the clear.
void ExpectBox(const std::vector<DrawnBox>& boxes, const Matrix4x4<float>& matrix,
               const Vector4<float>& colour)
{
    int found = 0;
    for (const DrawnBox& drawn : boxes) {
        if (SameBox(drawn, matrix, colour)) {
            ++found;
            EXPECT_TRUE(drawn.lines);
            EXPECT_TRUE(drawn.afterClear) << "drawn before the clear of the pass, so wiped";
        }
    }
    EXPECT_EQ(found, 1);
}

} // namespace

// Mesh: its local box in red at its place. Light: a cube of the marker size round it and a small
// box on its forward face, in yellow. Sensor: its box in red. All as lines, after the clear.
TEST_F(MarkerScene, MarkersOfMeshLightAndSensorAreDrawnAfterTheClear)
{
    AssetSets() = {MakeSet("", {{1, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 2}}, {0, 1, 2, 0, 2, 3})};
    AddGroup("Place", {5.0f, 0.0f, 0.0f});
    Add<Mesh>({{"Parent", Id("Place")},
               {"Uri", UrlOf("Art/Marked.fakeart")},
               {"DefaultShader", Id("Default")},
               {"RenderBB", boost::any(true)}});
    auto light = Add<Light>({{"Parent", Id("Universe")},
                             {"RenderBB", boost::any(true)},
                             {"BBSize", boost::any(2.0f)}});
    light->SetPosition({0.0f, 3.0f, 0.0f});
    Add<Sensor>({{"Parent", Id("Universe")},
                 {"Min", boost::any(Vector3<float>(0.0f, 0.0f, 0.0f))},
                 {"Max", boost::any(Vector3<float>(1.0f, 2.0f, 3.0f))},
                 {"RenderBB", boost::any(true)}});

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        device->ClearCalls();
        Frame();
        const std::vector<DrawnBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 4u);
        const Vector4<float> red(1.0f, 0.0f, 0.0f, 1.0f);
        const Vector4<float> yellow(1.0f, 1.0f, 0.2f, 1.0f);
        ExpectBox(boxes, BoxMatrix(Box<float>(0, 0, 0, 1, 2, 3)), red);
        ExpectBox(boxes, BoxMatrix(Box<float>(-1, -1, -1, 1, 1, 1), {0, 3, 0}), yellow);
        ExpectBox(boxes, BoxMatrix(Box<float>(-0.5f, -0.5f, 1, 0.5f, 0.5f, 1.5f), {0, 3, 0}),
                  yellow);
        ExpectBox(boxes, BoxMatrix(Box<float>(1, 0, 0, 3, 1, 2), {5, 0, 0}), red);
        EXPECT_EQ(Vl::Orrel::Dag::Universes::PassBoxes::GetPendingCount(), 0u);
    }
}

// Outside a universe pass (a leaf asked to render on its own) the box is drawn at once.
TEST_F(MarkerScene, MarkerOutsideAPassIsDrawnAtOnce)
{
    auto light = Add<Light>({{"RenderBB", boost::any(true)}, {"BBSize", boost::any(4.0f)}});
    boost::intrusive_ptr<ICamera> asCamera(camera);
    boost::intrusive_ptr<Sorter> sorter(new Sorter());
    boost::intrusive_ptr<Bucket> bucket;
    device->ClearCalls();
    light->Render(asCamera, sorter, bucket, Matrix4x4<float>());
    const std::vector<DrawnBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].matrix.m[0], 4.0f);
    EXPECT_EQ(Vl::Orrel::Dag::Universes::PassBoxes::GetPendingCount(), 0u);
}
