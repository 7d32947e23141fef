#pragma once

#include <functional>
#include <string>

// Failures put into the shared writer's last steps, for tests that show
// what a writer does when the disk fails where it rarely does (an I/O
// error at the sync or the rename). Nothing in the program sets a hook.
namespace outputfile::faults {

enum class Step { Sync, Close, Rename };

// Called before each such step with the path the file will have; a non-zero
// result is the error the step fails with (EIO), and the step is not done.
using Hook = std::function<int(Step step, const std::string& path)>;

// Sets the hook (an empty one removes it); the previous one is returned.
Hook Set(Hook hook);

} // namespace outputfile::faults
