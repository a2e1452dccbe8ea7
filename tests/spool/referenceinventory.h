#pragma once

// The inventory of a spool text by the rules, byte by byte, for the tests of
// the counting: the reference, a readable list of differences, and random
// texts that put bytes where a count may go wrong.

#include "byteinventory.h"
#include "../referencelines.h"

#include <QString>

#include <random>
#include <string>
#include <string_view>

// Counts and first pages by the rules, line by line: a line whose last byte
// is a form feed ends its page, and that form feed is not shown.
inline TByteInventory ReferenceInventory(std::string_view text, std::size_t end = std::string_view::npos)
{
    TByteInventory inventory;
    std::uint64_t page = 1;
    for (std::string_view line : ReferenceLineViews(text, end)) {
        const bool endsPage = !line.empty() && line.back() == '\f';
        if (endsPage)
            line.remove_suffix(1);
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if (inventory.count[b]++ == 0)
                inventory.firstPage[b] = page;
        }
        page += endsPage ? 1 : 0;
    }
    return inventory;
}

// The rows that differ, one line each, for a readable failure.
inline QString Differences(const TByteInventory& got, const TByteInventory& expected)
{
    QString out;
    for (int b = 0; b < 256; ++b) {
        if (got.count[b] != expected.count[b] || got.firstPage[b] != expected.firstPage[b])
            out += QStringLiteral("byte 0x%1: %2 on page %3, expected %4 on page %5\n")
                       .arg(b, 2, 16, QLatin1Char('0'))
                       .arg(got.count[b])
                       .arg(got.firstPage[b])
                       .arg(expected.count[b])
                       .arg(expected.firstPage[b]);
    }
    return out;
}

// Random lines with every kind of line end, form feeds ending lines and
// inside them, bytes of every value but NUL, some first seen late.
inline std::string RandomText(unsigned seed, std::size_t size)
{
    std::mt19937 random(seed);
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string text;
    while (text.size() < size) {
        const std::size_t len = random() % 9 == 0 ? 0 : random() % 150;
        const bool rare = text.size() > size / 2;
        for (std::size_t i = 0; i < len; ++i)
            text.push_back(static_cast<char>(rare ? 1 + random() % 255 : ' ' + random() % 95));
        if (random() % 11 == 0)
            text.push_back('\f');
        text += ends[random() % 4];
    }
    return text;
}
