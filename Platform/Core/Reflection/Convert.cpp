/*
 * Keeps a process-wide table of value conversions, keyed by the converted names of the source and
 * target types, and uses it to convert a boost::any. Convert takes the source name from the C++
 * type the value holds and returns the value unchanged when that name is already the target's.
 * Otherwise it copies the registered function while holding the lock and calls it after the lock
 * is released. Registration and removal go through the same locked table. ConversionRegistration
 * keeps both names as strings, so its destructor can unregister without touching the type objects.
 */
#include "Core/Reflection/Convert.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeName.h"

#include <map>
#include <mutex>
#include <utility>

namespace Vl::Core::Reflection {

namespace {

// Conversions by (source name, target name). Names rather than type objects, so an entry
// never refers to a type of an unloaded library. Never destroyed: libraries unregister their
// conversions during process exit.
struct Table {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Conversion> conversions;
};

// The first call builds the table. Function-local static initialization is thread-safe, so
// concurrent first calls share one table.
Table& GetTable()
{
    static Table* table = new Table();
    return *table;
}

void Register(const Conversion& function, const std::string& from, const std::string& to)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // operator[] inserts a new pair or overwrites an existing one, which is how a later
    // registration for the same pair replaces the earlier one.
    table.conversions[{from, to}] = function;
}

void Unregister(const std::string& from, const std::string& to)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Erasing a pair that is not in the table does nothing, so removing a pair twice has no
    // effect.
    table.conversions.erase({from, to});
}

bool IsNull(const IType& type)
{
    // For Type and the null type, Equals compares names, so any type named "Null" counts as null
    // here.
    return type.Equals(NullType());
}

} // namespace

boost::any Convert(const boost::any& value, const IType& type)
{
    if (value.empty() || IsNull(type)) {
        return boost::any();
    }
    // The source name is converted the same way registered names are: a value holding an int gives
    // the same name as the registered int type, and asking for that type returns the value itself.
    const std::string from = ConvertCppTypename(value.type().name());
    if (from == type.GetName()) {
        return value;
    }
    Conversion function;
    {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.conversions.find({from, type.GetName()});
        if (found == table.conversions.end()) {
            // An unknown pair gives an empty value, the same answer a conversion gives for
            // unconvertible input.
            return boost::any();
        }
        function = found->second; // called unlocked: it may convert in turn
    }
    return function(value);
}

void RegisterConversion(const Conversion& function, const IType& from, const IType& to)
{
    // Only registrations that get past this check reach the table.
    if (IsNull(from) || IsNull(to) || !function) {
        VL_LOG(1, "Warning: Core: a conversion from " + from.GetName() + " to " + to.GetName() +
                      " was not registered: both types must be registered and the function set");
        return;
    }
    Register(function, from.GetName(), to.GetName());
}

void UnregisterConversion(const IType& from, const IType& to)
{
    Unregister(from.GetName(), to.GetName());
}

ConversionRegistration::ConversionRegistration(const Conversion& function, const IType& from,
                                               const IType& to)
    : mFrom(from.GetName()), mTo(to.GetName())
{
    RegisterConversion(function, from, to);
}

ConversionRegistration::~ConversionRegistration()
{
    // A pair involving the null type was rejected at registration, so there is nothing to remove.
    if (mFrom != NullType().GetName() && mTo != NullType().GetName()) {
        Unregister(mFrom, mTo);
    }
}

} // namespace Vl::Core::Reflection
