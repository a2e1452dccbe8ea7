/*
 * Reads the program's arguments once, in the constructor, and keeps the outcome as an action with
 * its settings, or as a refusal with its reason. The constructor registers the options and calls
 * Parse, which picks one command and passes to that command's own method the checks on which
 * options go together. A refusal is recorded, not thrown, and the caller learns of it from Answer.
 * Paths are kept as text that can be turned back into the bytes given, and the path getters do
 * that conversion.
 */
#include "commandline.h"

#include "argumentbytes.h"
#include "codepage.h"
#include "tableformat.h"
#include "controlsequences.h"

#include <QDir>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Option names without their dashes, used both to register an option and to ask for it; the
// messages put "--" in front.
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kFolder = QStringLiteral("folder");
const QString kInventory = QStringLiteral("inventory");
const QString kMissing = QStringLiteral("missing");
const QString kConvert = QStringLiteral("convert");
const QString kPage = QStringLiteral("page");
const QString kTable = QStringLiteral("table");
const QString kCodePage = QStringLiteral("codepage");
const QString kSuggest = QStringLiteral("suggest");
const QString kTarget = QStringLiteral("target");
const QString kAll = QStringLiteral("all");
// Tables to and from other tools.
const QString kExportTable = QStringLiteral("export-table");
const QString kImportTable = QStringLiteral("import-table");
const QString kFormat = QStringLiteral("format");
const QString kDryRun = QStringLiteral("dry-run");
const QString kCheck = QStringLiteral("check");
const QString kJson = QStringLiteral("json");
const QString kSequences = QStringLiteral("sequences");
const QString kPageBreak = QStringLiteral("page-break");

// What the file system has at `path` (an argument's text): 'd' a folder,
// 'f' anything else, 0 nothing.
char Kind(const QString& path)
{
    // The path goes to stat as the bytes the operator typed. A path that cannot be reached gives 0
    // just as a missing one does.
    struct stat st {};
    if (::stat(ArgumentBytes(path).c_str(), &st) != 0)
        return 0;
    // Devices and pipes count as 'f' too, so they are let through where a file is wanted.
    return S_ISDIR(st.st_mode) ? 'd' : 'f';
}

// `path` made absolute and clean, its bytes kept.
QString Absolute(const QString& path)
{
    // Under /srv/dati, "../a/./b.txt" becomes "/srv/dati/../a/./b.txt" and then "/srv/a/b.txt".
    // The cleaning works on the text alone and does not look at symbolic links.
    QString absolute = path;
    if (!path.startsWith(u'/')) {
        // With a null buffer getcwd allocates the result, which must be freed here. If it fails,
        // the path stays relative and is only cleaned.
        if (char* current = ::getcwd(nullptr, 0)) {
            absolute = ArgumentText(current) + u'/' + path;
            std::free(current);
        }
    }
    return QDir::cleanPath(absolute);
}

// Serves both the help and the refusal of an unknown name, so the two lists cannot differ.
QString CodePageNames()
{
    QStringList names;
    for (const TCodePageId id : TCodePage::All())
        names.append(QString::fromLatin1(TCodePage::Get(id).Name()));
    return names.join(QStringLiteral(", "));
}

} // namespace

