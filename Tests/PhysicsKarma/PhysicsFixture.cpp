/*
 * Implements the fixture's helpers. ShapeDrawable fills its corners and triangles from a box, or
 * triangles from a flat grid, and takes a pose. RecordingBody collects "Collision" messages.
 * PhysicsFixture builds the "World" universe and "Stone" material, makes drawables and bodies that
 * name them by id, and steps them all. Tests create a drawable before the body that names it as
 * model and target.
 */
#include "PhysicsKarma/PhysicsFixture.h"

#include "PhysicsKarma/Contact.h"

namespace PhysicsTest {

// Reflection type for ShapeDrawable: it declares the IDrawable interface, and GetType returns its
// single static instance.
class ShapeDrawable::ShapeDrawableType
    : public Vl::Core::Reflection::ClassType<ShapeDrawable, Vl::Core::Engine::Actor> {
public:
    ShapeDrawableType() { AddInterface<IDrawable>(); }
};

ShapeDrawable::ShapeDrawableType ShapeDrawable::sShapeDrawableType;

const Vl::Core::Reflection::IType& ShapeDrawable::GetType() const
{
    return sShapeDrawableType;
}

void ShapeDrawable::SetBox(const Box<float>& b)
{
    box = b;
    const Vector3<float>& n = b.min;
    const Vector3<float>& x = b.max;
    vertices.clear();
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z, each from max when set; for example i =
    // 6 gives (min.x, max.y, max.z).
    for (int i = 0; i < 8; ++i) {
        vertices.emplace_back((i & 1) ? x.x : n.x, (i & 2) ? x.y : n.y, (i & 4) ? x.z : n.z);
    }
    // Wound as the engine's meshes are: clockwise seen from outside (its axes are left-handed).
    const int faces[12][3] = {{0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}, {0, 5, 4}, {0, 1, 5},
                              {2, 7, 3}, {2, 6, 7}, {0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}};
    triangles.clear();
    // Each face copies three corner positions, so triangles ends with 36 points, three per
    // triangle, with no index list.
    for (const auto& face : faces) {
        for (int corner : face) {
            triangles.push_back(vertices[static_cast<std::size_t>(corner)]);
        }
    }
}

void ShapeDrawable::SetGrid(float low, float high, int cells)
{
    // Example: low -10, high 10 and 4 cells give 5 m cells, so at(2) is 0.
    const float cell = (high - low) / float(cells);
    // Each corner computed alike in every cell that shares it, so that the cells meet exactly,
    // as the corners of a mesh read from a file do.
    const auto at = [low, cell](int i) { return low + cell * float(i); };
    triangles.clear();
    for (int i = 0; i < cells; ++i) {
        for (int k = 0; k < cells; ++k) {
            const Vector3<float> a(at(i), 0.0f, at(k));
            const Vector3<float> b(at(i + 1), 0.0f, at(k));
            const Vector3<float> c(at(i), 0.0f, at(k + 1));
            const Vector3<float> d(at(i + 1), 0.0f, at(k + 1));
            // Clockwise seen from above.
            for (const Vector3<float>& p : {a, c, b, b, c, d}) {
                triangles.push_back(p);
            }
        }
    }
}

void ShapeDrawable::PlaceAt(float x, float y, float z)
{
    // A fresh matrix is built rather than the old one moved, so a rotation set earlier by Turn is
    // dropped.
    transform = Matrix4x4<float>();
    transform.SetTranslation(x, y, z);
    position = Vector3<float>(x, y, z);
}

void RecordingBody::InitializeMessageMap()
{
    AddMessageHandler("Collision", [this](const Identifier& sender, boost::any& value) {
        // The value must hold an Identifier; any other type makes boost::any_cast throw
        // bad_any_cast.
        collisions.emplace_back(sender, boost::any_cast<const Identifier&>(value));
    });
    Body::InitializeMessageMap();
}

PhysicsFixture::PhysicsFixture()
{
    universe = MakeActor<Vl::PhysicsKarma::Universe>("World", {});
    material = MakeActor<Vl::PhysicsKarma::Material>("Stone", {{"Universe", Id("World")}});
}

boost::intrusive_ptr<ShapeDrawable> PhysicsFixture::Drawable(const char* id, const Box<float>& box,
                                                             float x, float y, float z)
{
    boost::intrusive_ptr<ShapeDrawable> drawable = MakeActor<ShapeDrawable>(id, {});
    drawable->SetBox(box);
    drawable->PlaceAt(x, y, z);
    drawables.push_back(drawable);
    return drawable;
}

void PhysicsFixture::Rough(float coefficient)
{
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone",
                                         {{"Material1", Id("Stone")},
                                          {"Material2", Id("Stone")},
                                          {"Type", std::string("Friction2d")},
                                          {"FrictionModel", std::string("NormalForce")},
                                          {"FrictionCoeffecient", coefficient}});
}

boost::intrusive_ptr<RecordingBody> PhysicsFixture::MakeBody(const char* id, const char* drawable,
                                                             Properties extra)
{
    Properties properties = {{"Universe", Id("World")},
                             {"Material", Id("Stone")},
                             {"Model", Id(drawable)},
                             {"Target", Id(drawable)}};
    // Extra properties go after the four defaults; floors use them for Static and GeometryType.
    properties.insert(properties.end(), extra.begin(), extra.end());
    boost::intrusive_ptr<RecordingBody> body = MakeActor<RecordingBody>(id, properties);
    // Only bodies kept here are updated by Run.
    bodies.push_back(body);
    return body;
}

void PhysicsFixture::Run(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) {
        // The universe steps first, and then each body updates, in the order it was made.
        universe->Update(dt);
        for (auto& body : bodies) {
            body->Update(dt);
        }
    }
}

} // namespace PhysicsTest
