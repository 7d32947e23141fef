#pragma once

#include <string>

// Where a file dialog starts. The program's folders are empty until the user
// first picks one, and an empty folder joined to a name gives "/NAME": a
// proposal at the filesystem root. An empty folder means the user's working
// folder instead: the fallback the caller knows (the last data folder), else
// the home folder.
namespace proposedpath {

// folder, else fallback, else the home folder; never empty.
std::string StartFolder(const std::string& folder, const std::string& fallback = {});
// StartFolder joined with name by one '/'; an empty name gives the folder.
std::string Join(const std::string& folder, const std::string& name, const std::string& fallback = {});
// The folder of a path the user picked, to start the next dialog in: what
// stands before its last '/' (no trailing '/'; "/" for a file at the root),
// empty for a bare name. Only '/' separates: a backslash belongs to a name.
std::string FolderOf(const std::string& path);
// The file's name: what follows the path's last '/' (the whole path without
// one). As for FolderOf, a backslash belongs to the name.
std::string FileNameOf(const std::string& path);

} // namespace proposedpath