// Options must be registered before Parse runs, since the parser refuses names it does not know.
TCommandLine::TCommandLine(const QStringList& arguments)
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Costruisce la tabella di conversione dei caratteri (CvTable) dai file di spool delle stampanti.\n"
        "\n"
        "Senza finestra:\n"
        "  spooltab --inventory [--missing] [--json] [--sequences none|pcl|escp] [--table PERCORSO]\n"
        "           FILE|CARTELLA...\n"
        "  spooltab --convert [--page N] [--sequences none|pcl|escp] [--table PERCORSO] FILE\n"
        "  spooltab --suggest [--target 1252|ascii|utf8|html|rtf] [--codepage CP] [--table PERCORSO] [--all]\n"
        "           FILE|CARTELLA...\n"
        "  spooltab --export-table tbl|mapping|json [--table PERCORSO]\n"
        "  spooltab --import-table FILE [--format tbl|mapping|json] [--table PERCORSO] [--dry-run]\n"
        "  spooltab --check [--json] [--sequences none|pcl|escp] [--table PERCORSO] [--codepage NOME]\n"
        "           FILE|CARTELLA...\n"
        "  (--inventory, --convert e --check con --page-break end|start|any|asa: dove finiscono le pagine)\n"
        "\n"
        "Cartella dei dati (MSpool, Modelli e CvTable): quella del programma, se vi si può scrivere;\n"
        "altrimenti la cartella dei dati dell'utente (~/.local/share/spooltab/)."));
    // Help and version are ordinary options here, so Parse decides when they apply: --help comes
    // before --version.
    m_parser.addOption({{QStringLiteral("h"), kHelp}, QStringLiteral("Mostra questo aiuto ed esce.")});
    m_parser.addOption({{QStringLiteral("v"), kVersion}, QStringLiteral("Mostra la versione ed esce.")});
    // The last text names a value, and that is what makes the option take one. Options registered
    // without it are flags, for which only isSet has a meaning.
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
    // "%1" is filled with the known names, so a new code page shows up in the help by itself.
    m_parser.addOption({kCodePage,
                        QStringLiteral("Con --inventory, --check e --suggest: la code page dei caratteri (%1); se "
                                       "manca, quella scelta nella finestra.")
                            .arg(CodePageNames()),
                        QStringLiteral("nome")});
    // --suggest and its options.
    m_parser.addOption({kSuggest,
                        QStringLiteral("Propone, come righe di CvTable (il byte, \"=\", la sostituzione, CR LF), "
                                       "una sostituzione per ogni carattere da convertire dei FILE; una CARTELLA "
                                       "vale per i suoi .spool e .txt. Stato d'uscita 0, 1 se uno spool o la "
                                       "tabella non si possono leggere; i caratteri senza proposta sono nominati "
                                       "sullo standard error.")});
    m_parser.addOption({kTarget,
                        QStringLiteral("Con --suggest: la destinazione, 1252 (predefinita), ascii, utf8, html o "
                                       "rtf."),
                        QStringLiteral("destinazione")});
    m_parser.addOption({kAll, QStringLiteral("Con --suggest: ogni byte fuori da 0x20-0x7E trovato negli spool, "
                                             "con voce in tabella o no.")});
    m_parser.addOption({kExportTable,
                        QStringLiteral("Scrive la tabella in un'altra forma: tbl (HH=testo, per gli editor "
                                       "esadecimali), mapping (0xHH, 0xUUUU e nome del carattere), json."),
                        QStringLiteral("forma")});
    m_parser.addOption({kImportTable,
                        QStringLiteral("Aggiunge alla tabella le voci di <file>: una chiave già in tabella tiene la "
                                       "sua voce; esce con 0 quando il file è stato letto, 1 quando il file o la "
                                       "tabella non si leggono."),
                        QStringLiteral("file")});
    m_parser.addOption({kFormat,
                        QStringLiteral("Con --import-table: la forma del file (tbl, mapping, json); se manca, si "
                                       "riconosce dal contenuto."),
                        QStringLiteral("forma")});
    m_parser.addOption({kDryRun, QStringLiteral("Con --import-table: mostra le righe che si aggiungerebbero e non "
                                                "scrive nulla.")});
    m_parser.addOption({kCheck,
                        QStringLiteral("Dice se la tabella converte tutti i FILE (o i *.spool e *.txt di una "
                                       "CARTELLA): per ogni carattere da convertire, la sua prima occorrenza in "
                                       "ogni spool che lo contiene. Esce con 0 se non resta nulla da convertire, 1 "
                                       "se resta qualcosa, 2 per un errore d'uso, 3 se uno spool o la tabella non "
                                       "si possono leggere.")});
    m_parser.addOption({kJson, QStringLiteral("Con --inventory e --check: lo stesso contenuto come un documento "
                                              "JSON.")});
    m_parser.addOption({kSequences,
                        QStringLiteral("Con --inventory e --check: le sequenze di controllo della stampante da contare a "
                                       "parte (none, pcl, escp); un carattere che compare solo dentro di esse non è "
                                       "da convertire. Se manca, quelle scelte nella finestra. Con --convert: un NUL "
                                       "dentro una di esse è un byte del testo (se manca, none)."),
                        QStringLiteral("tipo")});
    m_parser.addOption({kPageBreak,
                        QStringLiteral("Con --inventory, --convert e --check: dove finiscono le pagine: end (FF a "
                                       "fine riga, il predefinito), start (FF a inizio riga), any (FF a inizio o "
                                       "fine riga), asa (controllo ASA, \"1\" in colonna 1)."),
                        QStringLiteral("regola")});
    // This only describes the arguments in the help. The parser accepts any number of them, so
    // each command checks the count itself.
    m_parser.addPositionalArgument(QStringLiteral("FILE"),
                                   QStringLiteral("Un file di spool (.spool o .txt) da aprire subito, in "
                                                  "qualunque cartella; con --inventory e --convert, i file da "
                                                  "leggere; con --inventory e --check anche cartelle."),
                                   QStringLiteral("[FILE...]"));
    Parse(arguments);
}

