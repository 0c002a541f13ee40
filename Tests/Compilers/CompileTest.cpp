/*
 * Tests the shader preparation pipeline. Prepare runs the registered shader compilers in sweeps
 * until a variable set holds every required description, logging each invocation, and throws with
 * a list of what is missing when a sweep adds nothing. Three fake preprocessors are registered
 * through reflection types that expose IShaderCompiler; they count their instances and Process
 * calls in global counters, which each counting test resets first. Other tests cover the built-in
 * edge, face normal and mender compilers on the tetrahedron mesh, the description list helpers,
 * FindTechnique's choice among supported techniques, and Compile binding a prepared copy of the
 * caller's set.
 */
#include "Orrel/Shader/Compile.h"

#include "Compilers/CompileFixture.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/IShaderCompiler.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"
#include "Core/Reflection/TypeName.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using namespace CompileTesting;
using Vl::Core::Debug::Exception;
using Vl::Core::Debug::LogCapture;
using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Shader::IShaderCompiler;

namespace {

// A Set-frequency float description with the given name.
VariableDesc FloatDesc(const std::string& name, bool shareable = true)
{
    VariableDesc desc;
    desc.Name = name;
    desc.ElementType = GetTypeName<float>();
    desc.Frequency = Vl::Orrel::Shader::Frequency::Set;
    desc.Shareable = shareable;
    // Size 1 holds a single float; FindMissingDescs ignores Size anyway, as DescListHelpers
    // checks.
    desc.Size = 1;
    return desc;
}

// What the fake preprocessors saw, for every test.
struct FakeCounters {
    int created = 0;
    int processed = 0;
};
// These are globals because the pipeline constructs the fakes itself through their reflection
// types; each fake class writes to its own counter.
FakeCounters gChained;
FakeCounters gSource;
FakeCounters gBroken;
int gClones = 0;

// Every test that reads the counters starts them from zero, so the tests run in any order.
void ResetCounters()
{
    gChained = FakeCounters();
    gSource = FakeCounters();
    gBroken = FakeCounters();
    gClones = 0;
}

// A fake preprocessor: inputs and outputs by name; Process adds the outputs unless `broken`.
class FakeCompilerBase : public Vl::Core::Reflection::Object, public IShaderCompiler {
public:
    // Counting in the constructor shows how many instances the pipeline makes, separately from how
    // many of them run.
    FakeCompilerBase(FakeCounters& counters, std::vector<VariableDesc> inputs,
                     std::vector<VariableDesc> outputs, bool broken)
        : mCounters(counters), mInputs(std::move(inputs)), mOutputs(std::move(outputs)),
          mBroken(broken)
    {
        ++mCounters.created;
    }
    bool IsOptional() const override { return false; }
    const std::vector<VariableDesc>& GetInputs() const override { return mInputs; }
    const std::vector<VariableDesc>& GetOutputs() const override { return mOutputs; }
    // Adds a one-element float of value 1 for each promised output to the given set and returns
    // that same set. The broken fake counts the call but adds nothing, so its promise is not kept.
    boost::shared_ptr<VariableSet> Process(boost::shared_ptr<VariableSet>& set,
                                           const std::vector<VariableDesc>&) override
    {
        ++mCounters.processed;
        if (!mBroken) {
            for (const VariableDesc& output : mOutputs) {
                set->Add(MakeVariable<float>(output, {1.0f}));
            }
        }
        return set;
    }

private:
    // Refers to one of the global counters, which outlive every fake.
    FakeCounters& mCounters;
    std::vector<VariableDesc> mInputs;
    std::vector<VariableDesc> mOutputs;
    bool mBroken;
};

} // namespace

