/*
 * Builds a Program by running the stages in a fixed order, each taking the previous result: -D
 * options feed the preprocessor, its text goes to the lexer, and the tokens go to the parser. The
 * type check then finds the entry function in the tree, and the code generator turns tree and
 * entry into the executable, whose generator state Reflection::Build reads for the parameter tree.
 * Any stage may throw CompileError, and then no Program exists. The other methods only read these
 * results.
 */
#include "Cg/Program.h"

#include "Cg/CodeGen.h"
#include "Cg/CompileError.h"
#include "Cg/Lexer.h"
#include "Cg/Parser.h"
#include "Cg/Preprocessor.h"
#include "Cg/TypeCheck.h"

#include <algorithm>

namespace Cg {

namespace {
// Declared ahead because its definition follows the constructor.
int ShaderModel(CGprofile profile);
}

Program::Program(const std::string& source, const std::string& entry, bool vertex,
                 const std::vector<std::string>& options, CGprofile profile)
    : mSource(source), mEntry(entry.empty() ? "main" : entry)
{
    Preprocessor preprocessor;
    for (const std::string& option : options) {
        // "-DNAME" defines NAME as 1, and "-DNAME=value" takes everything after the first '=' as
        // the body, so "-DN=a=b" gives N the body "a=b". A bare "-D" and all other options are
        // skipped.
        if (option.compare(0, 2, "-D") == 0 && option.size() > 2) {
            const size_t eq = option.find('=');
            if (eq == std::string::npos) {
                preprocessor.Define(option.substr(2), "1");
            } else {
                preprocessor.Define(option.substr(2, eq - 2), option.substr(eq + 1));
            }
        }
    }
    const std::vector<Token> tokens = Lexer::Run(preprocessor.Run(source));
    std::unique_ptr<TranslationUnit> unit = Parser(tokens).Run();
    TypeCheck check;
    // A missing entry is reported at the last line of the text.
    const int lines = int(std::count(source.begin(), source.end(), '\n')) +
                      (source.empty() || source.back() != '\n' ? 1 : 0);
    const FunctionDecl* main = check.Run(*unit, mEntry, std::max(lines, 1));
    CodeGen generator;
    mExecutable = generator.Run(*unit, *main, vertex, ShaderModel(profile));
    mParameters = Reflection::Build(generator, this);
    // The shadow copy starts as four zeroed floats per constant register the code uses;
    // ProgramBinding uploads it.
    mConstants.assign(size_t(mExecutable->constantRegisters) * 4, 0.0f);
}

Program::~Program() = default;

namespace {

// The shader model of a profile as major * 10 + minor, 2.x counting as 21.
int ShaderModel(CGprofile profile)
{
    switch (profile) {
    case CG_PROFILE_VS_1_1: return 11;
    case CG_PROFILE_VS_2_0: return 20;
    case CG_PROFILE_VS_2_X: return 21;
    case CG_PROFILE_PS_1_1: return 11;
    case CG_PROFILE_PS_1_2: return 12;
    case CG_PROFILE_PS_1_3: return 13;
    case CG_PROFILE_PS_2_0: return 20;
    case CG_PROFILE_PS_2_X: return 21;
    // Every other profile, CG_PROFILE_UNKNOWN included, allows shader model 3.0.
    default: return 30;
    }
}

// Depth-first search that returns the first exact match. A parameter's elements and members are
// searched only when name begins with its name, so "light.color" descends into "light".
Parameter* Find(const std::vector<std::unique_ptr<Parameter>>& list, const std::string& name)
{
    for (const auto& p : list) {
        if (p->name == name) {
            return p.get();
        }
        if (name.compare(0, p->name.size(), p->name) == 0) {
            if (Parameter* found = Find(p->elements, name)) {
                return found;
            }
            if (Parameter* found = Find(p->members, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Pre-order traversal: each parameter is visited before its elements, and its elements before its
// members.
void Visit(const std::vector<std::unique_ptr<Parameter>>& list, void (*visit)(Parameter*, void*),
           void* data)
{
    for (const auto& p : list) {
        visit(p.get(), data);
        Visit(p->elements, visit, data);
        Visit(p->members, visit, data);
    }
}

} // namespace

Parameter* Program::FindParameter(const std::string& name) const
{
    return Find(mParameters, name);
}

void Program::ForEachParameter(void (*visit)(Parameter*, void*), void* data) const
{
    Visit(mParameters, visit, data);
}

std::vector<IoBinding> Program::GetVertexInputs() const
{
    std::vector<IoBinding> inputs;
    // A pixel program has no vertex inputs, so the result is empty.
    if (!mExecutable->vertex) {
        return inputs;
    }
    for (const IoBinding& b : mExecutable->inputs) {
        // The order of mExecutable->inputs is kept, and only referenced bindings are copied.
        if (b.referenced) {
            inputs.push_back(b);
        }
    }
    return inputs;
}

} // namespace Cg
