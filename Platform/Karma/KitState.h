#pragma once
// The kit's own records behind its handles (private to the kit's sources). The simulation itself
// runs on ODE: bodies are ODE bodies, models carry ODE geoms, the space is an ODE space.

#include "Karma/Mst.h"

#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct MdtBody {
    dBodyID id = nullptr;
    MdtWorld* world = nullptr;
    MeReal pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MeReal centerOfMass[3] = {0, 0, 0};
    MeReal safeTime;
    // Disabled by its owner (MdtBodyDisable): the world does not move it, and contacts with it
    // hold the others as a fixed model would, without waking it.
    bool disabledByOwner = false;
    // Destroyed during a step: its ODE body is gone, the record stays until the step ends.
    bool retired = false;
    // Carried by its owner to a new pose over the coming step (MdtBodyCarryTo): where its centre
    // of mass and turn were before, whether the world is to wake it again after the step, and
    // the velocity and spin the step carries it at (Dynamics.cpp).
    bool carried = false;
    bool wakeAfterCarry = false;
    dVector3 carriedFrom = {0, 0, 0, 0};
    dQuaternion carriedFromTurn = {1, 0, 0, 0};
    dVector3 carryVelocity = {0, 0, 0, 0};
    dVector3 carrySpin = {0, 0, 0, 0};
    dVector3 carriedTo = {0, 0, 0, 0};
    dQuaternion carriedToTurn = {1, 0, 0, 0};
    // A carry run over a step cut into equal shares (MdtWorldCarryShare): where the move starts
    // and ends, and how many shares are left after the one being stepped. The body stays carried
    // until the step of its last share.
    dVector3 carryStart = {0, 0, 0, 0};
    dQuaternion carryStartTurn = {1, 0, 0, 0};
    dVector3 carryEnd = {0, 0, 0, 0};
    dQuaternion carryEndTurn = {1, 0, 0, 0};
    int sharesLeft = 0;
    // Whether the body was enabled when first carried, and its own velocity and spin then: what
    // an enabled body keeps after the step (a nudge moves it, it does not set its pace).
    bool carriedEnabled = false;
    dVector3 ownVelocity = {0, 0, 0, 0};
    dVector3 ownSpin = {0, 0, 0, 0};
    // The mass of the heaviest body this one holds up in the step (a contact pushing that body
    // upwards): what the step solves it at a share of (Islands.cpp). 0 when it holds up none.
    dReal carries = 0.0;
    // The bodies this one holds up in the step (a contact pushing them upwards), each once.
    std::vector<MdtBody*> holdsUp;
    // Held up in the step by a fixed model (or a body its owner holds): that model takes the
    // body's weight and all it carries, and the bodies it leans on carry none of it (Islands.cpp).
    bool onFixed = false;
    // The mass of the heaviest body joined to this one through the step's pairs: how stiff its
    // contacts are made (Stiffness.cpp).
    dReal groupMass = 0.0;
    // The ways the body is pushed in the step: by a fixed model (or a body its owner holds),
    // or by a moving body (`by`) of the mass given. Directions of one pusher within a few
    // degrees of one noted already count once (Islands.cpp).
    struct Push {
        dVector3 direction;
        dReal mass;
        bool fixed;
        const MdtBody* by;
    };
    std::vector<Push> pushes;
    // The mass that pressed the body in the last step, kept from step to step: a share of it
    // still presses the body in the next while a moving body pushes it (Islands.cpp).
    dReal pressedLately = 0.0;
    // Where the body's frame origin may go on each axis (MdtBodySetPositionLimits), and whether
    // any axis is limited at all: each step holds the body at its limits (PositionLimits.cpp).
    // Kept from turning about the level axes in each step (MdtBodySetUpright).
    bool upright = false;
    bool limited = false;
    dReal lowestPosition[3] = {-dInfinity, -dInfinity, -dInfinity};
    dReal highestPosition[3] = {dInfinity, dInfinity, dInfinity};
    // How far each limit (lowest, highest) moved since the last step: the step carries the body
    // along at that pace.
    dReal limitShift[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    // Where the centre of mass lies in the body's own frame; ODE's body sits there.
    // Copies the ODE pose into the 16 pose floats (the body's frame, not its centre of mass).
    void RefreshPose();
    // Puts the body's frame origin at (x, y, z) with its present orientation.
    void PlaceFrameAt(dReal x, dReal y, dReal z);
};

