#pragma once

#include <string>

class TTableEntries;
struct TTableSnapshot;

// The table at `path` for a command, as its entries or as read with its
// identity; one that cannot be opened is said of the table ("Impossibile
// aprire la tabella ..."). Throw EError.
TTableEntries ReadCommandTable(const std::string& path);
TTableSnapshot ReadCommandTableSnapshot(const std::string& path);
