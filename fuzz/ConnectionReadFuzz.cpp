// What a tool tells at connection, on an in-memory port in virtual time: the
// DALK head's registers, map, clock and directory, the VORN-M tool's
// information, and the radio modem's answers. The first bytes pick the read
// and its arguments; the rest is what arrives on the wire.
#include "link/DalkHeadRead.h"
#include "link/LinkSenders.h"
#include "link/VornMInfoRead.h"
#include "link/XbeeRadio.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolStringHooks.h"

#include "FakePort.h"
#include "FuzzInput.h"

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
    FuzzInput in(data, size);
    const uint8_t read = in.Byte();
    const uint8_t mode = in.Byte();
    std::array<uint8_t, DalkHeadRead::kAddressMapBytes> addressMap{};
    for (uint8_t& a : addressMap)
        a = in.Byte();

    VirtualClock clock;
    FakePort port(clock);
    in.FeedBursts(port);
    QuietSink sink;
    LinkSenders senders(port, clock, {[mode] { return 1 + mode % 2; }, [] { return true; }, {}});

    switch (read % 4) {
    case 0: {
        // The map turns into a string as the program's own container makes it.
        CTOOLS tools(sink);
        DalkHeadInfo info;
        DalkHeadRead(senders, port, sink, {}, ToolStringHooks(tools)).Read(1 + mode % 2, addressMap, &info);
        break;
    }
    case 1: {
        VornMInfo info;
        VornMInfoRead(senders, port, clock, sink).Read({3, 0, 2}, &info);
        break;
    }
    case 2:
        XbeeRadio(port, clock).ReadSettings();
        break;
    default:
        XbeeRadio(port, clock).Configure((mode & 1) != 0);
        break;
    }
    return 0;
}
