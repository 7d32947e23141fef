/*
 * Builds and takes apart the "name [unit] " text of a channel and looks up what the program knows
 * from its parts. BuildChannelLabel and SplitChannelLabel are opposites, LabelMnemonic cuts out
 * the key for the colour and power lookups, and nothing here keeps state.
 */
#include "datafiles/ChannelLabels.h"

#include "toolmodel/UnitTables.h"

namespace labels {

std::string BuildChannelLabel(std::string_view name, std::string_view unit) {
    std::string label;
    // The 4 is the two characters of " [" plus the two of "] ".
    label.reserve(name.size() + unit.size() + 4);
    label.append(name).append(" [").append(unit).append("] ");
    return label;
}

bool SplitChannelLabel(std::string_view label, std::string* name, std::string* unit) {
    const size_t open = label.find(" [");
    // Without " [" the npos is carried over, so one test covers both missing brackets.
    const size_t close = open == std::string_view::npos ? open : label.find(']', open + 2);
    if (close == std::string_view::npos) {
        if (name)
            *name = std::string(label);
        if (unit)
            unit->clear();
        return false;
    }
    if (name)
        *name = std::string(label.substr(0, open));
    // For "GR [api] " open is 2 and close is 7, so 3 characters from position 4 give "api".
    if (unit)
        *unit = std::string(label.substr(open + 2, close - open - 2));
    return true;
}

std::string_view LabelMnemonic(std::string_view label) {
    return label.substr(0, label.find(' '));
}

uint32_t MnemonicColor(std::string_view mnemonic) {
    for (size_t k = 0; k < g_channelMnemonics.size(); ++k)
        if (mnemonic == g_channelMnemonics[k])
            return g_channelColors[k];
    return RgbColor(0, 0, 0);
}

bool IsPowerMnemonic(std::string_view mnemonic) {
    for (const char* power : g_powerMnemonics)
        if (mnemonic == power)
            return true;
    return false;
}

float TimeUnitFactor(std::string_view unit) {
    for (char c : unit) {
        if (c == 'h' || c == 'H')
            return 3600.0f;
        if (c == 'm' || c == 'M')
            return 60.0f;
        if (c == 's' || c == 'S')
            return 1.0f;
    }
    return 1.0f;
}

} // namespace labels
