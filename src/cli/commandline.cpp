#include "commandline.h"

#include "argumentbytes.h"
#include "codepage.h"

#include <QDir>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kFolder = QStringLiteral("folder");
const QString kInventory = QStringLiteral("inventory");
const QString kMissing = QStringLiteral("missing");
const QString kConvert = QStringLiteral("convert");
const QString kPage = QStringLiteral("page");
const QString kTable = QStringLiteral("table");
const QString kCodePage = QStringLiteral("codepage");
const QString kPageBreak = QStringLiteral("page-break");

// What the file system has at `path` (an argument's text): 'd' a folder,
// 'f' anything else, 0 nothing.
char Kind(const QString& path)
{
    struct stat st {};
    if (::stat(ArgumentBytes(path).c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 'd' : 'f';
}

// `path` made absolute and clean, its bytes kept.
QString Absolute(const QString& path)
{
    QString absolute = path;
    if (!path.startsWith(u'/')) {
        if (char* current = ::getcwd(nullptr, 0)) {
            absolute = ArgumentText(current) + u'/' + path;
            std::free(current);
        }
    }
    return QDir::cleanPath(absolute);
}

QString CodePageNames()
{
    QStringList names;
    for (const TCodePageId id : TCodePage::All())
        names.append(QString::fromLatin1(TCodePage::Get(id).Name()));
    return names.join(QStringLiteral(", "));
}

} // namespace

TCommandLine::TCommandLine(const QStringList& arguments)
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Costruisce la tabella di conversione dei caratteri (CvTable) dai file di spool delle stampanti.\n"
        "\n"
        "Senza finestra:\n"
        "  spooltab --inventory [--missing] [--table PERCORSO] FILE...\n"
        "  spooltab --convert [--page N] [--table PERCORSO] FILE\n"
        "  (con --page-break end|start|any|asa: dove finiscono le pagine)\n"
        "\n"
        "Cartella dei dati (MSpool, Modelli e CvTable): quella del programma, se vi si può scrivere;\n"
        "altrimenti la cartella dei dati dell'utente (~/.local/share/spooltab/)."));
    m_parser.addOption({{QStringLiteral("h"), kHelp}, QStringLiteral("Mostra questo aiuto ed esce.")});
    m_parser.addOption({{QStringLiteral("v"), kVersion}, QStringLiteral("Mostra la versione ed esce.")});
    m_parser.addOption({kFolder,
                        QStringLiteral("Usa <cartella>, che deve esistere, come cartella dei dati al posto di "
                                       "quella predefinita."),
                        QStringLiteral("cartella")});
    m_parser.addOption({kInventory,
                        QStringLiteral("Elenca, in testo separato da tabulazioni, ogni carattere del testo dei FILE: "
                                       "codice, occorrenze, prima pagina, voce in tabella e sostituzione.")});
    m_parser.addOption({kMissing, QStringLiteral("Con --inventory: solo i caratteri da convertire, fuori da "
                                                 "0x20-0x7E e senza voce in tabella.")});
    m_parser.addOption({kConvert, QStringLiteral("Scrive il testo di FILE con la tabella applicata, ogni riga "
                                                 "seguita da CR LF.")});
    m_parser.addOption({kPage, QStringLiteral("Con --convert: solo la pagina <n>."), QStringLiteral("n")});
    m_parser.addOption({kTable,
                        QStringLiteral("La tabella da usare al posto di CvTable della cartella dei dati."),
                        QStringLiteral("percorso")});
    m_parser.addOption({kCodePage,
                        QStringLiteral("Con --inventory: la code page dei caratteri (%1); se manca, quella "
                                       "scelta nella finestra.")
                            .arg(CodePageNames()),
                        QStringLiteral("nome")});
    m_parser.addOption({kPageBreak,
                        QStringLiteral("Con --inventory e --convert: dove finiscono le pagine: end (FF a fine riga, "
                                       "il predefinito), start (FF a inizio riga), any (FF a inizio o fine riga), "
                                       "asa (controllo ASA, \"1\" in colonna 1)."),
                        QStringLiteral("regola")});
    m_parser.addPositionalArgument(QStringLiteral("FILE"),
                                   QStringLiteral("Un file di spool (.spool o .txt) da aprire subito, in "
                                                  "qualunque cartella; con --inventory e --convert, i file da "
                                                  "leggere."),
                                   QStringLiteral("[FILE...]"));
    Parse(arguments);
}

void TCommandLine::Refuse(const QString& reason)
{
    m_action = TAction::Refuse;
    m_refusal = reason;
}

