/*
 * Turns a page rule into words and a command-line name back into a rule. Each text is picked by a
 * switch on the kind, while ByName keeps no table of its own and compares with Name(), so a new
 * kind needs a case in every switch and an entry in All().
 */
#include "pagerule.h"

std::string_view TPageRule::Name() const
{
    switch (m_kind) {
    case TPageBreak::End: return "end";
    case TPageBreak::Start: return "start";
    case TPageBreak::Any: return "any";
    case TPageBreak::Asa: return "asa";
    }
    return "end";
}

std::optional<TPageRule> TPageRule::ByName(std::string_view name)
{
    for (const TPageBreak kind : All()) {
        // The match is exact: "End" or an empty name gives nothing.
        if (TPageRule(kind).Name() == name)
            return TPageRule(kind);
    }
    return std::nullopt;
}

std::string_view TPageRule::Label() const
{
    switch (m_kind) {
    case TPageBreak::End: return "FF a fine riga";
    case TPageBreak::Start: return "FF a inizio riga";
    case TPageBreak::Any: return "FF a inizio o fine riga";
    case TPageBreak::Asa: return "Controllo ASA";
    }
    return "";
}

std::string_view TPageRule::BreaksNoun(bool one) const
{
    switch (m_kind) {
    case TPageBreak::End: return one ? "salto pagina a fine riga" : "salti pagina a fine riga";
    case TPageBreak::Start: return one ? "salto pagina a inizio riga" : "salti pagina a inizio riga";
    case TPageBreak::Any: return one ? "salto pagina a inizio o fine riga" : "salti pagina a inizio o fine riga";
    case TPageBreak::Asa: return one ? "salto pagina ASA" : "salti pagina ASA";
    }
    return "";
}
