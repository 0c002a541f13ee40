#pragma once
// An art importer: turns one art file (or stream) into prepared variable sets, one per material.

#include "Core/Reflection/IUnknown.h"

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Core::Io {
class Stream;
}

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Art {

using VariableSetList = std::vector<boost::shared_ptr<Vl::Orrel::Shader::VariableSet>>;

// Implemented by reflected classes (Object + IImporter) whose type lists IImporter; they are
// found by file extension among all registered types (ImportAsset).
class IImporter : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: the importer reads from a file name.
    virtual bool CanReadFile() = 0;
    // Slot 1: the importer reads from a stream.
    virtual bool CanReadStream() = 0;
    // Slot 2: the file extensions it reads, without a leading dot, compared exactly.
    virtual const std::vector<std::string>& GetExtensions() = 0;
    // Slot 3: reads the file; throws Vl::Core::Debug::Exception when it cannot.
    virtual VariableSetList Import(const std::string& fileName) = 0;
    // Slot 4: reads the stream; extension says what kind of data it holds.
    virtual VariableSetList Import(Vl::Core::Io::Stream& stream, const std::string& extension) = 0;
};

} // namespace Vl::Orrel::Art
