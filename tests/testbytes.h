/*
 * Moves bytes between Qt and standard strings and between files and memory, by size and not by
 * terminator, so zero bytes inside the data survive.
 */
#pragma once

// Small helpers shared by the tests: byte strings in QtTest tables.

#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QFile>

inline std::string Bytes(const QByteArray& a) { return std::string(a.constData(), static_cast<std::size_t>(a.size())); }

inline QList<QByteArray> ToQList(const std::vector<std::string>& v)
{
    QList<QByteArray> out;
    for (const auto& s : v)
        out.append(QByteArray(s.data(), static_cast<qsizetype>(s.size())));
    return out;
}

// Replaces whatever the file held. A path that cannot be opened ends the whole test program
// through qFatal.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(path));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, just like one with no bytes.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

using ByteLines = QList<QByteArray>;
Q_DECLARE_METATYPE(ByteLines)
