#pragma once

#include <string>

// The program folder: where the Windows program kept its text files
// (ToolList.txt, ChannelFilters.txt, UserSession.txt, the session logs) next
// to the executable. Here it is a writable per-user folder: VARDEX_HOME when
// set, else the application data folder. It is created on first use and
// seeded with the files that ship in res/ (never overwriting a file there).
namespace programfolder {

// The folder path without a trailing '/'; created and seeded on first call.
const std::string& Path();
// Why Path() could not be made a folder (the system's reason, e.g. "File
// exists" when the path is a file); "" when it is one.
std::string MakeFailure();
// Where the session log goes when the program folder cannot be made: a
// folder of this user's own under the temporary folder (TMPDIR, else /tmp),
// made on first call, that only this user can enter (mode 0700). One found
// open to others is closed to them first, and note then says so. "" when
// there is none; failure then says why.
std::string LogFallbackFolder(std::string* failure, std::string* note = nullptr);
// Path() + "/" + name.
std::string File(const std::string& name);
// Tests and start-up may point the folder elsewhere; the next Path() creates
// and seeds that folder. An empty path forgets the choice, so that the next
// Path() looks at VARDEX_HOME and the data folder again.
void SetPathForTesting(const std::string& path);
// Where the shipped res/ files are looked for (installed data folder or the
// source tree's res/ when running from a build tree).
std::string ShippedResourceFolder();
// Copies each shipped data file of `shippedFolder` that `folder` lacks into
// `folder` (creating it), never overwriting a file there. Build files, images
// and sub-folders of res/ are not data and stay behind. Returns false when the
// folder cannot be created or a missing file cannot be copied.
bool Seed(const std::string& folder, const std::string& shippedFolder);
// The user's home folder (HOME, else the password entry).
std::string HomeFolder();

} // namespace programfolder
