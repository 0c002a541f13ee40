#pragma once
// What the compile pipeline is working on, for the messages of the compilers below it, which see
// only a variable set: a drawn object names itself while it compiles its sets.

#include <string>

namespace Vl::Orrel::Shader {

// Names the subject (for example "mesh 'Ball' ('sphere.xvf')") on this thread for its lifetime,
// then the one named before it again.
class CompileSubject {
public:
    explicit CompileSubject(std::string subject);
    CompileSubject(const CompileSubject&) = delete;
    CompileSubject& operator=(const CompileSubject&) = delete;
    ~CompileSubject();

    // The subject named on this thread, or "" when none is.
    static const std::string& Current();

private:
    std::string mPrevious;
};

} // namespace Vl::Orrel::Shader
