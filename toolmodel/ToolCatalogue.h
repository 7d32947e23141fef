#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One module of a defined tool string as the catalogue describes it.
struct ToolStructNode {
    static constexpr size_t kMaxNameLength = 19;
    static constexpr uint32_t kKindMask = 63;
    static constexpr int kSerialShift = 6;

    std::string name; // at most kMaxNameLength characters
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t address = 0; // bus address in the low 8 bits; the DALK head as 251
    uint32_t value3 = 0;
    float length = 0.0f; // centimetres
    float width = 0.0f;  // the sketch draws width / 10 pixels each side
    float value4 = 0.0f;
    float bottomOffset = 0.0f; // centimetres from the string's lower end
    uint32_t code = 0;         // bits 0-5 drawing kind, above them the serial number
    // The name of the defined string this node was built from.
    int entryIndex = -1;

    uint32_t Kind() const { return code & kKindMask; }
    uint32_t Serial() const { return code >> kSerialShift; }
    void SetSerial(uint32_t serial) { code = (code & kKindMask) | (serial << kSerialShift); }
};

// The tool catalogue ToolList.txt: whitespace-separated tokens in tagged
// sections; the tools and accessories that may make up a string, the sensor
// position of each channel above the lower end of its module, and a structure
// block per module (tag "&name", display name, four integers, four reals and
// the drawing kind).
class ToolCatalogue {
public:
    // The shipped catalogue is 1.4 KB; a catalogue of every module ever made
    // stays far below this. A larger file is refused before it is read: its
    // tokens would take some thirty times its size.
    static constexpr int64_t kMaxBytes = 1 << 20;

    // Nothing when the file cannot be read (no regular file, or larger than
    // kMaxBytes); the reason in failure.
    static std::optional<ToolCatalogue> Load(const std::string& path, std::string* failure = nullptr);
    static ToolCatalogue Parse(std::string_view text);

    // The editor's reader: a block belongs to names[i] when its tag is
    // exactly "&" + names[i]; each such block gives a node named by its
    // display name (a tag given twice gives two nodes).
    std::vector<ToolStructNode> BlocksByTag(const std::vector<std::string>& names) const;
    // The reader of a string given by name: the first block whose tag
    // contains "&" + names[i] gives a node named by its tag.
    std::vector<ToolStructNode> FirstBlocksContaining(const std::vector<std::string>& names) const;

    std::vector<std::string> m_tools;
    std::vector<std::string> m_accessories;
    std::vector<std::string> m_channelNames;
    std::vector<float> m_channelOffsets; // millimetres, one per channel name

private:
    // The block whose tag stands at m_structTokens[at]; nothing when the
    // section ends inside it or a number does not read.
    std::optional<ToolStructNode> BlockAt(size_t at) const;

    std::vector<std::string> m_structTokens;
};
