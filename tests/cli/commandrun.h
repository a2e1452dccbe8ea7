#pragma once

// The command line run in the process, as the program runs it, in a
// scratch folder made the current one.

#include "codepage.h"
#include "commandline.h"
#include "controlsequences.h"
#include "spoolcommands.h"
#include "../scratchdir.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <string>
#include <string_view>

// What a command wrote and its exit status.
struct TCommandRun {
    int status = 0;
    QByteArray out;
    QByteArray err;
};

// Runs a spool command with the code page and the control sequences it
// names (Windows-1252 and none where it names none), `defaultTable` the
// table without --table.
inline TCommandRun RunCommand(const TCommandLine& command, const std::string& defaultTable = "CvTable")
{
    const TCodePage* named = TCodePage::ByName(command.CodePage().toStdString());
    TCommandRun run;
    run.status = RunSpoolCommand(
        command, named ? *named : TCodePage::Windows1252(), defaultTable,
        [&](std::string_view bytes) { run.out.append(bytes.data(), static_cast<qsizetype>(bytes.size())); },
        [&](std::string_view bytes) { run.err.append(bytes.data(), static_cast<qsizetype>(bytes.size())); },
        SequenceSetNamed(command.Sequences().toStdString()).value_or(TSequenceSet::None));
    return run;
}

// A scratch folder made the current one between Enter and Leave (or the
// object's end), the folder current before coming back after.
class TCurrentScratchDir {
public:
    TCurrentScratchDir() = default;
    ~TCurrentScratchDir() { Leave(); }
    TCurrentScratchDir(const TCurrentScratchDir&) = delete;
    TCurrentScratchDir& operator=(const TCurrentScratchDir&) = delete;

    void Enter()
    {
        m_old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void Leave()
    {
        if (!m_old.isEmpty())
            QDir::setCurrent(m_old);
        m_old.clear();
    }
    QString Path() const { return m_dir.path(); }

private:
    TScratchDir m_dir;
    QString m_old;
};
