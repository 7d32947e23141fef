// An exported program parameter file brought back in by the operator.
#include "app/ParameterFile.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProgramParameters parameters{};
    parameterfile::Import(FuzzFile::Write(data, size), parameters);
    return 0;
}
