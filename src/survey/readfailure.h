#pragma once

#include <exception>
#include <string>

class EFOpenError;

// Why a file could not be opened, in the command line's Italian
// ("file inesistente", "permesso negato"...).
std::string OpenFailureReason(const EFOpenError& error);

// The message for a spool that could not be read, as the command line
// and the file list's hint give it, UTF-8 and without a final full stop:
// `Impossibile aprire il file "NAME": REASON` for a file that would not
// open, the failure's own message otherwise.
std::string ReadFailureMessage(const std::exception& failure);
