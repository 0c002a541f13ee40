/*
 * Formats a named three-component vector as a semicolon-separated element; for example, Position
 * (1, 2, 3) gives <Position>1;2;3</Position>.
 */
#include "Orrel/Dag/TransformController/PlacementText.h"

#include <boost/format.hpp>

namespace Vl::Orrel::Dag::TransformControllers {

std::string VectorElement(const std::string& name, const Vl::Core::Math::Vector3<float>& value)
{
    return (boost::format("<%1%>%2%;%3%;%4%</%1%>") % name % value.x % value.y % value.z).str();
}

} // namespace Vl::Orrel::Dag::TransformControllers
