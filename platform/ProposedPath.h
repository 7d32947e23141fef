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

// The name a save dialog will write: a file name typed without an
// extension gets the dialog's default one (given without its dot, as
// "LAS"); a name with one, or an empty extension, is kept as typed.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);
// The extension of a name filter's first pattern, without its dot:
// "txt" from "TXT ASCII files (*.txt)", "" when it has none ("*", "*.*").
std::string FilterExtension(const std::string& nameFilter);
// Something stands under the name (a file, a folder, a link, even one that
// leads nowhere): writing there replaces or is refused, so the operator is
// asked first.
bool NameTaken(const std::string& path);
// The question a save dialog asks before it replaces a file.
std::string ReplaceQuestion(const std::string& path);

} // namespace proposedpath
