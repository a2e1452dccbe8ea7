/*
 * Keeps the control-sequence choice in QSettings by name, under one key shared by reading and
 * writing.
 */
#include "sequencesetting.h"

#include "controlsequences.h"

#include <QSettings>

namespace {

const QString kSequences = QStringLiteral("display/sequences");

} // namespace

TSequenceSet StoredSequenceSet(const QSettings& settings)
{
    return SequenceSetNamed(settings.value(kSequences).toString().toStdString()).value_or(TSequenceSet::None);
}

void StoreSequenceSet(QSettings& settings, TSequenceSet set)
{
    // The size is passed explicitly, so the name needs no terminating null.
    settings.setValue(kSequences, QString::fromLatin1(SequenceSetName(set).data(),
                                                      static_cast<qsizetype>(SequenceSetName(set).size())));
}