// Registered in this order: the chained one (needs "FakeA") before the one that makes "FakeA".
class FakeChainedCompiler : public FakeCompilerBase {
    VL_TYPE_DECLARATION(FakeChainedCompiler)
public:
    // Needs FakeA, which only FakeSourceCompiler provides, and makes FakeB.
    FakeChainedCompiler() : FakeCompilerBase(gChained, {FloatDesc("FakeA")}, {FloatDesc("FakeB")}, false) {}
    const Vl::Core::Reflection::IType& GetType() const override;
};
class FakeSourceCompiler : public FakeCompilerBase {
    VL_TYPE_DECLARATION(FakeSourceCompiler)
public:
    // Has no inputs, so it can run in the first sweep.
    FakeSourceCompiler() : FakeCompilerBase(gSource, {}, {FloatDesc("FakeA")}, false) {}
    const Vl::Core::Reflection::IType& GetType() const override;
};
// Promises "FakeNever" and never adds it.
class FakeBrokenCompiler : public FakeCompilerBase {
    VL_TYPE_DECLARATION(FakeBrokenCompiler)
public:
    // Sets the broken flag, so Process returns the set without adding FakeNever.
    FakeBrokenCompiler() : FakeCompilerBase(gBroken, {}, {FloatDesc("FakeNever")}, true) {}
    const Vl::Core::Reflection::IType& GetType() const override;
};

