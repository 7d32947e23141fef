/*
 * Finds interface boxes, opens one of them or a COM port, and moves bytes over it within time
 * limits. Incoming bytes go from the descriptor into m_rx through Drain, and TakeBuffered hands
 * them out from m_rxHead; ReadUntil alternates the two with WaitReadable until it has enough or
 * the deadline passes. Writes go straight to the descriptor. m_isUsb decides which time-outs apply
 * and what Write returns, so it has to be right before ApplyTimeouts, Read or Write runs.
 * OpenByIndex works on the list left by the last EnumerateDevices, while Open searches afresh.
 */
#include "link/Serial.h"

#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/StopSignals.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// The USB bridge of every interface box kind.
constexpr uint16_t kBoxVendorId = 0x10C4;
constexpr uint16_t kBoxProductId = 0xEA61;

// Box time-outs after an open and after ApplyTimeouts.
constexpr int kOpenTimeoutMs = 2000;
constexpr int kAppliedTimeoutMs = 1000;
// Windows would block for ever on a COM port whose time-outs were never set;
// nothing here may hang, so such a read or write gives up after this long.
constexpr int kUnsetTimeoutMs = 2000;
// In a read time-out field this value is not a duration: Read takes it as a mode switch or as
// zero.
constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

int64_t NowMs() {
    return Clock::System().NowMs();
}

// The sum is made in 64 bits so that it cannot wrap, then capped. 10 ms x 100 bytes + 500 gives
// 1500; 4,000,000 x 1000 gives INT_MAX. The count must not be negative, which Read and Write check
// first.
uint32_t SaturatedTotal(uint32_t multiplier, int count, uint32_t constant) {
    uint64_t total = uint64_t(multiplier) * uint64_t(count) + constant;
    return total > INT_MAX ? uint32_t(INT_MAX) : uint32_t(total);
}

} // namespace

// A serial number outside the list counts as BOX_DALKB, the same kind OpenCom sets for a COM port.
BoxType BoxTypeOfSerial(int serialNumber) {
    switch (serialNumber) {
    case 1032:
        return BOX_DALKC;
    case 1044:
        return BOX_VORNM;
    case 1045:
        return BOX_VORNM_WIRELESS;
    default:
        return BOX_DALKB;
    }
}

Serial::~Serial() {
    Close();
}

// Orders names with digit runs compared as numbers, so "ttyUSB2" comes before "ttyUSB10". Two
// different names never compare as equal, which gives the sorted box list one definite order.
bool Serial::DeviceNameLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = std::isdigit(static_cast<unsigned char>(a[i]));
        bool db = std::isdigit(static_cast<unsigned char>(b[j]));
        if (da && db) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            // For a run of zeros the search finds nothing, and the min turns that into erasing the
            // whole run. "0" and "00" thus both become empty and compare as equal here.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare correctly as text. Nothing is converted, so a very long run cannot overflow.
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left goes first: "ttyS" before
    // "ttyS1".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Reached when the names differ in leading zeros alone, or not at all: "tty02" goes before
    // "tty2" by plain text order.
    return a < b;
}

std::string Serial::Trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// Clamps instead of casting, because a long can be wider than an int. A cast of 4294968328 would
// give 1032 and pass for a known box.
int Serial::ParseSerialNumber(const std::string& text) {
    const long value = numbers::ParseLong(text, nullptr, 0);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// Positions in the returned list serve as box indexes for OpenByIndex and Open, so the final sort
// matters to callers. A box plugged in or pulled out can shift the indexes between two calls.
std::vector<Serial::Box> Serial::FindBoxes() {
    std::vector<Box> boxes;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.hasVendorIdentifier() && info.vendorIdentifier() == kBoxVendorId &&
            info.hasProductIdentifier() && info.productIdentifier() == kBoxProductId)
            boxes.push_back({info.systemLocation().toStdString(), info.serialNumber().toStdString()});
    }
    // Stand-ins for boxes (the tool simulator, a box behind another adapter):
    // the environment's serial number wins over a bridge found on the same path.
    if (const char* named = std::getenv("VARDEX_BOXES")) {
        // The list reads like "/dev/ttyUSB0=1044; /tmp/sim=1032". Entries without "=" or with an
        // empty path are passed over; an empty serial number is kept.
        std::string list = named;
        size_t pos = 0;
        while (pos <= list.size()) {
            size_t end = list.find(';', pos);
            if (end == std::string::npos)
                end = list.size();
            std::string entry = Trimmed(list.substr(pos, end - pos));
            // Splitting at the last "=" lets the path itself contain one.
            size_t eq = entry.rfind('=');
            if (eq != std::string::npos) {
                std::string path = Trimmed(entry.substr(0, eq));
                std::string serial = Trimmed(entry.substr(eq + 1));
                if (!path.empty()) {
                    auto same = std::find_if(boxes.begin(), boxes.end(),
                                             [&](const Box& b) { return b.path == path; });
                    if (same != boxes.end())
                        same->serialText = serial;
                    else
                        boxes.push_back({path, serial});
                }
            }
            pos = end + 1;
        }
    }
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const Box& a, const Box& b) { return DeviceNameLess(a.path, b.path); });
    return boxes;
}

