/*
 * String work on paths for the file dialogs; only NameTaken asks the file system. A name typed in
 * a save dialog passes through WithDefaultExtension and then NameTaken, so the check is made on
 * the name that will be written.
 */
#include "platform/ProposedPath.h"

#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace proposedpath {

std::string StartFolder(const std::string& folder, const std::string& fallback) {
    if (!folder.empty())
        return folder;
    if (!fallback.empty())
        return fallback;
    return programfolder::HomeFolder();
}

std::string Join(const std::string& folder, const std::string& name, const std::string& fallback) {
    const std::string start = StartFolder(folder, fallback);
    if (name.empty())
        return start;
    // start is never empty, so back() has a character to read.
    return start.back() == '/' ? start + name : start + "/" + name;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    // "a//b" is "a/b"; a folder of only slashes is the root.
    const size_t end = path.find_last_not_of('/', slash);
    // For "/a//b.txt" the last '/' is at 3 and the last other character before it at 1, which
    // gives "/a".
    return end == std::string::npos ? std::string("/") : path.substr(0, end + 1);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    const std::string bare = !extension.empty() && extension.front() == '.' ? extension.substr(1) : extension;
    if (bare.empty() || path.empty())
        return path;
    const std::string name = FileNameOf(path);
    // A trailing dot counts as an extension, so "run." is kept; a leading one alone does not, so
    // ".run" with "LAS" becomes ".run.LAS".
    if (name.empty() || std::filesystem::path(name).has_extension())
        return path;
    return path + "." + bare;
}

std::string FilterExtension(const std::string& nameFilter) {
    const size_t open = nameFilter.find('(');
    // Searching from the '(' on skips a "*." in the descriptive text before it.
    const size_t pattern = nameFilter.find("*.", open == std::string::npos ? 0 : open);
    if (pattern == std::string::npos)
        return {};
    const size_t start = pattern + 2;
    const size_t end = nameFilter.find_first_of(" ;)", start);
    const std::string extension = nameFilter.substr(start, end == std::string::npos ? end : end - start);
    // "*.*" leaves "*" here, a wildcard and no usable extension.
    return extension.find_first_of("*?[") == std::string::npos ? extension : std::string();
}

bool NameTaken(const std::string& path) {
    std::error_code error;
    // symlink_status looks at a link itself, so a dangling one counts as taken; a name that cannot
    // be examined counts as free.
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string ReplaceQuestion(const std::string& path) {
    return path + " already exists.\nDo you want to replace it?";
}

} // namespace proposedpath
