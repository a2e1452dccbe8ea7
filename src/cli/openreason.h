#pragma once

#include <string>

class EFOpenError;

// Why a file could not be opened, in the command line's Italian
// ("file inesistente", "permesso negato", ...).
std::string ReasonInItalian(const EFOpenError& error);
