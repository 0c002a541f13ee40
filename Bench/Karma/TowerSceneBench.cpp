// Ten towers of four 2 m crates and twenty loose crates falling between them, ten seconds at 30
// frames a second, through the plug-in and in ODE alone with the same settings. Reports the
// simulated seconds per wall-clock second of each, the plug-in's time over ODE's by the wall
// clock and by processor time (the goal: within 10 %) and how many towers still stand at the
// end. A plug-in universe holds at most 50 bodies, so the scene is two universes (two ODE
// worlds) of five towers and ten loose crates each.

#include "Karma/BenchActors.h"

#include "PhysicsKarma/Body.h"
#include "PhysicsKarma/Material.h"
#include "PhysicsKarma/Universe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace KarmaBench;
using Vl::Core::Engine::Identifier;

constexpr int Towers = 10;
constexpr int Storeys = 4;
constexpr int Loose = 20;
constexpr int Frames = 300;
constexpr float Step = 1.0f / 30.0f;

// Where crate i of the scene starts (engine axes): the towers first, storey by storey, in two
// rows 8 m apart; then the loose crates, 1 m across, dropped from 6 m to 12 m between them.
Vector3<float> Start(int i)
{
    if (i < Towers * Storeys) {
        const int tower = i / Storeys;
        return Vector3<float>(8.0f * float(tower % 5), 1.0f + 2.0f * float(i % Storeys),
                              8.0f * float(tower / 5));
    }
    const int k = i - Towers * Storeys;
    return Vector3<float>(4.0f + 8.0f * float(k % 4), 6.0f + 0.3f * float(k), 4.0f * float(k / 4));
}

float Edge(int i)
{
    return i < Towers * Storeys ? 2.0f : 1.0f;
}

// The towers whose crates all stand where they were placed (within 0.2 m across, 0.1 m up).
template <class Position>
int Standing(Position position)
{
    int standing = 0;
    for (int tower = 0; tower < Towers; ++tower) {
        bool stands = true;
        for (int i = tower * Storeys; i < (tower + 1) * Storeys; ++i) {
            const Vector3<float> start = Start(i);
            const Vector3<float> now = position(i);
            stands = stands && std::hypot(now.x - start.x, now.z - start.z) < 0.2f &&
                     std::abs(now.y - start.y) < 0.1f;
        }
        standing += stands;
    }
    return standing;
}

// The scene through the plug-in: crates split between two universes by their index's parity
// (a tower's crates and the loose crates near it share one).
struct PluginScene {
    PluginScene()
    {
        for (int u = 0; u < 2; ++u) {
            const std::string world = "TowerWorld" + std::to_string(u);
            const std::string stone = "TowerStone" + std::to_string(u);
            universes.push_back(Make<Vl::PhysicsKarma::Universe>(world, {}));
            materials.push_back(Make<Vl::PhysicsKarma::Material>(
                stone, {{"Universe", boost::any(Identifier(world))}}));
            AddBody("TowerFloor" + std::to_string(u), u, Box<float>(-50, -1, -50, 50, 0, 50),
                    Vector3<float>(), true);
        }
        for (int i = 0; i < Towers * Storeys + Loose; ++i) {
            const float h = Edge(i) / 2.0f;
            crates.push_back(AddBody("TowerCrate" + std::to_string(i), UniverseOf(i),
                                     Box<float>(-h, -h, -h, h, h, h), Start(i), false));
        }
    }
    static int UniverseOf(int i)
    {
        return i < Towers * Storeys ? (i / Storeys) % 2 : (i - Towers * Storeys) % 2;
    }
    boost::intrusive_ptr<CrateDrawable> AddBody(const std::string& id, int u,
                                                const Box<float>& box, const Vector3<float>& at,
                                                bool fixed)
    {
        auto drawable = Make<CrateDrawable>(id, {});
        drawable->box = box;
        drawable->transform.SetTranslation(at.x, at.y, at.z);
        bodies.push_back(Make<Vl::PhysicsKarma::Body>(
            id + "Body",
            {{"Universe", boost::any(Identifier("TowerWorld" + std::to_string(u)))},
             {"Material", boost::any(Identifier("TowerStone" + std::to_string(u)))},
             {"Model", boost::any(Identifier(id))},
             {"Target", boost::any(Identifier(id))},
             {"Static", boost::any(fixed)},
             {"GeometryType", boost::any(std::string("Box"))}}));
        return drawable;
    }
    void Frame()
    {
        for (auto& universe : universes) {
            universe->Update(Step);
        }
        for (auto& body : bodies) {
            body->Update(Step);
        }
    }
    int Standing() const
    {
        return ::Standing([this](int i) {
            const float* m = crates[std::size_t(i)]->transform.Data();
            return Vector3<float>(m[12], m[13], m[14]);
        });
    }
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Universe>> universes;
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Material>> materials;
    std::vector<boost::intrusive_ptr<CrateDrawable>> crates;
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Body>> bodies;
};

