#include "Core/Io/Files.h"

#include "Core/Io/FileStream.h"
#include "Core/Io/Url.h"

#include "Core/Debug/Exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

void ReplaceFile(const std::string& fileName, const std::string& bytes)
{
    const auto fail = [&fileName](const std::string& why) {
        VL_THROW("Io: unable to write file '" + fileName + "': " + why);
    };
    if (IsFolder(fileName)) {
        fail("it is a folder");
    }
    // A link to an existing file is followed: the file it names is replaced, the link stays.
    std::string target = fileName;
    if (char* resolved = realpath(fileName.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    // The new content goes to a file of its own beside the target, made by an exclusive create
    // with the usual permissions (the process's mask applies), and is renamed over the target:
    // a refused or failed save leaves the old file as it was.
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = target + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        fail(std::strerror(errno));
    }
    // A replaced file keeps its permissions.
    struct stat info {};
    const bool replacing = stat(target.c_str(), &info) == 0;
    int error = 0;
    for (std::size_t written = 0; written < bytes.size() && error == 0;) {
        const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += std::size_t(count);
        } else if (count == 0 || errno != EINTR) {
            error = count == 0 ? EIO : errno;
        }
    }
    if (error == 0 && replacing && fchmod(descriptor, info.st_mode & 07777) != 0) {
        error = errno;
    }
    if (close(descriptor) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
        fail(std::strerror(error));
    }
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

bool IsFolder(const std::string& fileName)
{
    struct stat info {};
    return stat(fileName.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
