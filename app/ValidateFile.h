#pragma once

#include "platform/VerificationCode.h"

#include <optional>

class CVardexApp;

// Data/Validate File: the operator picks a LAS or text file, which is checked
// against its verification line and the outcome shown. Nothing when the
// operator cancels.
std::optional<verification::Validation> RunValidateFile(CVardexApp& app);