// Defines each fake's nested Class##Type, which derives from ClassType of the fake and adds
// IShaderCompiler as an interface. It also defines the static instance s##Class##Type and a
// GetType that returns it; the #undef keeps the macro local to these three uses.
#define FAKE_TYPE(Class)                                                                   \
    class Class::Class##Type : public Vl::Core::Reflection::ClassType<Class> {             \
    public:                                                                                \
        Class##Type() { AddInterface<IShaderCompiler>(); }                                 \
    };                                                                                     \
    Class::Class##Type Class::s##Class##Type;                                              \
    const Vl::Core::Reflection::IType& Class::GetType() const { return s##Class##Type; }
FAKE_TYPE(FakeChainedCompiler)
FAKE_TYPE(FakeSourceCompiler)
FAKE_TYPE(FakeBrokenCompiler)
#undef FAKE_TYPE

namespace {

// A float variable that counts its clones.
class CountingVariable : public Variable<float> {
public:
    // Counts before delegating, so gClones tells how many private copies Prepare made.
    boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> Clone() const override
    {
        ++gClones;
        return Variable<float>::Clone();
    }
};

// The first element is set to 7 so that a later write to a clone can be told apart from the
// original.
boost::intrusive_ptr<CountingVariable> MakeCounting(const std::string& name, bool shareable)
{
    boost::intrusive_ptr<CountingVariable> variable(new CountingVariable());
    variable->SetDescription(FloatDesc(name, shareable));
    variable->GetElements()[0] = 7.0f;
    return variable;
}

// rfind from position 0 matches only at the start, which makes it a prefix test; other log lines,
// such as the missing list, are dropped.
std::vector<std::string> InvocationLines(const LogCapture& log)
{
    std::vector<std::string> lines;
    for (const std::string& message : log.GetMessages()) {
        if (message.rfind("Invoking shader compiler: ", 0) == 0) {
            lines.push_back(message);
        }
    }
    return lines;
}

std::string Invoking(const std::string& typeName)
{
    return "Invoking shader compiler: " + typeName;
}

} // namespace

// The set holds only Existing. The first sweep can run only FakeSourceCompiler, which makes FakeA;
// the second sweep then runs FakeChainedCompiler for FakeB, even though it is registered first.
// The requirement order FakeB, FakeA does not decide the run order.
TEST(CompileTest, ChainRunsProducerThenConsumerInTwoSweeps)
{
    ResetCounters();
    LogCapture log;
    auto set = boost::shared_ptr<VariableSet>(new VariableSet());
    set->Add(MakeVariable<float>(FloatDesc("Existing"), {2.0f}));

    auto prepared = Vl::Orrel::Shader::Prepare(set, {FloatDesc("FakeB"), FloatDesc("FakeA")}, nullptr);

    EXPECT_TRUE(prepared->Contains("FakeA"));
    EXPECT_TRUE(prepared->Contains("FakeB"));
    EXPECT_EQ(InvocationLines(log),
              (std::vector<std::string>{Invoking(GetTypeName<FakeSourceCompiler>()),
                                        Invoking(GetTypeName<FakeChainedCompiler>())}));
    EXPECT_EQ(gSource.processed, 1);
    EXPECT_EQ(gChained.processed, 1);
    // One instance of every preprocessor per sweep, run or not.
    EXPECT_EQ(gChained.created, 2);
    EXPECT_EQ(gBroken.created, 2);
    // Prepare worked on a copy: the caller's set still holds only Existing.
    EXPECT_EQ(set->GetVariableCount(), 1u);
}

// Nothing is missing, so no preprocessor is invoked and nothing is logged. The two non-shareable
// variables are cloned once each, while the shareable one is kept by pointer.
TEST(CompileTest, CompleteSetRunsNothingAndClonesEachPrivateVariableOnce)
{
    ResetCounters();
    LogCapture log;
    auto shared = MakeCounting("Shared", true);
    auto first = MakeCounting("First", false);
    auto second = MakeCounting("Second", false);
    auto set = boost::shared_ptr<VariableSet>(new VariableSet());
    set->Add(first);
    set->Add(shared);
    set->Add(second);

    auto prepared = Vl::Orrel::Shader::Prepare(
        set, {FloatDesc("First"), FloatDesc("Second"), FloatDesc("Shared")}, nullptr);

    EXPECT_TRUE(log.GetEntries().empty());
    // Two clones, for First and Second; Shared is not cloned.
    EXPECT_EQ(gClones, 2);
    ASSERT_EQ(prepared->GetVariableCount(), 3u);
    // Shareable variables keep their place at the front, clones follow in order.
    EXPECT_EQ(prepared->GetVariable(0u), shared);
    EXPECT_EQ(prepared->GetVariable(1u)->GetDescription().Name, "First");
    EXPECT_EQ(prepared->GetVariable(2u)->GetDescription().Name, "Second");
    EXPECT_NE(prepared->GetVariable(1u), first);
    EXPECT_NE(prepared->GetVariable(2u), second);
    // The clone is a private copy.
    prepared->GetVariable(1u)->SetValue(0, boost::any(3.0f));
    EXPECT_EQ(first->GetElements()[0], 7.0f);
    // The caller's set is unchanged.
    ASSERT_EQ(set->GetVariableCount(), 3u);
    EXPECT_EQ(set->GetVariable(0u), first);
    EXPECT_EQ(set->GetVariable(1u), shared);
    EXPECT_EQ(set->GetVariable(2u), second);
}

// FakeBrokenCompiler runs once and adds nothing, and the pipeline stops instead of sweeping again.
// FakeNever, required twice, appears once in the logged list, framed by lines of 45 dashes.
TEST(CompileTest, SweepThatMakesNothingNewFailsWithTheMissingList)
{
    ResetCounters();
    LogCapture log;
    auto set = boost::shared_ptr<VariableSet>(new VariableSet());
    set->Add(MakeVariable<float>(FloatDesc("Existing"), {2.0f}));
    const auto required = std::vector<VariableDesc>{FloatDesc("FakeNever"), FloatDesc("FakeNever")};

    try {
        Vl::Orrel::Shader::Prepare(set, required, nullptr);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        // With a null third argument nothing follows the colon; Compile appends the shader's type
        // name there.
        EXPECT_EQ(std::string(e.what()), "Art asset data can't be compiled to required form of shader: ");
    }
    EXPECT_EQ(gBroken.processed, 1);
    EXPECT_EQ(log.GetMessages(),
              (std::vector<std::string>{Invoking(GetTypeName<FakeBrokenCompiler>()),
                                        "Due to following missing data:", "Variable desc list:",
                                        std::string(45, '-'), "FakeNever", std::string(45, '-'),
                                        "Variable desc list end:"}));
    EXPECT_EQ(set->GetVariableCount(), 1u);
}

// A second texture coordinate set cannot be made from a mesh of positions and triangles. The
// mender is the first compiler invoked, at most one more follows, and the log names
// VertexTexCoord1 as missing.
TEST(CompileTest, MenderThatCannotMakeTheWantedTextureSetEnds)
{
    LogCapture log;
    auto set = MeshSet(Tetrahedron());
    const auto required = std::vector<VariableDesc>{
        Vl::Orrel::Shader::VertexPositionDesc(), Vl::Orrel::Shader::VertexTexCoordDesc(1)};

    EXPECT_THROW(Vl::Orrel::Shader::Prepare(set, required, nullptr), Exception);
    const std::vector<std::string> invoked = InvocationLines(log);
    ASSERT_FALSE(invoked.empty());
    EXPECT_LE(invoked.size(), 2u);
    EXPECT_EQ(invoked.front(), Invoking("MenderCompiler"));
    EXPECT_TRUE(log.Contains(1, "Due to following missing data:"));
    EXPECT_TRUE(log.Contains(1, "VertexTexCoord1"));
    EXPECT_EQ(set->GetVariableCount(), 2u);
}

// On the tetrahedron the edge compiler runs before the face normal compiler, and the prepared set
// gains EdgeList and FaceNormalList.
TEST(CompileTest, EdgeAndFaceNormalCompilersCompleteAShadowVolumeSet)
{
    LogCapture log;
    auto set = MeshSet(Tetrahedron());
    const auto required = std::vector<VariableDesc>{
        Vl::Orrel::Shader::EdgeListDesc(), Vl::Orrel::Shader::EdgeTriangleListDesc(),
        Vl::Orrel::Shader::FaceNormalListDesc(), Vl::Orrel::Shader::WorldMatrixDesc()};

    auto prepared = Vl::Orrel::Shader::Prepare(set, required, nullptr);

    EXPECT_EQ(InvocationLines(log), (std::vector<std::string>{Invoking("EdgeCompiler"),
                                                              Invoking("FaceNormalCompiler")}));
    EXPECT_TRUE(prepared->Contains("EdgeList"));
    EXPECT_TRUE(prepared->Contains("FaceNormalList"));
    EXPECT_FALSE(prepared->Contains("WorldMatrix")); // External: supplied when drawn
    EXPECT_EQ(set->GetVariableCount(), 2u);
}

// Marking the positions Dynamic stops them from counting as input, so no compiler qualifies and
// Prepare throws before invoking any.
TEST(CompileTest, DynamicInputDoesNotCountAsPresent)
{
    LogCapture log;
    auto set = MeshSet(Tetrahedron());
    VariableDesc dynamicPositions = set->GetVariable(0u)->GetDescription();
    dynamicPositions.Dynamic = true;
    set->GetVariable(0u)->SetDescription(dynamicPositions);

    EXPECT_THROW(Vl::Orrel::Shader::Prepare(set, {Vl::Orrel::Shader::FaceNormalListDesc()}, nullptr),
                 Exception);
    EXPECT_TRUE(InvocationLines(log).empty());
}

TEST(CompileTest, DescListHelpers)
{
    using namespace Vl::Orrel::Shader;
    VariableDesc a = FloatDesc("A");
    VariableDesc external = FloatDesc("E");
    external.External = true;
    VariableDesc otherType = a;
    otherType.ElementType = GetTypeName<unsigned int>();
    VariableDesc otherFrequency = a;
    otherFrequency.Frequency = Frequency::Vertex;
    VariableDesc otherSize = a;
    otherSize.Size = 99;

    // Duplicates are removed and the first occurrence is kept; the same name with another element
    // type counts as a different description.
    EXPECT_EQ(TrimVariableDescList({a, otherType, a}), (std::vector<VariableDesc>{a, otherType}));
    // External is never missing; another type or frequency is missing; Size does not matter.
    EXPECT_EQ(FindMissingDescs({external, a, a, otherType, otherFrequency}, {otherSize}),
              (std::vector<VariableDesc>{otherType, otherFrequency}));

    VariableDesc dynamicA = a;
    dynamicA.Dynamic = true;
    // The first list is what is present and the second what is needed; an empty need is satisfied.
    EXPECT_TRUE(InputsAvailable({}, {}));
    // Each needed description must be matched by a non-dynamic entry of the same description; a
    // dynamic entry alone does not count.
    EXPECT_TRUE(InputsAvailable({dynamicA, a}, {a}));
    EXPECT_FALSE(InputsAvailable({dynamicA}, {a}));
    EXPECT_FALSE(InputsAvailable({a}, {a, otherType}));
}

namespace {

// Reports a fixed support flag and fixed requirements; Bind keeps the set it was given and returns
// no compiled object.
class FakeTechnique : public Vl::Orrel::Shader::ITechnique {
public:
    FakeTechnique(bool supported, std::vector<VariableDesc> required)
        : mSupported(supported), mRequired(std::move(required)) {}
    const std::vector<VariableDesc>& GetRequirements() const override { return mRequired; }
    bool IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>&) override { return mSupported; }
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<VariableSet>& set, boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>&) override
    {
        bound = set;
        return nullptr;
    }
    boost::shared_ptr<VariableSet> bound;

private:
    bool mSupported;
    std::vector<VariableDesc> mRequired;
};

