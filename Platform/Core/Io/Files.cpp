#include "Core/Io/Files.h"

#include "Core/Io/FileStream.h"
#include "Core/Io/Url.h"

#include <sys/stat.h>

namespace Vl::Core::Io {

namespace {

// Index just past the last separator of either kind; 0 when there is none.
size_t NameStart(const std::string& fileName)
{
    size_t separator = fileName.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Index of the dot that starts the extension, or npos.
size_t ExtensionDot(const std::string& fileName)
{
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < NameStart(fileName)) {
        return std::string::npos;
    }
    return dot;
}

} // namespace

std::string ReadTextFile(const std::string& fileName)
{
    FileStream stream(fileName, FileStream::ReadAccess);
    return stream.ReadAll();
}

std::string ReadTextFile(const Url& url)
{
    return ReadTextFile(url.GetText());
}

void WriteTextFile(const std::string& fileName, const std::string& text)
{
    FileStream stream(fileName, FileStream::WriteAccess);
    stream.Write(text);
    stream.Flush();
}

int GetFileSize(const std::string& fileName)
{
    struct stat info {};
    if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return int(info.st_size);
}

bool FileExists(const std::string& fileName)
{
    struct stat info {};
    return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string GetFilenameNoPath(const std::string& fileName)
{
    return fileName.substr(NameStart(fileName));
}

std::string GetFilenameNoExt(const std::string& fileName)
{
    size_t dot = ExtensionDot(fileName);
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string GetFilenameExt(const std::string& fileName)
{
    size_t dot = ExtensionDot(fileName);
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

std::string GetFilenamePath(const std::string& fileName)
{
    return fileName.substr(0, NameStart(fileName));
}

} // namespace Vl::Core::Io
