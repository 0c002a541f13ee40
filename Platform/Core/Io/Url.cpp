/*
 * Takes a Url's extension by the file-name rules, so a dot in a folder name is none.
 */
#include "Core/Io/Url.h"

#include "Core/Io/Files.h"

namespace Vl::Core::Io {

std::string Url::GetExtension() const
{
    return GetFilenameExt(mText);
}

} // namespace Vl::Core::Io