// Other members may already hold values from the arguments read so far; Answer uses only the
// reason. Callers return right after this, so the first reason found is the one shown.
void TCommandLine::Refuse(const QString& reason)
{
    m_action = TAction::Refuse;
    m_refusal = reason;
}

// The order of the tests is part of the rules. Each command is handled and left before the options
// that belong to it are refused, so a test further down can rely on the earlier commands being
// absent.
void TCommandLine::Parse(const QStringList& arguments)
{
    // This comes first, so an unknown option is refused even beside --help.
    if (!m_parser.parse(arguments)) {
        Refuse(m_parser.errorText());
        return;
    }
    // Answered before --folder is looked at, so a folder that does not exist does not get in the
    // way of the help.
    if (m_parser.isSet(kHelp)) {
        m_action = TAction::ShowHelp;
        return;
    }
    if (m_parser.isSet(kVersion)) {
        m_action = TAction::ShowVersion;
        return;
    }
    // Checked ahead of the commands, because it holds for each of them and for the window.
    if (m_parser.isSet(kFolder)) {
        const QString folder = m_parser.value(kFolder);
        if (Kind(folder) != 'd') {
            Refuse(QStringLiteral("La cartella \"%1\" non esiste.").arg(ShownArgument(folder)));
            return;
        }
        // Made absolute now, so that a later change of working directory does not move it.
        m_folder = Absolute(folder);
    }
    if (m_parser.isSet(kSuggest)) {
        ParseSuggest();
        return;
    }
    // --suggest has returned above, so these two options have no command left to belong to.
    for (const QString& option : {kTarget, kAll}) {
        if (m_parser.isSet(option)) {
            Refuse(QStringLiteral("--%1 vale solo con --suggest.").arg(option));
            return;
        }
    }
    // Either of the two leads to the same method, which also refuses them together.
    if (m_parser.isSet(kExportTable) || m_parser.isSet(kImportTable)) {
        ParseTableInterchange();
        return;
    }
    // Reached only without --import-table, so both options are out of place whatever else is
    // given, --check included.
    for (const QString& option : {kFormat, kDryRun}) {
        if (m_parser.isSet(option)) {
            Refuse(QStringLiteral("--%1 vale solo con --import-table.").arg(option));
            return;
        }
    }
    // Tested before --inventory and --convert, so that ParseCheck sees them beside --check and
    // refuses the pair.
    if (m_parser.isSet(kCheck)) {
        ParseCheck();
        return;
    }
    if (m_parser.isSet(kInventory) || m_parser.isSet(kConvert)) {
        ParseSpoolCommand();
        return;
    }
    // No command is left from here on: the program is to open its window, and an option meant for
    // a command is refused rather than silently ignored.
    if (m_parser.isSet(kJson)) {
        Refuse(QStringLiteral("--json vale solo con --inventory o --check."));
        return;
    }
    // Each option is paired with the commands named in its message; the first one set, in this
    // order, is reported.
    for (const auto& [option, commands] : {std::pair{kMissing, QStringLiteral("--inventory")},
                                           std::pair{kPage, QStringLiteral("--convert")},
                                           std::pair{kTable, QStringLiteral("--inventory, --convert o --check")},
                                           std::pair{kCodePage, QStringLiteral("--inventory o --check")},
                                           std::pair{kSequences, QStringLiteral("--inventory, --convert o --check")},
                                           std::pair{kPageBreak, QStringLiteral("--inventory, --convert o --check")}}) {
        if (m_parser.isSet(option)) {
            Refuse(QStringLiteral("--%1 vale solo con %2.").arg(option, commands));
            return;
        }
    }
    // The window opens with one file at most, and the first one too many is named.
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() > 1) {
        Refuse(QStringLiteral("Argomento inatteso: \"%1\".").arg(ShownArgument(positional.at(1))));
        return;
    }
    // With or without a file, m_action is not touched here and keeps its initial value.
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
        // Absolute for the same reason as the folder. The files of the commands, by contrast, are
        // kept as typed.
        m_file = Absolute(file);
    }
}

