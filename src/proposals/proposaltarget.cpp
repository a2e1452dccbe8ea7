/*
 * Ties each target to a short fixed name, a window label and one settings entry. Lookup by name
 * walks the list of targets and compares against ProposalTargetName, so names are spelled in one
 * place. A stored choice goes out as that name and comes back through the same lookup, so renaming
 * a target makes choices saved earlier fall back to Cp1252.
 */
#include "proposaltarget.h"

#include <QSettings>

const std::array<TProposalTarget, 5>& AllProposalTargets()
{
    static constexpr std::array<TProposalTarget, 5> targets = {TProposalTarget::Cp1252, TProposalTarget::Ascii,
                                                               TProposalTarget::Utf8, TProposalTarget::Html,
                                                               TProposalTarget::Rtf};
    return targets;
}

const char* ProposalTargetName(TProposalTarget target)
{
    switch (target) {
    case TProposalTarget::Cp1252: return "1252";
    case TProposalTarget::Ascii: return "ascii";
    case TProposalTarget::Utf8: return "utf8";
    case TProposalTarget::Html: return "html";
    case TProposalTarget::Rtf: return "rtf";
    }
    return "1252";
}

std::optional<TProposalTarget> ProposalTargetByName(std::string_view name)
{
    // A target left out of AllProposalTargets() would still have a name but could not be found by
    // it.
    for (const TProposalTarget target : AllProposalTargets())
        if (name == ProposalTargetName(target))
            return target;
    return std::nullopt;
}

QString ProposalTargetLabel(TProposalTarget target)
{
    switch (target) {
    case TProposalTarget::Cp1252: return QStringLiteral("Windows-1252");
    case TProposalTarget::Ascii: return QStringLiteral("ASCII (à → a')");
    case TProposalTarget::Utf8: return QStringLiteral("UTF-8");
    case TProposalTarget::Html: return QStringLiteral("HTML (&agrave;)");
    case TProposalTarget::Rtf: return QStringLiteral("RTF (\\'e0)");
    }
    return {};
}

namespace {

const QString kTargetSetting = QStringLiteral("proposals/target");

} // namespace

TProposalTarget StoredProposalTarget(const QSettings& settings)
{
    // A missing setting reads as an empty string, which matches no name and so takes the same
    // fallback as an unknown one.
    return ProposalTargetByName(settings.value(kTargetSetting).toString().toStdString())
        .value_or(TProposalTarget::Cp1252);
}

void StoreProposalTarget(QSettings& settings, TProposalTarget target)
{
    settings.setValue(kTargetSetting, QString::fromLatin1(ProposalTargetName(target)));
}
