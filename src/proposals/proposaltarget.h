#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>

// What the converted document wants a character to become.
enum class TProposalTarget { Cp1252, Ascii, Utf8, Html, Rtf };

// Every target, in the order a choice lists them (the default first).
const std::array<TProposalTarget, 5>& AllProposalTargets();
// The target's name on the command line and in the settings: "1252",
// "ascii", "utf8", "html", "rtf".
const char* ProposalTargetName(TProposalTarget target);
// The target named `name` (exactly, in lower case), or nothing.
std::optional<TProposalTarget> ProposalTargetByName(std::string_view name);
// How a choice in the window shows the target.
QString ProposalTargetLabel(TProposalTarget target);

class QSettings;
// The target last chosen for proposals, remembered with the window's other
// settings; 1252 when none is stored or the stored name is not one of ours.
TProposalTarget StoredProposalTarget(const QSettings& settings);
void StoreProposalTarget(QSettings& settings, TProposalTarget target);