struct MdtWorld {
    dWorldID id = nullptr;
    dJointGroupID contacts = nullptr;
    std::vector<std::unique_ptr<MdtBody>> bodies;
    // Bodies destroyed since the last step ended: pairs and contact groups of the step may still
    // point at them, so their records are freed when the step is over.
    std::vector<std::unique_ptr<MdtBody>> retired;
    int maxBodies = 0;
    MeReal time = 0.0f;
    // Solver steps taken: each seeds the shuffle of the solver's constraints (Islands.cpp).
    unsigned long solves = 0;
    // Whether the bodies' group masses are noted for the step under way.
    bool groupMassesNoted = false;
};

struct MdtContactGroup {
    std::vector<dContactGeom> contacts;
};

struct McdFramework {
    MstUniverse* universe = nullptr;
    int maxModels = 0;
    int maxGeometries = 0;
    int models = 0;
    int geometries = 0;
    bool convexRegistered = false;
    bool convexInteractions = false;
};

struct _McdGeometry {
    McdFramework* framework = nullptr;
    McdGeometryType type = McdTypeBox;
    MeReal dimensions[3] = {0, 0, 0};
    void* userData = nullptr;
    // Triangle list.
    McdTriangleListGeneratorFn generator = nullptr;
    int maxTriangles = 0;
    MeReal lowest[3] = {0, 0, 0};
    MeReal highest[3] = {0, 0, 0};
    // Convex hull: ODE planes (a, b, c, d), points (x, y, z) and polygons (3, i, j, k).
    std::vector<dReal> planes;
    std::vector<dReal> points;
    std::vector<unsigned int> polygons;
    MeReal fatness = 0.0f;
    // The hull's narrowest width, measured when first asked.
    mutable dReal width = 0.0;
    // A box or a cylinder as a hull about its centre (corners and face planes), made when first
    // met by a hull or a mesh, for the dimensions kept beside them.
    mutable std::vector<dReal> shapePoints;
    mutable std::vector<dReal> shapePlanes;
    mutable MeReal shapeFor[3] = {0, 0, 0};
    // Where the hull's middle lies from the model's origin (the points are kept about it).
    dReal centre[3] = {0, 0, 0};
    // Models using the geometry, and whether its owner destroyed it already.
    int users = 0;
    bool destroyed = false;
};

namespace KarmaKit {

// How far outside a triangle's edge a point, taken along the triangle's normal onto its plane,
// still counts as over the triangle.
constexpr dReal OverEdge = 1e-4;

// A box, a cylinder (its outline as a prism) or a convex hull in the world: its corners and its
// face planes (outward normal n, n.x <= d inside), for the pose and the dimensions kept beside
// them. A pair's contacts, its time of impact and its landing read them many times a step with
// the body where it is.
struct HullInWorld {
    bool built = false;
    dReal pose[15] = {};
    MeReal dimensions[3] = {0, 0, 0};
    std::vector<std::array<dReal, 3>> corners;
    std::vector<std::array<dReal, 4>> planes;
    // The box round the corners, found when first asked for at this pose: a hull's search of
    // a mesh and the test before it both start from it.
    mutable bool boxed = false;
    mutable std::array<dReal, 3> low = {0, 0, 0};
    mutable std::array<dReal, 3> high = {0, 0, 0};
};

// One triangle of a mesh in the world: its corners, its unit normal (out of the mesh's front),
// the normal's offset (normal . corner) and its box. `inward[k]` is normal x (corner k+1 -
// corner k), across edge k into the triangle, and `edge[k]` its length. `flat[k]` tells that
// corner k lies inside a flat stretch of the mesh: the triangles around it close a whole fan in
// one plane, so it is no ridge or spike that could poke into a body by itself.
struct WorldTriangle {
    std::array<dReal, 3> corners[3];
    std::array<dReal, 3> normal;
    dReal offset;
    dReal low[3];
    dReal high[3];
    std::array<dReal, 3> inward[3];
    dReal edge[3];
    bool flat[3];
    // The triangle's index in the mesh's ODE data, and the index of each of its corners among
    // the mesh's distinct corners.
    std::uint32_t index;
    std::uint32_t vertex[3];
};

// A triangle list's triangles in the world for the pose kept beside them (those without a
// surface left out), and a grid of cells over the two widest axes of their box listing the
// triangles whose box reaches into each: what is near a body is found without going through
// every triangle of a fine floor mesh.
struct MeshInWorld {
    bool built = false;
    dReal pose[15] = {};
    std::vector<WorldTriangle> triangles;
    dReal low[3] = {0, 0, 0};
    dReal high[3] = {0, 0, 0};
    int axes[2] = {0, 2};
    int columns[2] = {1, 1};
    dReal cell[2] = {1, 1};
    std::vector<std::vector<std::uint32_t>> cells;
    // The same grid listing only the triangles with a corner that is not flat, and all of
    // those in the order of the list.
    std::vector<std::vector<std::uint32_t>> roughCells;
    std::vector<std::uint32_t> rough;
    // The largest part of a triangle's normal across the grid's two axes (0 for a level floor),
    // and how far beyond its triangle's box a point may lie and still count as over it.
    dReal steepest = 0.0;
    dReal beyond = 0.0;
    // The median of the triangles' shortest sides: the size of a cell of a grid floor.
    dReal size = 0.0;
    // The search that last met each triangle, so that one met in several cells counts once:
    // `search` when it was met, `search` + 1 when it was also near.
    mutable std::vector<std::uint32_t> met;
    mutable std::uint32_t search = 0;
    // Each triangle's box (lowest, then highest corner), apart from the triangles: a search
    // under a large body reads thousands of them.
    std::vector<std::array<dReal, 6>> boxes;
    // How many distinct corners the triangles have, and the search that last met each.
    std::uint32_t vertices = 0;
    std::vector<std::uint32_t> vertexMet;
    std::uint32_t vertexSearch = 0;
};

} // namespace KarmaKit

