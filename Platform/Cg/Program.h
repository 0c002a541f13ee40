#pragma once
// One compiled program: runs the stages (preprocessor, lexer, parser, type check, code generation,
// reflection) once and owns the result: the executable code, the parameters and the vertex inputs.
// Also keeps the program's uniform values (shadowed constant registers) for the Direct3D layer.

#include "Cg/Executable.h"
#include "Cg/Reflection.h"

#include <memory>
#include <string>
#include <vector>

namespace Cg {

class Program {
public:
    // Throws CompileError. entry empty means "main"; options are compiler arguments, of which
    // "-DNAME" and "-DNAME=value" define macros and the rest are accepted and ignored. The
    // profile decides what the program may use (CG_PROFILE_UNKNOWN: everything of version 3.0).
    Program(const std::string& source, const std::string& entry, bool vertex,
            const std::vector<std::string>& options = {},
            CGprofile profile = CG_PROFILE_UNKNOWN);
    ~Program();

    bool IsVertex() const { return mExecutable->vertex; }
    const std::string& GetSource() const { return mSource; }
    const std::string& GetEntry() const { return mEntry; }
    std::shared_ptr<const Executable> GetExecutable() const { return mExecutable; }

    const std::vector<std::unique_ptr<Parameter>>& GetParameters() const { return mParameters; }
    // Top-level or nested name ("light.color", "M[1][2]"); null when there is none.
    Parameter* FindParameter(const std::string& name) const;
    // Every parameter of the program, nested ones included (for handle checks).
    void ForEachParameter(void (*visit)(Parameter*, void*), void* data) const;

    // The referenced varying inputs of a vertex program, in declaration order (struct members
    // flattened): each becomes one element of the vertex declaration. Unused inputs are left out,
    // so a mesh never has to supply data the program does not read.
    std::vector<IoBinding> GetVertexInputs() const;

    // Shadowed constant registers (4 floats each), uploaded when the program is bound.
    std::vector<float>& GetConstants() { return mConstants; }
    const std::vector<float>& GetConstants() const { return mConstants; }

    // Runtime bookkeeping: the context that owns the program and the profile it was made for.
    CGprofile profile = CG_PROFILE_UNKNOWN;
    CGcontext context = nullptr;

private:
    std::string mSource;
    std::string mEntry;
    std::shared_ptr<Executable> mExecutable;
    std::vector<std::unique_ptr<Parameter>> mParameters;
    std::vector<float> mConstants;
};

} // namespace Cg