// Handles --inventory and --convert, which share most of their options. The result tells whether
// the command was accepted; Parse can ignore it, because Refuse has already recorded the failure.
bool TCommandLine::ParseSpoolCommand()
{
    const bool inventory = m_parser.isSet(kInventory);
    if (inventory && m_parser.isSet(kConvert)) {
        Refuse(QStringLiteral("--inventory e --convert non vanno insieme."));
        return false;
    }
    const QString command = inventory ? QStringLiteral("--inventory") : QStringLiteral("--convert");
    // The option that belongs only to the other command: --page is refused with --inventory,
    // --missing with --convert.
    const QString other = inventory ? kPage : kMissing;
    if (m_parser.isSet(other) || (!inventory && m_parser.isSet(kCodePage))) {
        // When both are set with --convert, --missing is named rather than --codepage.
        Refuse(QStringLiteral("--%1 non vale con %2.").arg(m_parser.isSet(other) ? other : kCodePage, command));
        return false;
    }
    if (!inventory && m_parser.isSet(kJson)) {
        Refuse(QStringLiteral("--json non vale con --convert."));
        return false;
    }
    m_json = m_parser.isSet(kJson);
    m_files = m_parser.positionalArguments();
    if (m_files.isEmpty()) {
        Refuse(QStringLiteral("%1 vuole almeno un file di spool.").arg(command));
        return false;
    }
    // The text of one spool is written out, so a second file is refused instead of being joined to
    // the first.
    if (!inventory && m_files.size() > 1) {
        Refuse(QStringLiteral("--convert vuole un solo file di spool, non %1.").arg(m_files.size()));
        return false;
    }
    // Pages count from 1. "0", "-3", "x" and a number too large for 64 bits are all refused, the
    // last two through `ok`.
    if (m_parser.isSet(kPage)) {
        bool ok = false;
        m_page = m_parser.value(kPage).toLongLong(&ok);
        if (!ok || m_page < 1) {
            Refuse(QStringLiteral("--page vuole un numero di pagina da 1 in su, non \"%1\".").arg(ShownArgument(m_parser.value(kPage))));
            return false;
        }
    }
    if (!ParseCodePage())
        return false;
    if (!ParseReading())
        return false;
    m_table = m_parser.value(kTable);
    m_missingOnly = m_parser.isSet(kMissing);
    // Set last, when nothing can refuse the command any more.
    m_action = inventory ? TAction::Inventory : TAction::Convert;
    return true;
}