// The same crates in ODE alone, split between two worlds as the plug-in's scene is between its
// universes (kit axes: z negated).
struct OdeScene {
    OdeScene()
    {
        for (OdeWorld& ode : worlds) {
            dGeomSetPosition(dCreateBox(ode.space, 100, 1, 100), 0, -0.5, 0);
        }
        for (int i = 0; i < Towers * Storeys + Loose; ++i) {
            const Vector3<float> at = Start(i);
            OdeWorld& ode = worlds[PluginScene::UniverseOf(i)];
            crates.push_back(ode.AddBox(Edge(i), at.x, at.y, -at.z));
        }
    }
    void Frame()
    {
        for (OdeWorld& ode : worlds) {
            ode.Frame(Step);
        }
        for (dBodyID body : crates) {
            benchmark::DoNotOptimize(dBodyGetPosition(body)[1]);
            benchmark::DoNotOptimize(dBodyGetRotation(body)[0]);
        }
    }
    int Standing() const
    {
        return ::Standing([this](int i) {
            const dReal* p = dBodyGetPosition(crates[std::size_t(i)]);
            return Vector3<float>(float(p[0]), float(p[1]), float(-p[2]));
        });
    }
    OdeWorld worlds[2];
    std::vector<dBodyID> crates;
};

// The processor time of this thread, in seconds: on a busy machine it tells the two runs'
// costs apart better than the wall clock.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Timing {
    double wall = 0.0;
    double processor = 0.0;
};

// Adds the run's wall-clock and processor seconds; gives the towers standing at its end.
template <class Scene>
int Run(Timing& timing)
{
    Scene scene;
    const auto start = std::chrono::steady_clock::now();
    const double processor = ThreadSeconds();
    for (int i = 0; i < Frames; ++i) {
        scene.Frame();
    }
    timing.processor += ThreadSeconds() - processor;
    timing.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return scene.Standing();
}

void BM_TowerScenePluginOverOde(benchmark::State& state)
{
    Timing plugin;
    Timing ode;
    int pluginStanding = 0;
    int odeStanding = 0;
    for (auto _ : state) {
        odeStanding = Run<OdeScene>(ode);
        pluginStanding = Run<PluginScene>(plugin);
    }
    const double simulated = double(Frames) * Step * double(state.iterations());
    state.counters["plugin_sim_s_per_s"] = simulated / plugin.wall;
    state.counters["ode_sim_s_per_s"] = simulated / ode.wall;
    state.counters["ratio"] = plugin.wall / ode.wall;
    state.counters["cpu_ratio"] = plugin.processor / ode.processor;
    state.counters["plugin_towers_standing"] = pluginStanding;
    state.counters["ode_towers_standing"] = odeStanding;
}

BENCHMARK(BM_TowerScenePluginOverOde)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
