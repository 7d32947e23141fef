#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The texts that name a plotted channel and what the program reads from them.
namespace labels {

// "name [unit] ": the label of a channel as the loaders build it.
std::string BuildChannelLabel(std::string_view name, std::string_view unit);
// The name and unit of a label "name [unit]" (a trailing blank or none); false
// when the label has no bracketed unit (name is then the whole label).
bool SplitChannelLabel(std::string_view label, std::string* name, std::string* unit);
// The channel's mnemonic: the label up to its first blank.
std::string_view LabelMnemonic(std::string_view label);
// The plot colour of a channel mnemonic (exact match, with case); black for
// a name the program does not know.
uint32_t MnemonicColor(std::string_view mnemonic);
// Supply channels are loaded hidden.
bool IsPowerMnemonic(std::string_view mnemonic);
// Seconds per unit of a time unit text: its first h, m or s letter (either
// case) gives 3600, 60 or 1; a unit without one counts as seconds.
float TimeUnitFactor(std::string_view unit);

} // namespace labels