bool TCommandLine::ParseSuggest()
{
    // The || stops at the first refusal, so a wrong option is reported before a missing file, and
    // the second check cannot overwrite the reason.
    if (!RefuseAnyOf({kInventory, kConvert, kMissing, kPage, kCheck, kJson, kExportTable, kImportTable, kFormat,
                      kDryRun, kSequences, kPageBreak},
                     QStringLiteral("--suggest")) ||
        !TakeSpools(QStringLiteral("--suggest")))
        return false;
    // Without --target, m_target keeps its initial value.
    if (m_parser.isSet(kTarget)) {
        const auto target = ProposalTargetByName(m_parser.value(kTarget).toStdString());
        if (!target) {
            Refuse(QStringLiteral("Destinazione sconosciuta: \"%1\". Si può scegliere fra 1252, ascii, utf8, html "
                                  "e rtf.")
                       .arg(ShownArgument(m_parser.value(kTarget))));
            return false;
        }
        m_target = *target;
    }
    if (!ParseCodePage())
        return false;
    m_table = m_parser.value(kTable);
    // With --all, bytes that already have an entry get a proposal too, so this changes which bytes
    // are taken, not how they are proposed.
    m_allBytes = m_parser.isSet(kAll);
    m_action = TAction::Suggest;
    return true;
}

// Handles the two commands that move tables and read no spool. Exporting takes its format as the
// value of the command itself, importing from the separate --format.
bool TCommandLine::ParseTableInterchange()
{
    const bool exporting = m_parser.isSet(kExportTable);
    const QString command = exporting ? QStringLiteral("--export-table") : QStringLiteral("--import-table");
    if (exporting && m_parser.isSet(kImportTable)) {
        Refuse(QStringLiteral("--export-table e --import-table non vanno insieme."));
        return false;
    }
    // --suggest, --target and --all are not in the list because Parse has dealt with them before
    // calling this.
    for (const QString& other : {kInventory, kConvert, kMissing, kPage, kCodePage, kCheck, kJson, kSequences,
                                 kPageBreak}) {
        if (m_parser.isSet(other)) {
            Refuse(QStringLiteral("--%1 non vale con %2.").arg(other, command));
            return false;
        }
    }
    // These belong to the import; Parse could not refuse them earlier, since it sends both
    // commands here.
    if (exporting) {
        for (const QString& option : {kFormat, kDryRun}) {
            if (m_parser.isSet(option)) {
                Refuse(QStringLiteral("--%1 vale solo con --import-table.").arg(option));
                return false;
            }
        }
    }
    // The file to import is the value of --import-table, so a loose argument has no meaning with
    // either command.
    if (!m_parser.positionalArguments().isEmpty()) {
        Refuse(QStringLiteral("Argomento inatteso: \"%1\".").arg(ShownArgument(m_parser.positionalArguments().first())));
        return false;
    }
    // For "--export-table json" this is "json"; for "--import-table a.tbl" without --format it is
    // empty.
    const QString format = exporting ? m_parser.value(kExportTable) : m_parser.value(kFormat);
    // An export must have a known format. An import may leave it out, and then the empty name is
    // not an error.
    if ((exporting || m_parser.isSet(kFormat)) && !TableFormatByName(format.toStdString())) {
        Refuse(QStringLiteral("Forma di tabella sconosciuta: \"%1\". Si può scegliere fra tbl, mapping e json.")
                   .arg(ShownArgument(format)));
        return false;
    }
    // Empty means that no format was given and the content of the file has to tell it.
    m_tableFormat = exporting || m_parser.isSet(kFormat) ? format : QString();
    m_importFile = exporting ? QString() : m_parser.value(kImportTable);
    m_table = m_parser.value(kTable);
    m_dryRun = m_parser.isSet(kDryRun);
    m_action = exporting ? TAction::ExportTable : TAction::ImportTable;
    return true;
}

// Not made absolute, so a relative path counts from the working directory at the moment the file
// is opened.
std::string TCommandLine::ImportFilePath() const { return ArgumentBytes(m_importFile); }

// True means that none of the options is set and the command may go on. With several set, the
// first in the order of the list is named.
bool TCommandLine::RefuseAnyOf(std::initializer_list<QString> options, const QString& command)
{
    for (const QString& option : options) {
        if (m_parser.isSet(option)) {
            Refuse(QStringLiteral("--%1 non vale con %2.").arg(option, command));
            return false;
        }
    }
    return true;
}

// Only the presence of an argument is checked. Whether a path exists, and whether it is a file or
// a folder, comes out when it is read.
bool TCommandLine::TakeSpools(const QString& command)
{
    m_files = m_parser.positionalArguments();
    if (!m_files.isEmpty())
        return true;
    Refuse(QStringLiteral("%1 vuole almeno un file di spool o una cartella.").arg(command));
    return false;
}

