#pragma once
// File helpers. File names may use '/' or '\' as separators; both split a path.

#include <string>

namespace Vl::Core::Io {

class Url;

// The whole file as text; throws Vl::Core::Debug::Exception naming the file when it cannot be read.
std::string ReadTextFile(const std::string& fileName);
std::string ReadTextFile(const Url& url);
// Writes the text as the whole file; throws when the file cannot be written.
void WriteTextFile(const std::string& fileName, const std::string& text);
// Replaces the file by one holding the bytes, or makes it: the bytes go to a new file beside it,
// which then takes its name, so that a failure leaves the old file as it was. A file replaced keeps
// its permissions. Throws naming the file when it cannot be written (also for a folder).
void ReplaceFile(const std::string& fileName, const std::string& bytes);
// Size in bytes; -1 when the file does not exist or cannot be read.
int GetFileSize(const std::string& fileName);
bool FileExists(const std::string& fileName);
bool IsFolder(const std::string& fileName);

// "a/b\\c.tar.gz" -> "c.tar.gz"
std::string GetFilenameNoPath(const std::string& fileName);
// Removes the last extension: "a/b.c.d" -> "a/b.c"; a dot in a folder name is not an extension.
std::string GetFilenameNoExt(const std::string& fileName);
// The last extension without its dot: "a/b.c.d" -> "d"; "" when there is none.
std::string GetFilenameExt(const std::string& fileName);
// The folder part including its last separator: "a/b\\c.x" -> "a/b\\"; "" when there is none.
std::string GetFilenamePath(const std::string& fileName);

} // namespace Vl::Core::Io
