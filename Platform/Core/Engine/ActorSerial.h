#pragma once
// Telling actors apart over time: an actor created later may take the identifier, and even the
// address, of one destroyed before; its serial number is its own.

namespace Vl::Core::Engine {

class Actor;

// The serial number of a live actor: given at construction (a copy gets its own), had by no
// other actor of the process before or after. 0 for an object that is not a live actor.
unsigned long long GetSerial(const Actor& actor);

} // namespace Vl::Core::Engine
