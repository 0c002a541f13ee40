#include "Orrel/Shader/SetVariableValue.h"

#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

namespace Vl::Orrel::Shader {

template <class T>
void SetVariableValue(const VariableDesc& desc, const T& value,
                      const boost::shared_ptr<VariableSet>& set)
{
    // Found through the list directly: no reference count traffic on the per-frame path.
    IVariable* variable = nullptr;
    for (const auto& candidate : set->GetVariables()) {
        if (candidate->GetDescription().Name == desc.Name) {
            variable = candidate.get();
            break;
        }
    }
    if (variable == nullptr) {
        boost::intrusive_ptr<IVariable> created(new Variable<T>());
        VariableDesc one = desc;
        one.Size = 1;
        created->SetDescription(one);
        set->Add(created);
        variable = created.get();
    }
    // The typed path avoids the allocation of a boost::any; other classes go through SetValue,
    // which rejects a value of the wrong type.
    if (auto* typed = dynamic_cast<Variable<T>*>(variable)) {
        if (typed->GetSize() < 1) {
            // A variable without elements (loaded or described with Size 0) would otherwise be
            // written through a null array.
            VariableDesc one = typed->GetDescription();
            one.Size = 1;
            typed->SetDescription(one);
        }
        typed->GetElements()[0] = value;
    } else {
        variable->SetValue(0, boost::any(value));
    }
}

template void SetVariableValue<Vl::Core::Math::Matrix4x4<float>>(
    const VariableDesc&, const Vl::Core::Math::Matrix4x4<float>&,
    const boost::shared_ptr<VariableSet>&);
template void SetVariableValue<float>(const VariableDesc&, const float&,
                                      const boost::shared_ptr<VariableSet>&);
template void SetVariableValue<Vl::Core::Math::Vector4<float>>(
    const VariableDesc&, const Vl::Core::Math::Vector4<float>&,
    const boost::shared_ptr<VariableSet>&);

} // namespace Vl::Orrel::Shader
