#pragma once

// The " Caratteri" panel's lists read by their bytes: the row that shows a
// byte in the spool's list or in the folder's, a cell of that row, the
// bytes listed, and "Inserisci nella Tabella" run on the selection.

#include "charactersmodel.h"
#include "characterspanel.h"
#include "frmtab.h"
#include "valuelisteditor.h"
#include "../modaldriver.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QtTest>

#include <utility>

// The row of `view` (as sorted and filtered) that shows `byte`, or -1.
inline int RowOfByte(const QTableView& view, unsigned char byte)
{
    const QAbstractItemModel* model = view.model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data(TCharactersModel::kByteRole).toInt() == byte)
            return r;
    return -1;
}

// The text of `column` in the row of `view` that shows `byte`; empty when
// no row shows it.
inline QString CellOfByte(const QTableView& view, unsigned char byte, int column)
{
    return view.model()->index(RowOfByte(view, byte), column).data().toString();
}

// The spool's list, GrdCaratteri.
inline int RowOf(const TCharactersPanel& panel, unsigned char byte) { return RowOfByte(*panel.GrdCaratteri, byte); }
inline QString Cell(const TCharactersPanel& panel, unsigned char byte, int column)
{
    return CellOfByte(*panel.GrdCaratteri, byte, column);
}

// The folder's list, GrdCartella.
inline int FolderRowOf(const TCharactersPanel& panel, unsigned char byte)
{
    return RowOfByte(*panel.GrdCartella, byte);
}
inline QString FolderCell(const TCharactersPanel& panel, unsigned char byte, int column)
{
    return CellOfByte(*panel.GrdCartella, byte, column);
}

// The bytes of the spool's list, in the order of its rows.
inline QList<int> ShownBytes(const TCharactersPanel& panel)
{
    QList<int> bytes;
    const QAbstractItemModel* model = panel.GrdCaratteri->model();
    for (int r = 0; r < model->rowCount(); ++r)
        bytes << model->index(r, 0).data(TCharactersModel::kByteRole).toInt();
    return bytes;
}

// "Inserisci nella Tabella" on the panel's selection: the keys "Tabella"
// shows, then "Salva".
inline std::pair<TModalRun, QStringList> InsertSelectedAndSave(TCharactersPanel& panel)
{
    QStringList keys;
    const TModalRun run = RunModal<TFrmTab>([&] { QTest::mouseClick(panel.BtnInserisci, Qt::LeftButton); },
                                            [&](TFrmTab& dialog) {
                                                const auto* model = dialog.ValueListEditor1->model();
                                                for (int r = 0; r < model->rowCount(); ++r)
                                                    keys << model->index(r, 0).data().toString();
                                                QTest::mouseClick(dialog.BtnSalva, Qt::LeftButton);
                                            });
    return {run, keys};
}