// Exposes a public technique list that each test fills.
class FakeShader : public Vl::Orrel::Shader::IShader {
public:
    const std::string& GetDescription() const override { return mDescription; }
    const std::vector<VariableDesc>& GetRequirements() const override { return mRequired; }
    const std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ITechnique>>& GetTechniques() const override
    {
        return techniques;
    }
    std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ITechnique>> techniques;

private:
    std::string mDescription = "fake";
    std::vector<VariableDesc> mRequired;
};

} // namespace

// The index counts only supported techniques: with unsupported, first and second, index 0 gives
// first and 1 gives second. Indices 5 and -1 fall outside that range and fall back to the first
// supported technique.
TEST(CompileTest, FindTechniqueChoosesAmongSupportedOnes)
{
    boost::intrusive_ptr<FakeShader> fake(new FakeShader());
    boost::intrusive_ptr<FakeTechnique> first(new FakeTechnique(true, {}));
    boost::intrusive_ptr<FakeTechnique> unsupported(new FakeTechnique(false, {}));
    boost::intrusive_ptr<FakeTechnique> second(new FakeTechnique(true, {}));
    fake->techniques = {unsupported, first, second};
    boost::intrusive_ptr<Vl::Orrel::Shader::IShader> shader(fake);
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device;

    const struct {
        int index;
        Vl::Orrel::Shader::ITechnique* expected;
    } cases[] = {{0, first.get()}, {1, second.get()}, {5, first.get()}, {-1, first.get()}};
    for (const auto& c : cases) {
        EXPECT_EQ(Vl::Orrel::Shader::FindTechnique(shader, device, c.index).get(), c.expected)
            << "index " << c.index;
    }

    // With no supported technique FindTechnique throws, and the exception records the file and
    // line it came from.
    fake->techniques = {unsupported};
    try {
        Vl::Orrel::Shader::FindTechnique(shader, device, 0);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to find a valid shader technique for the given hardware.");
        EXPECT_EQ(e.GetFile(), "Orrel\\Shader\\Utility");
        EXPECT_EQ(e.GetLine(), 130);
    }
}

