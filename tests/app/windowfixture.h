#pragma once

// Fixtures for the main-window tests: an application folder of our own, a
// current folder of our own, spool files, and an operator who records every
// box.

#include "appfolder.h"
#include "errorbox.h"
#include "filelistbox.h"
#include "frmtabconversion.h"
#include "spoolgrid.h"
#include "valuelisteditor.h"
#include "../operatorboxrecorder.h"
#include "../scratchdir.h"
#include "../testbytes.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <string>

// The ".spool" container: lead-in, then header and text, each after its
// 32-bit little-endian length.
inline QByteArray SpoolContainer(const QByteArray& header, const QByteArray& text)
{
    QByteArray bytes("SPL0");
    char length[4];
    qToLittleEndian<qint32>(static_cast<qint32>(header.size()), length);
    bytes.append(length, 4).append(header);
    qToLittleEndian<qint32>(static_cast<qint32>(text.size()), length);
    bytes.append(length, 4).append(text);
    return bytes;
}

// `pages` pages of `linesPerPage` lines "Pagina P riga L", each page ended
// by a form feed but the last.
inline QByteArray PagedText(int pages, int linesPerPage = 3)
{
    QByteArray text;
    for (int p = 1; p <= pages; ++p) {
        for (int l = 1; l <= linesPerPage; ++l) {
            text += "Pagina " + QByteArray::number(p) + " riga " + QByteArray::number(l);
            if (l == linesPerPage && p < pages)
                text += '\f';
            text += "\r\n";
        }
    }
    return text;
}

// A fresh application folder and a fresh current folder for one test; both
// go away with the object.
class TAppFixture {
public:
    TAppFixture() : m_oldCurrent(QDir::currentPath())
    {
        QDir().mkpath(m_current.path());
        QDir::setCurrent(m_current.path());
        SetApplicationFolderOverride(m_app.path());
        // An operator who means the entries that delete their character.
        boxes.Always(QStringLiteral("Salvare "), QStringLiteral("Salva"));
    }
    ~TAppFixture()
    {
        window.reset();
        SetApplicationFolderOverride({});
        QDir::setCurrent(m_oldCurrent);
    }
    TAppFixture(const TAppFixture&) = delete;
    TAppFixture& operator=(const TAppFixture&) = delete;

    QString App(const QString& name = {}) const { return m_app.path() + u'/' + name; }
    QString Current(const QString& name = {}) const { return m_current.path() + u'/' + name; }
    QString Spool(const QString& name) const { return App(QStringLiteral("MSpool/") + name); }

    void MakeSpoolFolder() const { QDir().mkpath(App(QStringLiteral("MSpool"))); }
    void Write(const QString& path, const QByteArray& bytes) const { WriteBytes(path, bytes); }

    // Makes the window, shows it and waits until it is on screen.
    TFrmTabConversion& Open()
    {
        window = std::make_unique<TFrmTabConversion>();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return *window;
    }

    TOperatorBoxRecorder boxes;
    std::unique_ptr<TFrmTabConversion> window;

private:
    QString m_oldCurrent;
    TScratchDir m_app;
    TScratchDir m_current;
};

// A real click on entry `row` of the file list.
inline void ClickEntry(TFileListBox* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

inline void ClickButton(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The bytes of one grid row, as far as its cells hold any.
inline QByteArray RowText(const TSpoolGrid& grid, int row)
{
    QByteArray text;
    for (int col = 0; col < grid.ColCount(); ++col) {
        const char byte = grid.CellByte(col, row);
        if (!byte)
            break;
        text += byte;
    }
    return text;
}

inline QByteArrayList HeaderLines(const TValueListEditor& list)
{
    QByteArrayList lines;
    for (int i = 0; i < list.Strings().Count(); ++i) {
        const std::string_view line = list.Strings()[i];
        lines.append(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
    }
    return lines;
}
