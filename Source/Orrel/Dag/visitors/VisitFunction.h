#pragma once
// A function a scene visitor runs on every object it reaches, bound to a chain link.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Dag {
class IChainLink;
class ISceneGraphObject;
} // namespace Vl::Orrel::Dag

namespace Vl::Orrel::Dag::Visitors {

// Called with the chain link it was added with and the object; the result is not read.
using VisitFunction = boost::function<int(boost::intrusive_ptr<IChainLink>,
                                          boost::intrusive_ptr<ISceneGraphObject>)>;

} // namespace Vl::Orrel::Dag::Visitors
