// A program file (.prg) and the tool-string section of UserSession.txt as
// the programming dialog reads them; what a file holds is applied to the
// dialog's settings, and each value that is taken must lie in its range.
#include "platform/MessageSink.h"
#include "toolmodel/ProgramFile.h"
#include "toolmodel/ProgramSettings.h"

#include <cstdlib>

namespace {

class QuietSink : public MessageSink {
public:
    int AddMessage(int, MessageKind, unsigned, const std::string&, bool, bool, bool,
                   const std::string&) override {
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    programfile::ParseToolStringSection(text);
    programfile::ParseCommandFrame(text);
    const programfile::Contents contents = programfile::ParseProgramFile(text);
    QuietSink sink;
    ProgramSettings settings;
    if (contents.params)
        programfile::ApplyParams(*contents.params, settings, sink);
    if (contents.command)
        programfile::ApplyCommand(*contents.command, settings, sink);
    if (contents.vornC)
        programfile::ApplyVornC(*contents.vornC, settings);
    const uint32_t delay = settings.m_initialDelaySec;
    if (delay != ProgramSettings{}.m_initialDelaySec &&
        (delay < kMinInitialDelaySec || delay > kMaxInitialDelaySec))
        std::abort();
    return 0;
}
