#pragma once
// A hardware program of the recording device, built from a ProgramScript.

#include "Orrel/Rendering/IProgram.h"
#include "Support/ParameterValue.h"
#include "Support/ProgramScript.h"

#include <boost/shared_ptr.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vl::TestSupport {

struct DeviceContext;

class RecordingProgram : public Vl::Orrel::Rendering::IProgram {
public:
    RecordingProgram(boost::shared_ptr<DeviceContext> context, Type type, std::string source,
                     const ProgramScript& script);
    ~RecordingProgram() override;

    Type GetType() const override;
    const std::vector<Vl::Orrel::Rendering::VertexElement>& GetVertexElements() const override;
    int GetPassCount() const override;
    void Begin(int pass) override;
    void End() override;
    const std::map<std::string, Vl::Orrel::Rendering::ParameterDesc>& GetParameters() const override;
    void SetParameter(const std::string& name, boost::any& value) override;
    // Copies desc.count values at call time. A null float, vector or matrix pointer is logged
    // at code 2 and ignored, as is a parameter type outside the four kinds.
    void SetParameter(const Vl::Orrel::Rendering::ParameterDesc& desc, boost::any& value) override;
    void SetTextureFilter(const Vl::Orrel::Rendering::ParameterDesc& desc, Filter filter,
                          bool mipmap) override;
    void SetTextureFilter(const std::string& name, Filter filter, bool mipmap) override;

    // For tests, not recorded: the program text, the value a parameter holds now (null when
    // never set), a texture parameter's filter and mip flag (null when never set).
    const std::string& GetSource() const { return mSource; }
    Type PeekType() const { return mType; }
    const ParameterValue* GetValue(const std::string& name) const;
    const std::pair<Filter, bool>* GetFilter(const std::string& name) const;

private:
    ParameterValue Copy(const Vl::Orrel::Rendering::ParameterDesc& desc, boost::any& value) const;
    void Store(const Vl::Orrel::Rendering::ParameterDesc& desc, const ParameterValue& copy);
    void Filtered(const Vl::Orrel::Rendering::ParameterDesc& desc, Filter filter, bool mipmap);

    boost::shared_ptr<DeviceContext> mContext;
    Type mType;
    std::string mSource;
    std::vector<Vl::Orrel::Rendering::VertexElement> mElements;
    int mPassCount;
    std::map<std::string, Vl::Orrel::Rendering::ParameterDesc> mParameters;
    std::map<std::string, ParameterValue> mValues;
    std::map<std::string, std::pair<Filter, bool>> mFilters;
};

} // namespace Vl::TestSupport
