/*
 * Lays a container out as the lead-in, then header and text, each behind its own length as four
 * bytes, lowest first, which Le32 writes.
 */
#pragma once

// Builds ".spool" containers byte by byte for the tests.

#include <QByteArray>

inline QByteArray Le32(qint32 v)
{
    QByteArray b(4, '\0');
    const auto u = static_cast<quint32>(v);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray Container(const QByteArray& header, const QByteArray& text, const QByteArray& leadIn = "LEAD")
{
    return leadIn + Le32(static_cast<qint32>(header.size())) + header + Le32(static_cast<qint32>(text.size())) + text;
}
