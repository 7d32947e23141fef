#pragma once

#include <functional>
#include <string>

// Failures put into the shared writer's last steps, for tests that show
// what a writer does when the disk fails where it rarely does (an I/O
// error at the sync or the rename, a file system without hard links). Nothing
// in the program sets a hook.
namespace outputfile::faults {

enum class Step {
    Sync,       // the file's own sync to disk
    Close,      // its close
    Mode,       // its final mode (fchmod)
    Link,       // the hard link that keeps an earlier file of a set (EPERM: no hard links, as on FAT)
    Rename,     // the rename that gives it its name
    FolderSync, // the sync of its folder once it has its name
    TakeBack,   // the rename that puts an earlier file of a failed set back
};

// Called before each such step with the path the file will have; a non-zero
// result is the error the step fails with (EIO), and the step is not done.
// A hook may also stop the process there (a kill between two renames).
using Hook = std::function<int(Step step, const std::string& path)>;

// Sets the hook (an empty one removes it); the previous one is returned.
Hook Set(Hook hook);

} // namespace outputfile::faults
