/*
 * Turns the argument list into one action, with the paths or the refusal text that go with it. The
 * constructor declares the options and parses at once, so an object is complete as soon as it
 * exists. Parse stops at the first thing that settles the action, and Answer then turns it into
 * text and exit status. Nothing here prints or exits: that is left to the caller.
 */
#include "commandline.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kFolder = QStringLiteral("folder");

} // namespace

TCommandLine::TCommandLine(const QStringList& arguments)
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Costruisce la tabella di conversione dei caratteri (CvTable) dai file di spool delle stampanti.\n"
        "\n"
        "Cartella dei dati (MSpool, Modelli e CvTable): quella del programma, se vi si può scrivere;\n"
        "altrimenti la cartella dei dati dell'utente (~/.local/share/spooltab/)."));
    // Both names belong to one option, so isSet(kHelp) is true for -h as well. The options must be
    // declared before Parse, which would refuse unknown ones.
    m_parser.addOption({{QStringLiteral("h"), kHelp}, QStringLiteral("Mostra questo aiuto ed esce.")});
    m_parser.addOption({{QStringLiteral("v"), kVersion}, QStringLiteral("Mostra la versione ed esce.")});
    m_parser.addPositionalArgument(QStringLiteral("file"),
                                   QStringLiteral("Un file di spool (.spool o .txt) da aprire subito, in "
                                                  "qualunque cartella."),
                                   QStringLiteral("[file]"));
    m_parser.addOption({kFolder,
                        QStringLiteral("Usa <cartella>, che deve esistere, come cartella dei dati al posto di "
                                       "quella predefinita."),
                        QStringLiteral("cartella")});
    Parse(arguments);
}

// The order of the checks is the precedence: a syntax error goes before help, help before version,
// and both before the checks on paths. So "--help missing.spool" shows the help and does not
// complain about the file.
void TCommandLine::Parse(const QStringList& arguments)
{
    // parse() only reports an error, whereas process() would print it and end the program.
    if (!m_parser.parse(arguments)) {
        m_action = TAction::Refuse;
        m_refusal = m_parser.errorText();
        return;
    }
    if (m_parser.isSet(kHelp)) {
        m_action = TAction::ShowHelp;
        return;
    }
    if (m_parser.isSet(kVersion)) {
        m_action = TAction::ShowVersion;
        return;
    }
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() > 1) {
        m_action = TAction::Refuse;
        // The first argument too many is the one named: for "a.spool b.spool" that is b.spool.
        m_refusal = QStringLiteral("Argomento inatteso: \"%1\".").arg(positional.at(1));
        return;
    }
    if (!positional.isEmpty()) {
        const QFileInfo file(positional.constFirst());
        if (!file.exists()) {
            m_action = TAction::Refuse;
            m_refusal = QStringLiteral("Il file \"%1\" non esiste.").arg(positional.constFirst());
            return;
        }
        // exists() is true for folders as well, hence this second check.
        if (file.isDir()) {
            m_action = TAction::Refuse;
            m_refusal = QStringLiteral("\"%1\" è una cartella, non un file di spool.").arg(positional.constFirst());
            return;
        }
        // Made absolute now, so a later change of the working directory does not affect it.
        m_file = QDir::cleanPath(file.absoluteFilePath());
    }
    if (m_parser.isSet(kFolder)) {
        const QFileInfo folder(m_parser.value(kFolder));
        if (!folder.isDir()) {
            // m_file may already be set when the folder is refused, so Action() must be looked at
            // before the paths.
            m_action = TAction::Refuse;
            m_refusal = QStringLiteral("La cartella \"%1\" non esiste.").arg(m_parser.value(kFolder));
            return;
        }
        // cleanPath drops the trailing separator: "/tmp/dati/" becomes "/tmp/dati".
        m_folder = QDir::cleanPath(folder.absoluteFilePath());
    }
}

QString TCommandLine::HelpText() const { return m_parser.helpText(); }

TCommandLine::TAnswer TCommandLine::Answer() const
{
    switch (m_action) {
    case TAction::ShowHelp:
        return {0, HelpText(), {}};
    case TAction::ShowVersion:
        return {0, QStringLiteral("spooltab %1\n").arg(QStringLiteral(SPOOLTAB_VERSION)), {}};
    case TAction::Refuse:
        return {kExitRefused, {},
                QStringLiteral("spooltab: %1\nUsa \"spooltab --help\" per l'elenco delle opzioni.\n").arg(m_refusal)};
    case TAction::OpenWindow:
        break;
    }
    // Opening the window gives status 0 and two empty texts, the defaults of TAnswer.
    return {};
}

// The program's name stays at index 0 because QCommandLineParser skips the first entry; without it
// a real argument would be lost.
QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