// Compile prepares the set against the chosen technique's requirements and binds the result: a new
// set holding FaceNormalList, not the caller's set. An empty set cannot supply the mesh data, so
// that call fails with a message ending in the shader's type name.
TEST(CompileTest, CompileBindsThePreparedSetAndNamesTheShaderOnFailure)
{
    LogCapture log;
    boost::intrusive_ptr<FakeShader> fake(new FakeShader());
    boost::intrusive_ptr<FakeTechnique> technique(
        new FakeTechnique(true, {Vl::Orrel::Shader::FaceNormalListDesc()}));
    fake->techniques = {technique};
    boost::intrusive_ptr<Vl::Orrel::Shader::IShader> shader(fake);
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device;
    auto set = MeshSet(Tetrahedron());

    Vl::Orrel::Shader::Compile(shader, set, device, 0, true);
    ASSERT_TRUE(technique->bound);
    EXPECT_NE(technique->bound, set);
    EXPECT_TRUE(technique->bound->Contains("FaceNormalList"));

    auto bare = boost::shared_ptr<VariableSet>(new VariableSet());
    try {
        Vl::Orrel::Shader::Compile(shader, bare, device, 0, true);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Art asset data can't be compiled to required form of shader: " +
                      Vl::Core::Reflection::ConvertCppTypename(typeid(FakeShader).name()));
    }
}