// Reads "baud,parity,data bits,stop bits". Fields left out or empty keep the value already in
// *line: "9600,e,,2" changes everything but the data bits. The work is done on a copy, so a
// refused text leaves *line untouched.
bool Serial::ParseLineMode(const std::string& modeText, tty::LineSettings* line) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (true) {
        size_t end = modeText.find(',', pos);
        fields.push_back(
            Trimmed(modeText.substr(pos, end == std::string::npos ? std::string::npos : end - pos)));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    // The loop above stores at least one field even for an empty text, so fields[0] exists.
    if (fields.size() > 4 || fields[0].empty())
        return false;
    tty::LineSettings parsed = *line;
    const std::string& baud = fields[0];
    // Nine digits at most keep the value within 32 bits, and the digit test turns away signs that
    // strtoul would accept.
    if (baud.size() > 9 ||
        !std::all_of(baud.begin(), baud.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    parsed.baud = uint32_t(std::strtoul(baud.c_str(), nullptr, 10));
    if (parsed.baud == 0)
        return false;
    if (fields.size() > 1 && !fields[1].empty()) {
        if (fields[1].size() != 1)
            return false;
        char p = char(std::tolower(static_cast<unsigned char>(fields[1][0])));
        if (std::strchr("neoms", p) == nullptr)
            return false;
        parsed.parity = p;
    }
    if (fields.size() > 2 && !fields[2].empty()) {
        if (fields[2].size() != 1 || fields[2][0] < '5' || fields[2][0] > '8')
            return false;
        parsed.dataBits = fields[2][0] - '0';
    }
    if (fields.size() > 3 && !fields[3].empty()) {
        // A terminal has no one-and-a-half stop bits; the UART sends 1.5 for
        // a 5-bit frame when asked for 2.
        if (fields[3] == "1")
            parsed.stopBits = 1;
        else if (fields[3] == "1.5" || fields[3] == "2")
            parsed.stopBits = 2;
        else
            return false;
    }
    *line = parsed;
    return true;
}

// Rebuilds m_boxes and m_serials in step: entry i of both is the same box, which OpenByIndex
// relies on. The count is capped at 255 because 256 would become 0 in a uint8_t.
uint8_t Serial::EnumerateDevices() {
    m_deviceCount = 0;
    m_boxes = FindBoxes();
    m_serials.clear();
    for (const Box& box : m_boxes)
        m_serials.push_back(ParseSerialNumber(box.serialText));
    m_deviceCount = uint8_t(std::min<size_t>(m_boxes.size(), 255));
    return m_deviceCount;
}

// Callers close the earlier link first, since m_fd is overwritten here, and set m_boxType
// themselves afterwards. A failed open leaves the descriptor and buffer as they were.
bool Serial::OpenBox(const Box& box, uint32_t baud) {
    int fd = tty::OpenRaw(box.path);
    if (fd < 0) {
        m_lastErrors = uint32_t(errno);
        return false;
    }
    // A refused speed is noted in m_lastErrors but does not stop the open.
    if (!tty::SetSpeed(fd, baud))
        m_lastErrors = uint32_t(errno);
    m_fd = fd;
    m_openPath = box.path;
    m_rx.clear();
    m_rxHead = 0;
    m_isUsb = 1;
    m_isOpen = 1;
    m_usbReadTimeoutMs = kOpenTimeoutMs;
    m_usbWriteTimeoutMs = kOpenTimeoutMs;
    return true;
}

// Needs an EnumerateDevices call beforehand. An open link is closed even if the new open then
// fails, and there is no fallback to the COM port.
bool Serial::OpenByIndex(uint32_t baud, int index) {
    if (m_isOpen || m_fd >= 0)
        Close();
    // Just the low byte of the index counts: 256 selects box 0 and -1 selects 255.
    size_t i = uint8_t(index);
    if (i >= m_boxes.size() || !OpenBox(m_boxes[i], baud))
        return false;
    // Only the box actually opened tells the kind.
    m_boxType = BoxTypeOfSerial(m_serials[i]);
    return true;
}

// Chooses a box by the index in *ioIndex, or by exact serial text, in which case the index found
// is written back. With no match, or when the box does not open, the COM port is tried instead.
bool Serial::Open(uint32_t baud, bool bySerial, char* ioIndex, const char* serialText) {
    if (m_isOpen || m_fd >= 0)
        Close();
    m_isUsb = 0;
    m_boxType = BOX_DALKB;
    std::vector<Box> boxes = FindBoxes();
    if (!boxes.empty()) {
        // One past the end stands for "no box chosen" and fails the range test below.
        size_t index = boxes.size();
        if (!bySerial) {
            // Read as unsigned, so an index above 127 does not turn negative where char is signed.
            index = ioIndex ? static_cast<unsigned char>(*ioIndex) : 0;
        } else if (serialText) {
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].serialText == serialText) {
                    index = i;
                    if (ioIndex)
                        *ioIndex = char(i);
                    break;
                }
            }
        }
        if (index < boxes.size() && OpenBox(boxes[index], baud)) {
            m_boxType = BoxTypeOfSerial(ParseSerialNumber(boxes[index].serialText));
            return true;
        }
    }
    return OpenCom();
}

