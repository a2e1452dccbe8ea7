/*
 * Turns a failure caught as an exception into one line of text for the user. The exception's
 * dynamic type picks the form, and for a failed open the path is joined to a reason worked out
 * from the system's error code.
 */
#include "readfailure.h"

#include "argumentbytes.h"
#include "errors.h"

#include <QString>

#include <cerrno>
#include <new>

std::string OpenFailureReason(const EFOpenError& error)
{
    switch (error.OsError()) {
    // Code 0 comes with no system error to translate, so the exception's own reason is shown.
    case 0: return error.Reason() == "Not a regular file" ? "non è un file normale" : error.Reason();
    case ENOENT: return "file inesistente";
    case EACCES:
    case EPERM: return "permesso negato";
    case EISDIR: return "è una cartella";
    case ENOTDIR: return "una parte del percorso non è una cartella";
    case ELOOP: return "troppi collegamenti simbolici";
    case ENAMETOOLONG: return "nome troppo lungo";
    case EWOULDBLOCK: return "il file è in uso da parte di un altro programma";
    case EMFILE:
    case ENFILE: return "troppi file aperti";
    case EIO: return "errore di lettura del disco";
    default: return "errore " + std::to_string(error.OsError()) + " (" + OsErrorText(error.OsError()) + ")";
    }
}

std::string ReadFailureMessage(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return "Out of memory";
    if (const auto* open = dynamic_cast<const EFOpenError*>(&failure)) {
        const QString path = ShownArgument(ArgumentText(open->Path()));
        // Both values go in through one arg call, which substitutes in a single pass: a path that
        // itself contains "%2" is left as it is.
        return QStringLiteral("Impossibile aprire il file \"%1\": %2")
            .arg(path, QString::fromStdString(OpenFailureReason(*open)))
            .toStdString();
    }
    return failure.what();
}
