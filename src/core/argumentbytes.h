#pragma once

#include <string>
#include <string_view>

#include <QString>

// Command-line arguments are bytes of the file system, which need not be
// UTF-8 ("caffè.txt" written in Latin-1). Qt parses arguments as text, so an
// argument becomes text without losing a byte: valid UTF-8 as its
// characters, any other byte as a character of its own that gives the byte
// back (U+DC80 plus the byte, a lone surrogate that no valid UTF-8 yields).

QString ArgumentText(std::string_view bytes);
// The bytes an ArgumentText stands for.
std::string ArgumentBytes(const QString& text);
// An argument as the operator reads it in a message: each byte that is not
// UTF-8 as "�".
QString ShownArgument(const QString& text);