struct _McdModel {
    McdGeometryID geometry = nullptr;
    dGeomID geom = nullptr;
    MdtBodyID body = nullptr;
    int material = 0;
    MeMatrix4Ptr fixedPose = nullptr;
    McdSpaceID space = nullptr;
    // Its place among the space's models as the space last put its pairs in order, and the
    // space and the step that did (Space.cpp).
    std::size_t rank = 0;
    const McdSpace* rankedIn = nullptr;
    unsigned long rankedAt = 0;
    // Triangle list: the mesh built from the triangles the generator handed out.
    dTriMeshDataID meshData = nullptr;
    std::vector<dReal> meshVertices;
    std::vector<dTriIndex> meshIndices;
    // Destroyed: out of the space, its ODE geom gone, its record kept while the step's pairs may
    // still point at it.
    bool retired = false;
    // Triangle list: its triangles in the world, made again when its pose or its triangles
    // change, so that the hulls meeting a still floor in a step turn it only once.
    mutable KarmaKit::MeshInWorld inWorld;
    // A box, a cylinder or a hull: its corners and planes in the world, made again when its
    // pose or its dimensions change (HullContacts.cpp).
    mutable KarmaKit::HullInWorld hullInWorld;
    // Triangle list: the same triangles wound the other way, for the bodies that meet some of
    // them from behind; made when first needed.
    dTriMeshDataID backData = nullptr;
    dGeomID backGeom = nullptr;
    std::vector<dTriIndex> backIndices;
};

// A contact kept from an earlier step: where it touched on each model (in that model's own
// frame) and the direction it pushed in (world).
struct HeldContact {
    dVector3 onFirst;
    dVector3 onSecond;
    dVector3 normal;
};

// The contacts a pair of models kept, and the step that last refreshed them.
struct HeldContacts {
    std::vector<HeldContact> contacts;
    unsigned long step = 0;
};

// The side a body meets a triangle of a mesh from (1: the front, -1: behind), and the step it
// was last near it.
struct MeshSide {
    signed char side;
    unsigned long step;
    // Whether the body was found set into the triangle, a floor, from under it when it came
    // near it: it leaves it upwards.
    bool into = false;
};

// The sides a body meets the triangles of a mesh from, by the triangles' index in the mesh's
// triangles in the world (`triangles` and `count` tell which list they were taken from).
struct MeshSides {
    const void* triangles = nullptr;
    std::size_t count = 0;
    unsigned long step = 0;
    std::map<std::uint32_t, MeshSide> sides;
};

struct McdSpace {
    MstUniverse* universe = nullptr;
    dSpaceID id = nullptr;
    std::vector<McdModelID> models;
    int maxPairs = 0;
    // Pairs gathered in this step beyond maxPairs.
    int pairsBeyondLimit = 0;
    // Pairs and contact groups of the current step (deques keep their addresses).
    std::deque<_McdModelPair> pairs;
    std::deque<MdtContactGroup> groups;
    // Contacts kept across steps by the pairs whose collider finds only one or two at a time.
    std::map<std::pair<McdModelID, McdModelID>, HeldContacts> held;
    // The sides bodies met triangles of meshes from, by (body's model, mesh's model).
    std::map<std::pair<McdModelID, McdModelID>, MeshSides> meshSides;
    unsigned long step = 0;
    // The length of the coming step (as the paths were gathered for it).
    dReal stepLength = 0.0;
};