// An absent option is accepted and leaves m_codePage alone, so the caller can tell that no choice
// was made and use the window's.
bool TCommandLine::ParseCodePage()
{
    if (!m_parser.isSet(kCodePage))
        return true;
    // Stored before it is tested; a name that fails leaves the command refused, so the stored text
    // is not used.
    m_codePage = m_parser.value(kCodePage);
    if (TCodePage::ByName(m_codePage.toStdString()))
        return true;
    // One call fills both places, so a "%2" typed by the operator is shown as it is and not
    // replaced by the list.
    Refuse(QStringLiteral("Code page sconosciuta: \"%1\". Si può scegliere fra %2.")
               .arg(ShownArgument(m_codePage), CodePageNames()));
    return false;
}

// Shared by --inventory, --convert and --check. The sequences are kept as the name given, which is
// only tested here, while the page rule is kept already converted.
bool TCommandLine::ParseReading()
{
    if (m_parser.isSet(kSequences)) {
        m_sequences = m_parser.value(kSequences);
        if (!SequenceSetNamed(m_sequences.toStdString())) {
            Refuse(QStringLiteral("Sequenze di controllo sconosciute: \"%1\". Si può scegliere fra none, pcl, escp.")
                       .arg(ShownArgument(m_sequences)));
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
        // Without --page-break the member keeps its initial rule.
        m_pageBreak = *rule;
    }
    return true;
}

// Only options that Parse lets through need refusing here: --target, --all, --format and
// --dry-run, and the commands that own them, have been dealt with before this call.
bool TCommandLine::ParseCheck()
{
    if (!RefuseAnyOf({kInventory, kConvert, kMissing, kPage}, QStringLiteral("--check")) ||
        !TakeSpools(QStringLiteral("--check")))
        return false;
    if (!ParseCodePage())
        return false;
    if (!ParseReading())
        return false;
    // Without --table this is empty, which RunCheck reads as "use the default table".
    m_table = m_parser.value(kTable);
    m_json = m_parser.isSet(kJson);
    m_action = TAction::Check;
    return true;
}

QString TCommandLine::HelpText() const { return m_parser.helpText(); }

std::string TCommandLine::FolderPath() const { return ArgumentBytes(m_folder); }

std::string TCommandLine::FilePath() const { return ArgumentBytes(m_file); }

// Keeps the order of the arguments and any repeats; a file named twice is handed on twice.
std::vector<std::string> TCommandLine::FilePaths() const
{
    std::vector<std::string> paths;
    for (const QString& file : m_files)
        paths.push_back(ArgumentBytes(file));
    return paths;
}

std::string TCommandLine::TablePath() const { return ArgumentBytes(m_table); }

// Gives the exit status with the texts for standard output and standard error when the arguments
// alone settle the run.
TCommandLine::TAnswer TCommandLine::Answer() const
{
    switch (m_action) {
    case TAction::ShowHelp:
        return {0, HelpText(), {}};
    case TAction::ShowVersion:
        return {0, QStringLiteral("spooltab %1\n").arg(QStringLiteral(SPOOLTAB_VERSION)), {}};
    case TAction::Refuse:
        // The status tells a usage error from a command that ran and failed; the reason goes to
        // standard error, leaving standard output empty.
        return {kExitRefused, {},
                QStringLiteral("spooltab: %1\nUsa \"spooltab --help\" per l'elenco delle opzioni.\n").arg(m_refusal)};
    // These actions have work to do, so the answer is empty. They are listed without a default,
    // which lets the compiler warn when a new action is not handled here.
    case TAction::OpenWindow:
    case TAction::Inventory:
    case TAction::Convert:
    case TAction::Suggest:
    case TAction::ExportTable:
    case TAction::ImportTable:
    case TAction::Check:
        break;
    }
    return {};
}

// argv[0] is kept, because QCommandLineParser expects the program's name first and skips it. Going
// through ArgumentText, and not through Qt's own decoding, is what lets the getters give back the
// bytes typed.
QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(ArgumentText(argv[i]));
    return arguments;
}