// COM ports count from 1 and the terminals from 0, so port 1 is /dev/ttyS0. A path in m_comPath
// takes precedence.
std::string Serial::ComPortPath() const {
    if (!m_comPath.empty())
        return m_comPath;
    return "/dev/ttyS" + std::to_string(m_comPort - 1);
}

bool Serial::OpenCom() {
    int fd = tty::OpenRaw(ComPortPath());
    if (fd < 0) {
        m_lastErrors = uint32_t(errno);
        m_isOpen = 0;
        return false;
    }
    m_fd = fd;
    m_openPath = ComPortPath();
    m_rx.clear();
    m_rxHead = 0;
    tty::Flush(fd);
    // A COM port is a DALK-B link whatever boxes were looked at before.
    m_boxType = BOX_DALKB;
    m_isUsb = 0;
    m_isOpen = 1;
    // Has to follow the clearing of m_isUsb, or the box time-outs would be set and m_comTimeouts
    // left as it was.
    ApplyTimeouts();
    return true;
}

// Starts from the terminal's present settings so that fields left out of the text keep them. The
// result stays in m_dcb until ApplyLineSettings sends it to the terminal.
bool Serial::SetLineMode(const std::string& modeText) {
    if (m_fd >= 0)
        tty::GetLine(m_fd, &m_dcb);
    ParseLineMode(modeText, &m_dcb);
    return true;
}

bool Serial::ApplyLineSettings() {
    if (m_fd < 0)
        return false;
    if (!tty::SetLine(m_fd, m_dcb)) {
        m_lastErrors = uint32_t(errno);
        return false;
    }
    return true;
}

// The COM time-out members take effect when they are copied here; changing one later does not
// alter Read or Write until the next call.
void Serial::ApplyTimeouts() {
    if (m_isUsb) {
        m_usbReadTimeoutMs = kAppliedTimeoutMs;
        m_usbWriteTimeoutMs = kAppliedTimeoutMs;
    } else {
        m_comTimeouts = {m_readIntervalTimeout, m_readTimeoutMultiplier, m_readTimeoutConstant,
                         m_writeTimeoutMultiplier, m_writeTimeoutConstant};
    }
}