struct MstBridge {
    int maxMaterials = 0;
    int lastMaterial = 0;
    std::map<std::pair<int, int>, MstPerPairCBPtr> callbacks;
    std::map<std::pair<int, int>, MdtContactParams> params;
};

struct MstUniverse {
    MdtWorld world;
    McdFramework framework;
    McdSpace space;
    MstBridge bridge;
    std::vector<std::unique_ptr<_McdModel>> models;
    // Models destroyed since the space last gathered its pairs (freed when it gathers again).
    std::vector<std::unique_ptr<_McdModel>> retiredModels;
    std::vector<std::unique_ptr<_McdGeometry>> geometries;
};

namespace KarmaKit {

// Positions, sizes and velocities beyond this are outside any scene; ODE's space aborts the
// process on boxes far beyond it, so nothing of that size reaches ODE.
constexpr dReal WorldLimit = 1e7;
// Forces and torques beyond this are refused.
constexpr dReal ForceLimit = 1e12;

// The dot product of two 3-vectors: how far one goes along the other.
inline dReal Along(const dReal* a, const dReal* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Every value finite and at most `limit` in size.
inline bool Within(dReal limit, std::initializer_list<dReal> values)
{
    for (dReal v : values) {
        if (!(v >= -limit && v <= limit)) {
            return false;
        }
    }
    return true;
}

// The solver iterations of a step; a tall stack's island is solved with more (Islands.cpp).
constexpr int SolverIterations = 60;

// Whether the owner carries the body over the coming step (MdtBodyCarryTo): carried, and
// moved no further than its own size and turned no more than a quarter turn (a longer move is
// a jump). The world does not move it; what it meets is pushed as by a moving body.
bool Carried(const MdtBody& body);
// The largest side of the boxes of the body's shapes: how far it may be carried in one step, and
// how far a limit it is held to may move between two steps before that is a jump.
dReal SizeOf(const MdtBody& body);
// The carried bodies that touch a body the coming solver pass moves, made kinematic at the
// velocity and spin they are carried at, and enabled for the pass; PutDownCarried puts them
// back where their owner put them, disabled, after it.
std::vector<MdtBody*> TakeUpCarried(MdtWorld& world);
void PutDownCarried(const std::vector<MdtBody*>& carried);

// How thin the model is: its narrowest width (a box's shortest side, a ball's or a cylinder's
// width, a hull's narrowest width across a face), at least `least` (SafeTime.cpp).
dReal ThicknessOf(const _McdModel& model, dReal least);

// A box or a hull counts as at least this thick against a triangle list: a flat mesh's box has
// no depth, and a body resting on it sinks into it up to ODE's contact layer (1 mm), more than
// the whole of a hull 10 um thin or a rod 1 mm across lying down. Its box counts as that much
// larger when the space pairs it with a mesh, and its corners sunk that deep into a triangle's
// plane still meet the triangle (HullMeshContacts), so that it is held up, as on a slab.
constexpr dReal ThinnestOnMesh = 0.02;
// How much thinner than ThinnestOnMesh a box or a hull is (0 for a thicker one, a ball, a
// cylinder or a mesh): how far its box is taken larger on every side against a mesh
// (SafeTimeSampling.cpp).
dReal ThinnerOnMeshBy(const _McdModel& model);

// Whether a force of half the body's weight or more drives it (gravity: the world's): such a
// body is pressed, not landing or swinging free (SafeTime.cpp).
bool Pressed(const MdtBody& body, const dReal gravity[3]);

// Whether two boxes (lowest and highest per axis, interleaved as ODE gives them) overlap.
inline bool BoxesOverlap(const dReal a[6], const dReal b[6])
{
    return a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3] && a[4] <= b[5] &&
           b[4] <= a[5];
}

// Starts ODE for one more kit universe (the first starts it) and closes it for one fewer (the
// last closes it).
void InitOde();
void CloseOde();
// Steps the enabled bodies of the world island by island (Islands.cpp); the caller empties
// the contacts and reads the poses afterwards.
void StepIslands(MdtWorld& world, MeReal step);
// Notes on each moving body of a pair how the contacts push it (the normal pushes `b1` along
// it and `b2` against it; a null `first` or `second` is held fixed), so that a light body pressed
// by a far heavier one against a fixed model is solved heavier for the step (Islands.cpp).
void NotePushes(MdtBodyID b1, MdtBodyID b2, dBodyID first, dBodyID second,
                const std::vector<dContactGeom>& contacts);
// Forgets what the step noted of who holds up and who presses whom.
void ForgetStepNotes(MdtWorld& world);
// Joins to each moving body at or past one of its position limits a contact with the static
// world there for the coming step of `step` seconds, moving at the limit's pace and noted as a
// fixed model's push, and to each moving upright body a motor keeping it from turning about the
// level axes (PositionLimits.cpp).
void HoldToLimits(MdtWorld& world, MeReal step);
// Notes once a step each body's group mass: the heaviest of the bodies joined to it through
// the space's pairs (Stiffness.cpp).
void NoteGroupMasses(const McdSpace& space, MdtWorld& world);
// The softness (ODE's CFM) of the contacts and other solver rows of a group of bodies whose
// heaviest is `mass`: `perKilogram` is the softness for a 1 kg body (a contact's material pair
// may give its own; none or 0: the kit's). Scaled by the mass, a body of any mass sinks the
// same small depth.
dReal SoftnessFor(dReal mass, dReal perKilogram = 0.0);
// The universe that owns a framework, a space or a world.
MstUniverse* UniverseOf(McdFramework* framework);
MstUniverse* UniverseOf(McdSpace* space);
// Frees a model's ODE objects and its hold on its geometry.
void ReleaseModel(_McdModel& model);
// ODE mesh data of the triangles of `indices` (three a triangle) over the corners of `vertices`
// (three numbers a corner); ODE reads both where they are, as long as the data lives.
dTriMeshDataID MeshData(const std::vector<dReal>& vertices, const std::vector<dTriIndex>& indices);
// Frees the ODE objects of a triangle list's triangles wound the other way.
void ReleaseBackMesh(_McdModel& model);
// Builds the ODE geom of a model from its geometry; false when none can be made.
bool BuildGeom(_McdModel& model);
// Builds the hull of the points into the geometry; false when they span no volume.
bool BuildHull(_McdGeometry& geometry, const MeReal (*points)[3], int count);
// Whether a cylinder lies on its round: there are contacts and every one pushes across its axis
// (`within`: the cosine of the largest angle off square; about 3 degrees unless given).
bool OnItsRound(const _McdModel& cylinder, const std::vector<dContactGeom>& contacts,
                dReal within = 0.05);
// Whether a pair is a cylinder and a box, which ODE's collider misses once the box is thin and
// sunk past its middle into the cylinder: those pairs are also tested as two hulls.
bool CylinderAndBox(const _McdModelPair& pair);
// The contacts of two hulls (a box and a cylinder count as ones): each corner of one inside the other, deepest
// first, at most `most`. Resting face on face this gives the corners of the face, where ODE's
// mesh tests give a few unsteady points. `apart` tells when a face plane of one parts the two:
// they do not touch at all.
int HullContacts(const _McdModel& first, const _McdModel& second, dContactGeom* found,
                 int most, bool& apart);
// The corners of a box or a hull in the world (a cylinder's: those of its outline as a prism),
// kept by the model until its pose changes: a caller moving the body takes a copy first.
const std::vector<std::array<dReal, 3>>& HullCorners(const _McdModel& model);
// The corners of a box or a hull (a cylinder's outline) on its faces turned down against `up`:
// those it may land by on a floor facing up. All its corners when it has none.
std::vector<std::array<dReal, 3>> FaceCorners(const _McdModel& model, const dReal up[3]);
// Whether the model meets a flat floor facing along `n` (a unit direction out of the floor) by a
// face of its outline: a box or a hull, or a cylinder with a cap towards the floor (its axis
// within about 2.5 degrees of `n`).
bool LandsByAFace(const _McdModel& model, const dReal n[3]);
// Whether the model meets what lies along the direction `d` by the corners of its outline: a box
// or a hull always, a cylinder when `d` lies along its axis (the cosine of the angle between them
// above `cosine`), towards a cap.
bool MeetsByItsOutline(const _McdModel& model, const dReal d[3], dReal cosine);
// Whether a box or a hull, moved by each of the offsets, lies in a fixed box or hull no deeper
// than a body resting on one of its faces (and `deeper` more), the same face for all: outside it
// but for that.
bool StaysOverAFace(const _McdModel& moving, const _McdModel& fixed,
                    const std::vector<std::array<dReal, 3>>& offsets, dReal deeper = 0.0);
// The contact of a ball with a convex hull: at the hull's point nearest the ball's centre,
// pushing the ball straight away from it (out of the nearest face when the centre is inside).
// 0 when they do not touch.
int BallHullContact(const _McdModel& hull, const _McdModel& ball, dContactGeom& found);
// The contacts of a hull (or a box) with a triangle list: its corners under the faces of the
// triangles they stand over, and the triangles' corners inside it (but those inside a flat
// stretch of the mesh); at most `most`, deepest first.
// The hull counts as `margin` larger all round: corners that far above a triangle touch it, and
// every depth is that much greater.
int HullMeshContacts(const _McdModel& hull, const _McdModel& mesh, dContactGeom* found,
                     int most, dReal margin = 0.0);
// Whether HullMeshContacts (with the margin) may find a cylinder standing on a cap on a triangle
// list: false when every triangle it would search faces away from the cylinder's axis (by more
// than about 11 degrees), none of them has a rough corner, nothing is kept of the sides the
// cylinder meets the mesh from, and each triangle tells its side plainly from the front
// (MeshFacing::PlainlyInFront). Then every contact it would find pushes across the axis, and
// finding them changes nothing: they may be found later in the step, when needed, the same.
bool MayStandOnACap(const _McdModel& cylinder, const _McdModel& mesh, dReal margin);
// The triangles of a triangle list (its triangles in the world, as TrianglesOf answers them)
// whose box meets the box from `lowest` to `highest`, in the order of the list, into `near`.
// With `rough`, only those with a corner that is not flat. `near` is emptied first: a caller
// searching many times keeps one list.
void TrianglesNear(const MeshInWorld& mesh, const dReal lowest[3], const dReal highest[3],
                   bool rough, std::vector<const WorldTriangle*>& near);
// The same, of the triangle list model, into a new list.
std::vector<const WorldTriangle*> TrianglesNear(const _McdModel& mesh, const dReal lowest[3],
                                                const dReal highest[3], bool rough = false);
// The contacts of a ball, or of a cylinder lying on its round (its axis within about 17 degrees
// of level), with a triangle list whose triangles near it are one flat stretch (one plane, no
// corner on the mesh's rim, at a hole or on a fold): those it has with that plane, as with a
// slab: a ball's lowest point, a cylinder's lowest points at its two ends (at most 2). -1 when
// the mesh near it is not one flat stretch or the body is not so placed. Given `stretch` (a
// triangle of the flat stretch under the body, as RimOnFlatMesh found it), the mesh is not looked
// up again.
int RoundOnFlatMesh(const _McdModel& round, const _McdModel& mesh, dContactGeom* found, int most,
                    const WorldTriangle* stretch = nullptr);
// The contacts of a cylinder standing on its rim with a plane (`n` the unit way out of it
// towards the cylinder, `offset` the plane's distance along `n`): at the lowest point of the
// rim's circle, and at the points a quarter and a half turn round the rim from it that lie
// within a millimetre of the plane, as a cap comes flat; all pushing along `n`, the cylinder's
// geom first and no second one. 0 when the lowest point stands above the plane.
int RimOnPlane(const _McdModel& cylinder, const dReal n[3], dReal offset, dContactGeom* found,
               int most);
// The contacts of a cylinder standing on its rim (its axis further than about 17 degrees from
// level) on a face of a fixed box, the face reaching past both its caps, by RimOnPlane against
// the face's plane: ODE's cylinder test takes a cap as an octagon, and its contacts stood at a
// corner of it, up to 17 cm to one side of the rim's lowest point by how the cylinder happened
// to be turned about its axis. -1 for any other cylinder and box (lying on its round, over the
// box's edge or corner, on a small box), which ODE's test meets.
int RimOnBoxFace(const _McdModelPair& pair, dContactGeom* found, int most);
// The contacts of a cylinder standing on its rim or its cap (its axis further than about 17
// degrees from level) with a triangle list whose triangles near it are one flat stretch, as
// RoundOnFlatMesh takes it: by RimOnPlane against the stretch's plane, as on a slab's face.
// -1 when the mesh near it is not one flat stretch or the cylinder is not so placed. `stretch`,
// if given, gets a triangle of the flat stretch found under it (null where there is none), for
// RoundOnFlatMesh to take a cylinder lying on its round there without looking the mesh up again.
int RimOnFlatMesh(const _McdModel& cylinder, const _McdModel& mesh, dContactGeom* found, int most,
                  const WorldTriangle** stretch = nullptr);
// The contacts of a box or a hull coming down onto a triangle list whose triangles near it are
// one flat stretch, as RoundOnFlatMesh takes it (`count` of them in `found`, all pushing out of
// that plane), with those of its corners that come down fast within a centimetre above the plane
// added, each touching it, as a box landing on a slab meets it. `count` when none is added.
int EdgeLandingOnFlatMesh(const _McdModel& box, const _McdModel& mesh, dContactGeom* found,
                          int count, int most);
// Whether the point, taken along the triangle's normal onto its plane, falls inside it (up to
// OverEdge outside its edges).
bool Over(const WorldTriangle& triangle, const std::array<dReal, 3>& point);
// Which side a body meets each triangle of a triangle list from, decided when the triangle
// first comes near it and kept (by the space, from step to step) while it stays near:
// - a body with its centre in front of the triangle meets it from the front, and one behind it
//   reaching no more than 2 cm through its plane (now or a step before along its velocity) from
//   behind;
// - a body reaching further through on both sides than it could have come in the last step,
//   moving and turning as it does (set into the mesh by the scene), meets it from the side its
//   centre lies on, but for one whose centre lies under a floor (a triangle within 60 degrees
//   of level against gravity) with nothing of the mesh beneath it, which meets the floor from
//   above whichever way it winds, and rises out of it as out of a slab's top;
// - any other body reaching through from behind came through the front in the last step.
// A body meets a triangle beside it from behind only where its centre stands over the triangle
// or it meets no triangle near it from the front: a crate on the top of a closed mesh box lies
// flush with the planes of its sides, behind them, and meets the top.
class MeshFacing {
public:
    MeshFacing(const _McdModel& body, const _McdModel& mesh);
    // 1: from the front; -1: from behind. `into`, when given, tells whether the body was set into
    // a floor from under it: pushed out of it upwards, its centre lying past it.
    int Of(const WorldTriangle& triangle, bool* into = nullptr);
    // Whether Of tells the triangle's side at once, from the front, looking nothing up and
    // keeping nothing: the body's centre lies in front of it, it faces no way down, and nothing
    // is kept of the body's sides.
    bool PlainlyInFront(const WorldTriangle& triangle) const;
    // Whether nothing is kept of the sides the body meets the mesh's triangles from.
    bool KeepsNothing() const { return kept_ == nullptr; }

private:
    dReal Reach(const dReal* normal) const;
    // The same, each point of the body taken where it is now or where it was a step ago along
    // its velocity and its turn, whichever lies less far along the normal.
    dReal ReachComingIn(const dReal* normal) const;
    // The side it meets a triangle in the same plane as `t` from, of those kept (ahead: how far
    // its centre lies in front of `t`); 0 for none.
    // `into` tells whether it was set into that one from under it.
    int SideInThePlaneOf(const WorldTriangle& t, dReal ahead, bool& into) const;
    // Keeps the side it meets the triangle of the index from while the triangle stays near
    // (`upwards`: set into it from under it).
    void Keep(std::uint32_t index, int side, bool upwards = false);
    bool MeetsAFront();
    // Whether `t` rises in front of every near triangle the body meets from the front: a ramp
    // or a wall standing on the floor the body rolls on, which it meets across the floor.
    bool RisesBeforeTheFronts(const WorldTriangle& t) const;
    // Whether the body stands behind the plane of `t` (its centre `ahead` of it, `foot` its
    // foot there) by a near triangle of that plane: one facing the same way that `foot` lies
    // over (a wall of two triangles), or one facing the other way with the centre in front of
    // it (a floor of cells wound either way).
    bool BehindThePlaneOf(const WorldTriangle& t, dReal ahead, const dReal foot[3]) const;
    // How far a point of the body may have come in the last step, moving and turning as it
    // does now.
    dReal Moved() const;
    // The side a body set into the triangle is pushed out to, its centre `ahead` of the plane;
    // `upwards` tells whether it leaves a floor upwards from under it.
    int SetInto(const WorldTriangle& triangle, dReal ahead, bool& upwards);
    // Whether a triangle of the mesh lies straight below the body's centre (against gravity):
    // the body is within the mesh's rooms, not under a floor with nothing beneath it.
    bool MeshBeneath() const;
    // The side a body whose centre lies `ahead` of the triangle's plane (behind it) meets it from.
    int FromBehind(const WorldTriangle& triangle, dReal ahead);
    // The mesh's triangles in the world, looked up once: the mesh stays where it is while its
    // sides are told, and a hull over a floor asks for hundreds of them.
    const MeshInWorld& Triangles() const;
    // The mesh's triangles near the body's box, looked up once: the body stays where it is while
    // its sides are told, and each triangle's side may look at all of them.
    const std::vector<const WorldTriangle*>& NearTheBody() const;
    const _McdModel& body_;
    const _McdModel& mesh_;
    dReal centre_[3];
    dReal velocity_[3] = {0, 0, 0};
    // Against gravity, unit length; none without a world or gravity.
    dVector3 up_ = {0, 0, 0, 0};
    dReal stepLength_ = 0.0;
    MeshSides* kept_ = nullptr;
    unsigned long step_ = 0;
    mutable std::vector<std::array<dReal, 3>> corners_;
    mutable const MeshInWorld* triangles_ = nullptr;
    mutable dReal moved_ = -1.0;
    mutable std::vector<const WorldTriangle*> near_;
    mutable bool nearFound_ = false;
    // Whether the body reaches the plane of a near triangle its centre lies in front of: 0 not
    // known yet, 1 yes, -1 no.
    int meetsAFront_ = 0;
};
// The direction against the world's gravity, unit length; none (0, 0, 0) without gravity.
void Upwards(const MdtWorld& world, dVector3 up);
// ODE's contacts of a body with a triangle list, each triangle met from the side MeshFacing
// tells: those met from behind through the mesh wound the other way.
int MeshCollide(const _McdModel& body, const _McdModel& mesh, int most, dContactGeom* found);
// The contacts of a ball sunk deep into a triangle list: one at the foot of its centre on each
// triangle's plane it reaches through, where the foot falls on the triangle, pushing it out of
// the side it meets the triangle from; at most `most`.
int SunkBallContacts(const _McdModel& ball, const _McdModel& mesh, int most, dContactGeom* found);
// The contacts of a ball with a triangle list: ODE's (one at each point), or, sunk deep, those
// of SunkBallContacts.
int BallMeshContacts(const _McdModel& ball, const _McdModel& mesh, int most, dContactGeom* found);
// The triangle list's triangles in the world, with their grid.
const MeshInWorld& TrianglesOf(const _McdModel& mesh);
// A new mark for the distinct corners of a triangle list met in a search (its `vertexMet`).
std::uint32_t NextVertexSearch(const _McdModel& mesh);
// How big the triangles of a triangle list are: the median of their shortest sides (0 for
// none).
dReal TriangleSize(const _McdModel& mesh);
// Where a model's body goes over a time t of the coming step: its velocity, gravity and the force
// applied to it for the step taken as they are now, integrated as the world step does (velocity
// first, then position); none for a fixed model or a disabled body.
void PathOffset(const _McdModel* model, const dReal gravity[3], dReal t, dReal offset[3]);
// How fast the force applied to a body for the coming step speeds it up (none when no force is
// applied).
void ForcePull(MdtBodyID body, dReal pull[3]);
// At most `most` of the contacts into `found`: the deepest first, then each time the one
// farthest from those chosen, so that a face resting on many points keeps its whole outline.
// The indices of at most `most` of the contacts: the deepest first, then each time the one
// farthest from those chosen.
std::vector<std::size_t> SpreadOut(const std::vector<dContactGeom>& contacts, int most);
int ChooseContacts(std::vector<dContactGeom> contacts, dContactGeom* found, int most);
// The same, putting the contacts of the list it is given in order there: a caller choosing
// many times keeps one list.
int ChooseAmong(std::vector<dContactGeom>& contacts, dContactGeom* found, int most);
// The contacts of a pair for this step: those found now, completed by the ones it kept from the
// steps before while they still touch, so that a collider answering one point a step still
// gives a resting body a surface to stand on. `frictionByForce`: the pair's friction holds each
// contact's slip by a fixed force (the box model).
std::vector<dContactGeom> HoldContacts(McdSpace& space, const _McdModelPair& pair,
                                       const dContactGeom* found, int count,
                                       bool frictionByForce);
// Forgets the contacts kept by pairs that were not collided in the last step, and those of a
// model that leaves the space.
void ForgetStaleContacts(McdSpace& space);
void ForgetContacts(McdSpace& space, McdModelID model);
// Whether a pair may still be worked on: both models alive and their bodies neither destroyed.
bool PairAlive(const _McdModelPair& pair);
// The unordered key of two ids.
inline std::pair<int, int> PairKey(int a, int b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

} // namespace KarmaKit
