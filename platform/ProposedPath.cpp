#include "platform/ProposedPath.h"

#include "platform/ProgramFolder.h"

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
    return start.back() == '/' ? start + name : start + "/" + name;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    // "a//b" is "a/b"; a folder of only slashes is the root.
    const size_t end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? std::string("/") : path.substr(0, end + 1);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace proposedpath
