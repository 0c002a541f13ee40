/*
 * Keeps the current subject in one thread_local string; each CompileSubject moves the previous
 * value into itself and moves it back on destruction, so nested scopes unwind in order.
 */
#include "Orrel/Shader/CompileSubject.h"

#include <utility>

namespace Vl::Orrel::Shader {

namespace {

std::string& Subject()
{
    thread_local std::string subject;
    return subject;
}

} // namespace

CompileSubject::CompileSubject(std::string subject) : mPrevious(std::move(Subject()))
{
    Subject() = std::move(subject);
}

CompileSubject::~CompileSubject()
{
    Subject() = std::move(mPrevious);
}

const std::string& CompileSubject::Current()
{
    return Subject();
}

} // namespace Vl::Orrel::Shader