// Moves whatever the kernel holds into m_rx without waiting for more. False means no open
// descriptor or a failed read; bytes read before the failure stay in m_rx.
bool Serial::Drain() {
    if (m_fd < 0)
        return false;
    // Used-up bytes are dropped when nothing else is left, or when they pass 64 KiB and half the
    // buffer. With 70000 used of 100000, 30000 bytes move; with 70000 of 200000 nothing moves yet.
    if (m_rxHead == m_rx.size()) {
        m_rx.clear();
        m_rxHead = 0;
    } else if (m_rxHead > 65536 && m_rxHead > m_rx.size() / 2) {
        m_rx.erase(m_rx.begin(), m_rx.begin() + std::ptrdiff_t(m_rxHead));
        m_rxHead = 0;
    }
    uint8_t chunk[4096];
    while (true) {
        ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_rx.insert(m_rx.end(), chunk, chunk + n);
            continue;
        }
        if (n == 0)
            return true; // nothing more just now (raw mode, no minimum)
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        m_lastErrors = uint32_t(errno);
        return false;
    }
}

// True means bytes can be read now; time-out, stop request and failure all give false. The
// remaining time is worked out again after an interrupted poll, so signals cannot stretch the
// wait.
bool Serial::WaitReadable(int64_t deadlineMs) {
    while (true) {
        int64_t left = deadlineMs - NowMs();
        if (left <= 0 || stopsignals::Requested())
            return false;
        // The end of the session cuts the wait short: no reply is waited for
        // once the program stops, as if the time-out had passed.
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {stopsignals::Descriptor(), POLLIN, 0}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        int r = ::poll(fds, count, int(std::min<int64_t>(left, INT_MAX)));
        const pollfd& p = fds[0];
        if (r < 0) {
            if (errno == EINTR)
                continue;
            m_lastErrors = uint32_t(errno);
            return false;
        }
        // If bytes and the stop signal arrive together, the bytes win and can still be read.
        if (r == 0 || (count == 2 && fds[1].revents != 0 && p.revents == 0))
            return false;
        // Hung up or failed (a box pulled out): the kernel flags such a
        // terminal readable for ever while every read gives nothing, so a
        // wait for bytes would spin out its whole time-out. Nothing more will
        // come.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) || !(p.revents & POLLIN)) {
            m_lastErrors = EIO;
            return false;
        }
        return true;
    }
}

// Moves m_rxHead on instead of erasing, leaving the clean-up to Drain. The count must not be
// negative, as it would become a huge size_t.
int Serial::TakeBuffered(uint8_t* buffer, int count) {
    size_t n = std::min(Buffered(), size_t(count));
    if (n > 0) {
        std::memcpy(buffer, m_rx.data() + m_rxHead, n);
        m_rxHead += n;
    }
    return int(n);
}

// Returns once count bytes are there, or fewer when time runs out or the link fails. The gap limit
// starts with the first byte: with intervalMs 50, a byte at 200 ms followed by silence ends the
// read at about 250 ms, however late the deadline.
int Serial::ReadUntil(uint8_t* buffer, int count, int64_t deadlineMs, bool firstByteEnds, int intervalMs) {
    int got = TakeBuffered(buffer, count);
    int64_t lastByteMs = NowMs();
    while (got < count) {
        // What came before a failure is still the caller's.
        const bool alive = Drain();
        int n = TakeBuffered(buffer + got, count - got);
        if (n > 0) {
            got += n;
            lastByteMs = NowMs();
        }
        if (!alive)
            break;
        // Looks for more bytes before considering a wait, so a steady stream is taken without
        // polling.
        if (n > 0)
            continue;
        if (got > 0 && firstByteEnds)
            break;
        int64_t until = deadlineMs;
        if (intervalMs > 0 && got > 0)
            until = std::min(until, lastByteMs + intervalMs);
        if (!WaitReadable(until))
            break;
    }
    // Whatever arrived meanwhile waits in the buffer for the next call.
    return got;
}

