#include "app/ValidateFile.h"

#include "app/VardexApp.h"
#include "platform/UiServices.h"

std::optional<verification::Validation> RunValidateFile(CVardexApp& app) {
    // Files come from Windows users too, so either case of the extension.
    const std::string path =
        Ui().GetOpenFileName("Open", app.context.m_lastUserFolder,
                             "VARDEX LAS file (*.las *.LAS);;VARDEX TEXT file (*.txt *.TXT)");
    if (path.empty())
        return std::nullopt;
    return app.ValidateFile(path);
}