void TCommandLine::Parse(const QStringList& arguments)
{
    if (!m_parser.parse(arguments)) {
        Refuse(m_parser.errorText());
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
    if (m_parser.isSet(kFolder)) {
        const QString folder = m_parser.value(kFolder);
        if (Kind(folder) != 'd') {
            Refuse(QStringLiteral("La cartella \"%1\" non esiste.").arg(ShownArgument(folder)));
            return;
        }
        m_folder = Absolute(folder);
    }
    if (m_parser.isSet(kInventory) || m_parser.isSet(kConvert)) {
        ParseSpoolCommand();
        return;
    }
    for (const QString& option : {kMissing, kPage, kTable, kCodePage, kPageBreak}) {
        if (m_parser.isSet(option)) {
            Refuse(QStringLiteral("--%1 vale solo con --inventory o --convert.").arg(option));
            return;
        }
    }
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() > 1) {
        Refuse(QStringLiteral("Argomento inatteso: \"%1\".").arg(ShownArgument(positional.at(1))));
        return;
    }
    if (!positional.isEmpty()) {
        const QString file = positional.constFirst();
        const char kind = Kind(file);
        if (!kind) {
            Refuse(QStringLiteral("Il file \"%1\" non esiste.").arg(ShownArgument(file)));
            return;
        }
        if (kind == 'd') {
            Refuse(QStringLiteral("\"%1\" è una cartella, non un file di spool.").arg(ShownArgument(file)));
            return;
        }
        m_file = Absolute(file);
    }
}

bool TCommandLine::ParseSpoolCommand()
{
    const bool inventory = m_parser.isSet(kInventory);
    if (inventory && m_parser.isSet(kConvert)) {
        Refuse(QStringLiteral("--inventory e --convert non vanno insieme."));
        return false;
    }
    const QString command = inventory ? QStringLiteral("--inventory") : QStringLiteral("--convert");
    const QString other = inventory ? kPage : kMissing;
    if (m_parser.isSet(other) || (!inventory && m_parser.isSet(kCodePage))) {
        Refuse(QStringLiteral("--%1 non vale con %2.").arg(m_parser.isSet(other) ? other : kCodePage, command));
        return false;
    }
    m_files = m_parser.positionalArguments();
    if (m_files.isEmpty()) {
        Refuse(QStringLiteral("%1 vuole almeno un file di spool.").arg(command));
        return false;
    }
    if (!inventory && m_files.size() > 1) {
        Refuse(QStringLiteral("--convert vuole un solo file di spool, non %1.").arg(m_files.size()));
        return false;
    }
    if (m_parser.isSet(kPage)) {
        bool ok = false;
        m_page = m_parser.value(kPage).toLongLong(&ok);
        if (!ok || m_page < 1) {
            Refuse(QStringLiteral("--page vuole un numero di pagina da 1 in su, non \"%1\".").arg(ShownArgument(m_parser.value(kPage))));
            return false;
        }
    }
    if (m_parser.isSet(kCodePage)) {
        m_codePage = m_parser.value(kCodePage);
        if (!TCodePage::ByName(m_codePage.toStdString())) {
            Refuse(QStringLiteral("Code page sconosciuta: \"%1\". Si può scegliere fra %2.")
                       .arg(ShownArgument(m_codePage), CodePageNames()));
            return false;
        }
    }
    if (m_parser.isSet(kPageBreak)) {
        const std::optional<TPageRule> rule = TPageRule::ByName(m_parser.value(kPageBreak).toStdString());
        if (!rule) {
            Refuse(QStringLiteral("--page-break vuole end, start, any o asa, non \"%1\".")
                       .arg(ShownArgument(m_parser.value(kPageBreak))));
            return false;
        }
        m_pageBreak = *rule;
    }
    m_table = m_parser.value(kTable);
    m_missingOnly = m_parser.isSet(kMissing);
    m_action = inventory ? TAction::Inventory : TAction::Convert;
    return true;
}

QString TCommandLine::HelpText() const { return m_parser.helpText(); }

std::string TCommandLine::FolderPath() const { return ArgumentBytes(m_folder); }

std::string TCommandLine::FilePath() const { return ArgumentBytes(m_file); }

std::vector<std::string> TCommandLine::FilePaths() const
{
    std::vector<std::string> paths;
    for (const QString& file : m_files)
        paths.push_back(ArgumentBytes(file));
    return paths;
}

std::string TCommandLine::TablePath() const { return ArgumentBytes(m_table); }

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
    case TAction::Inventory:
    case TAction::Convert:
        break;
    }
    return {};
}

QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(ArgumentText(argv[i]));
    return arguments;
}
