#pragma once
// What a program text compiles to on the recording device, as a test scripts it.

#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Rendering/VertexElement.h"

#include <string>
#include <vector>

namespace Vl::TestSupport {

struct ProgramScript {
    // The program's uniform parameters, exactly these (GetParameters is keyed by their names).
    std::vector<Vl::Orrel::Rendering::ParameterDesc> parameters;
    // A vertex program's input elements; a fragment program answers none whatever is given.
    std::vector<Vl::Orrel::Rendering::VertexElement> elements;
    // Compile messages: when not empty the compilation fails, answering null and appending them.
    std::vector<std::string> errors;
    int passCount = 1;
};

} // namespace Vl::TestSupport
