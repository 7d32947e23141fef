/*
 * Turns the text of a tool catalogue into lists and structure tokens, and builds module nodes from
 * those tokens on request. Load reads the file up to a size limit and hands the text to Parse,
 * which splits it at blanks and copies the tagged sections. The structure tokens stay unconverted
 * until BlocksByTag or FirstBlocksContaining finds a tag and BlockAt reads the tokens there. A
 * block that does not read yields no node, so a node is tied to its name by entryIndex, not by its
 * position.
 */
#include "toolmodel/ToolCatalogue.h"

#include <cmath>

#include "platform/Numbers.h"
#include "platform/TextFile.h"

namespace {

// Lengths and widths become pixels of the sketch: anything beyond this is a
// broken block, not a module.
constexpr double kLargestDimension = 1.0e6;
// Tag, display name, four integers, four reals and the drawing kind: 1 + 1 + 4 + 4 + 1.
constexpr size_t kBlockTokens = 11;

// The views point into text and are good only while its buffer lives; Parse copies what it keeps
// into strings.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !blank(text[i]))
            ++i;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

std::optional<uint32_t> ReadUnsigned(const std::string& token) {
    size_t used = 0;
    const long value = numbers::ParseLong(token, &used);
    if (used == 0)
        return std::nullopt;
    // The conversion wraps a negative value modulo 2^32: -1 becomes 4294967295.
    return uint32_t(value);
}

std::optional<float> ReadReal(const std::string& token) {
    size_t used = 0;
    const double value = numbers::ParseDouble(token, '.', &used);
    // NaN needs the isfinite test, because it compares false with the limit and would pass.
    if (used == 0 || !std::isfinite(value) || std::fabs(value) > kLargestDimension)
        return std::nullopt;
    return float(value);
}

std::string CutName(std::string_view name) {
    return std::string(name.substr(0, ToolStructNode::kMaxNameLength));
}

} // namespace

std::optional<ToolCatalogue> ToolCatalogue::Load(const std::string& path, std::string* failure) {
    std::string text;
    if (!textfile::ReadAll(path, text, kMaxBytes, failure))
        return std::nullopt;
    return Parse(text);
}

ToolCatalogue ToolCatalogue::Parse(std::string_view text) {
    ToolCatalogue catalogue;
    const std::vector<std::string_view> tokens = Tokens(text);
    const size_t n = tokens.size();

    // The list sections stand before "&END".
    for (size_t i = 0; i < n && tokens[i] != "&END"; ++i) {
        if (tokens[i] == "&STARTLIST") {
            // A list without its end tag takes the rest of the file, "&END" included.
            while (++i < n && tokens[i] != "&ENDLIST")
                catalogue.m_tools.emplace_back(tokens[i]);
        } else if (tokens[i] == "&STARTACSESORY") {
            while (++i < n && tokens[i] != "&ENDACSESORY")
                catalogue.m_accessories.emplace_back(tokens[i]);
        } else if (tokens[i] == "&STARTCHANNEL") {
            while (++i < n && tokens[i] != "&ENDCHANNEL") {
                if (i + 1 >= n || tokens[i + 1] == "&ENDCHANNEL") {
                    // A name without its number is dropped.
                    ++i;
                    break;
                }
                size_t used = 0;
                const double offset = numbers::ParseDouble(tokens[i + 1], '.', &used);
                // An offset that does not read is stored as 0 rather than skipped, so that both
                // lists keep the same length and indices.
                catalogue.m_channelNames.emplace_back(tokens[i]);
                catalogue.m_channelOffsets.push_back(used > 0 && std::isfinite(offset) ? float(offset)
                                                                                       : 0.0f);
                ++i;
            }
        }
        if (i >= n)
            break;
    }

    // The structure section may stand anywhere in the file.
    size_t i = 0;
    while (i < n && tokens[i] != "&STARTSTRUCT")
        ++i;
    // Steps over the start tag; without one, i goes from n to n + 1 and the loop does not run.
    for (++i; i < n && tokens[i] != "&ENDSTRUCT"; ++i)
        catalogue.m_structTokens.emplace_back(tokens[i]);
    return catalogue;
}

std::optional<ToolStructNode> ToolCatalogue::BlockAt(size_t at) const {
    // t below indexes without a bound, so the whole block must fit: of 22 tokens, 11 is the last
    // possible start.
    if (at + kBlockTokens > m_structTokens.size())
        return std::nullopt;
    const auto t = [&](size_t k) -> const std::string& { return m_structTokens[at + k]; };
    const auto v1 = ReadUnsigned(t(2)), v2 = ReadUnsigned(t(3)), address = ReadUnsigned(t(4)),
               v3 = ReadUnsigned(t(5)), code = ReadUnsigned(t(10));
    const auto length = ReadReal(t(6)), width = ReadReal(t(7)), v4 = ReadReal(t(8)), bottom = ReadReal(t(9));
    if (!v1 || !v2 || !address || !v3 || !code || !length || !width || !v4 || !bottom)
        return std::nullopt;
    ToolStructNode node;
    node.name = CutName(t(1));
    node.value1 = *v1;
    node.value2 = *v2;
    node.address = *address;
    node.value3 = *v3;
    node.length = *length;
    node.width = *width;
    node.value4 = *v4;
    node.bottomOffset = *bottom;
    node.code = *code;
    return node;
}

std::vector<ToolStructNode> ToolCatalogue::BlocksByTag(const std::vector<std::string>& names) const {
    std::vector<ToolStructNode> nodes;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string tag = "&" + names[i];
        for (size_t at = 0; at < m_structTokens.size(); ++at) {
            if (m_structTokens[at] != tag)
                continue;
            if (std::optional<ToolStructNode> node = BlockAt(at)) {
                node->entryIndex = int(i);
                nodes.push_back(std::move(*node));
                // Skips the rest of the block, so that no token inside it is taken for a tag; the
                // loop's own step makes the eleventh. A block that does not read is passed by one
                // token only.
                at += kBlockTokens - 1;
            }
        }
    }
    return nodes;
}

std::vector<ToolStructNode>
ToolCatalogue::FirstBlocksContaining(const std::vector<std::string>& names) const {
    std::vector<ToolStructNode> nodes;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string tag = "&" + names[i];
        for (size_t at = 0; at < m_structTokens.size(); ++at) {
            if (m_structTokens[at].find(tag) == std::string::npos)
                continue;
            if (std::optional<ToolStructNode> node = BlockAt(at)) {
                // The tag may be longer than the name asked for: "AB" can find "&ABC", and the
                // node is then called "ABC".
                node->name = CutName(std::string_view(m_structTokens[at]).substr(1));
                node->entryIndex = int(i);
                nodes.push_back(std::move(*node));
            }
            // The first matching tag settles the name, even when its block does not read; the name
            // then gets no node.
            break;
        }
    }
    return nodes;
}