int Serial::Read(uint8_t* buffer, int count) {
    if (m_fd < 0 || count <= 0 || buffer == nullptr)
        return 0;
    if (m_isUsb)
        return ReadUntil(buffer, count, NowMs() + m_usbReadTimeoutMs, false, 0);

    // The COM port follows the Windows time-out rules.
    const ComTimeouts& t = m_comTimeouts;
    // This combination means no waiting: the caller gets what has already arrived, possibly
    // nothing.
    if (t.readInterval == kMaxDword && t.readMultiplier == 0 && t.readConstant == 0) {
        Drain();
        return TakeBuffered(buffer, count);
    }
    // Here the read waits up to readConstant for the first bytes and then returns with what is
    // there, even if that is less than count.
    if (t.readInterval == kMaxDword && t.readMultiplier == kMaxDword && t.readConstant != 0 &&
        t.readConstant != kMaxDword)
        return ReadUntil(buffer, count, NowMs() + t.readConstant, true, 0);
    // The limit grows with the request: multiplier 10, constant 100 and 5 bytes give 150 ms. A
    // field at kMaxDword counts as zero, and a total of zero falls back to kUnsetTimeoutMs.
    uint32_t total = SaturatedTotal(t.readMultiplier == kMaxDword ? 0 : t.readMultiplier, count,
                                    t.readConstant == kMaxDword ? 0 : t.readConstant);
    int interval = (t.readInterval == kMaxDword || t.readInterval > INT_MAX) ? 0 : int(t.readInterval);
    int64_t deadline = NowMs() + (total > 0 ? int64_t(total) : int64_t(kUnsetTimeoutMs));
    return ReadUntil(buffer, count, deadline, false, interval);
}

bool Serial::ReadByte(uint8_t* out) {
    return Read(out, 1) == 1;
}

// Drains first so that bytes still in the kernel are counted too; they remain buffered for the
// next Read.
int Serial::BytesInQueue() {
    if (m_fd < 0)
        return 0;
    Drain();
    return int(std::min<size_t>(Buffered(), INT_MAX));
}

// Returns how many bytes the terminal took. The deadline is looked at when a write makes no
// progress, so one that keeps moving may run past it.
int Serial::WriteAll(const uint8_t* buffer, int count, int64_t deadlineMs) {
    int done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, buffer + done, size_t(count - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_lastErrors = uint32_t(errno);
            break;
        }
        int64_t left = deadlineMs - NowMs();
        if (left <= 0 || stopsignals::Requested())
            break;
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {stopsignals::Descriptor(), POLLIN, 0}};
        // This count is the number of descriptors to poll and hides the byte count within this
        // block; the loop condition still uses the byte count.
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        int r = ::poll(fds, count, int(std::min<int64_t>(left, INT_MAX)));
        const pollfd& p = fds[0];
        if (r < 0 && errno != EINTR)
            break;
        if (r > 0 && count == 2 && fds[1].revents != 0 && p.revents == 0)
            break;
        if (r > 0 && !(p.revents & POLLOUT)) {
            m_lastErrors = EIO;
            break;
        }
    }
    return done;
}

// The result depends on the link: a box gives the number of bytes written, a COM port gives 1 when
// everything went out and 0 otherwise.
int Serial::Write(const uint8_t* buffer, int count) {
    if (m_fd < 0 || buffer == nullptr || count < 0)
        return 0;
    if (m_isUsb)
        return WriteAll(buffer, count, NowMs() + m_usbWriteTimeoutMs);
    const ComTimeouts& t = m_comTimeouts;
    // Multiplier 2, constant 50 and 100 bytes give 250 ms. Unlike in Read, kMaxDword has no
    // special meaning here and simply saturates.
    uint32_t total = SaturatedTotal(t.writeMultiplier, count, t.writeConstant);
    int64_t deadline = NowMs() + (total > 0 ? int64_t(total) : int64_t(kUnsetTimeoutMs));
    return WriteAll(buffer, count, deadline) == count ? 1 : 0;
}

// Empties m_rx as well as the terminal, since bytes already drained would otherwise be taken for
// the next reply. m_rx is emptied even when the flush fails.
int Serial::Purge() {
    if (m_fd < 0)
        return 0;
    bool flushed = tty::Flush(m_fd);
    if (!flushed)
        m_lastErrors = uint32_t(errno);
    m_rx.clear();
    m_rxHead = 0;
    return flushed ? 1 : 0;
}

// Asks the kernel with a zero time-out and reads nothing, so waiting bytes are not disturbed. A
// closed link is not reported as gone.
bool Serial::DeviceGone() {
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Can be called again on a closed link. m_isUsb and the box list are kept, so OpenByIndex still
// works afterwards. For a box the result is true even when the close failed; the error is then in
// m_lastErrors.
bool Serial::Close() {
    bool closed = true;
    if (m_fd >= 0) {
        closed = tty::Close(m_fd);
        if (!closed)
            m_lastErrors = uint32_t(errno);
    }
    m_fd = -1;
    m_openPath.clear();
    m_rx.clear();
    m_rxHead = 0;
    m_isOpen = 0;
    return m_isUsb ? true : closed;
}
