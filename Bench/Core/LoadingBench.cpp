// Loading grows linearly with the input: an asset document of n elements read from its file
// (the XML parse alone, the whole document into chunks, and the asset import into variables),
// n actors created, each found by identifier, then destroyed, and a scene document of n actors
// loaded through the host's loader and released. Per-element and per-actor times should stay flat
// from the smallest to the largest size.

#include "Orrel/Art/AssetIo.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Data/Document.h"
#include "Core/Engine/Actor.h"
#include "Host/Scene.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// An asset document holding one set with a position variable of n elements, written once per
// size to the temporary folder.
const std::string& AssetFile(long n)
{
    static std::map<long, std::string> files;
    std::string& name = files[n];
    if (name.empty()) {
        name = "/tmp/vl-loading-bench-" + std::to_string(n) + ".xvf";
        boost::intrusive_ptr<Vl::Orrel::Shader::Variable<Vl::Core::Math::Vector3<float>>> positions(
            new Vl::Orrel::Shader::Variable<Vl::Core::Math::Vector3<float>>());
        Vl::Orrel::Shader::VariableDesc desc = Vl::Orrel::Shader::VertexPositionDesc();
        desc.Size = int(n);
        positions->SetDescription(desc);
        for (long i = 0; i < n; ++i) {
            positions->GetElements()[i] =
                Vl::Core::Math::Vector3<float>(float(i % 97), float(i % 89) + 0.5f, -float(i % 83));
        }
        auto set = boost::make_shared<Vl::Orrel::Shader::VariableSet>();
        set->Add(positions);
        Vl::Orrel::Art::VariableSetList sets{set};
        Vl::Orrel::Art::ExportAsset(sets, name);
    }
    return name;
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

void BM_XmlParserParse(benchmark::State& state)
{
    const std::string& file = AssetFile(state.range(0));
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(file.c_str(),
                                                    pugi::parse_cdata | pugi::parse_escapes |
                                                        pugi::parse_wconv_attribute |
                                                        pugi::parse_ws_pcdata |
                                                        pugi::parse_declaration));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XmlParserParse)->Apply(Sizes);

void BM_DocumentLoad(benchmark::State& state)
{
    const std::string& file = AssetFile(state.range(0));
    for (auto _ : state) {
        Vl::Core::Data::Document document;
        document.LoadDocument(file);
        benchmark::DoNotOptimize(document.GetRoot());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DocumentLoad)->Apply(Sizes);

void BM_AssetImport(benchmark::State& state)
{
    const std::string& file = AssetFile(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vl::Orrel::Art::ImportAsset(file));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AssetImport)->Apply(Sizes);

// n actors with their own identifiers: created, each found once, destroyed in creation order.
void BM_ActorsCreateFindDestroy(benchmark::State& state)
{
    const long n = state.range(0);
    std::vector<std::string> ids;
    for (long i = 0; i < n; ++i) {
        ids.push_back("Actor" + std::to_string(i));
    }
    for (auto _ : state) {
        std::vector<boost::intrusive_ptr<Vl::Core::Engine::Actor>> actors;
        actors.reserve(std::size_t(n));
        for (long i = 0; i < n; ++i) {
            actors.emplace_back(new Vl::Core::Engine::Actor());
            actors.back()->SetId(ids[std::size_t(i)]);
        }
        for (long i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(Vl::Core::Engine::FindActor(ids[std::size_t(i)]));
        }
        actors.clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ActorsCreateFindDestroy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A scene document of a universe and n transform groups in it, each with an identifier, a place
// and a turn, written once per size to the temporary folder.
const std::string& SceneFile(long n)
{
    static std::map<long, std::string> files;
    std::string& name = files[n];
    if (name.empty()) {
        name = "/tmp/vl-loading-bench-scene-" + std::to_string(n) + ".xml";
        std::ofstream out(name);
        out << "<Scene>\n  <Actor Class=\"Vl::Orrel::Dag::Universes::Universe\" Id=\"Universe\"/>\n";
        for (long i = 0; i < n; ++i) {
            out << "  <Actor Class=\"Vl::Orrel::Dag::Groups::TransformGroup\" Id=\"Place" << i
                << "\" Parent=\"Universe\" Position=\"" << i % 101 << ";0;" << i % 7
                << "\" Rotation=\"0;1;0;" << i % 360 << "\"/>\n";
        }
        out << "</Scene>\n";
    }
    return name;
}

void BM_SceneLoad(benchmark::State& state)
{
    const std::string& file = SceneFile(state.range(0));
    for (auto _ : state) {
        Vl::Host::Scene scene;
        scene.Load(file);
        benchmark::DoNotOptimize(scene.GetActorCount());
        scene.Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
