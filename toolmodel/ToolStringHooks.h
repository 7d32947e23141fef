#pragma once

#include "link/DalkHeadRead.h"

class CTOOLS;

// The DALK head read's tool-string hooks over a tool-string container: the
// container re-creates its tools, rebuilds its string from the head's module
// map and appends the head; the module names come from its tool objects.
// The container posts a map that fits no string itself. tools must outlive
// the hooks.
DalkHeadRead::Hooks ToolStringHooks(CTOOLS& tools);
