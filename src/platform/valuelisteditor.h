#pragma once

#include "stringlist.h"

#include <QAbstractTableModel>
#include <QTableView>

// The two columns of a key/value list over a string list: row r shows line r
// split at its first "=", the key before it (empty without one) and the value
// after it (the whole line without one). An empty list shows one empty row.
class TKeyValueModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TKeyValueModel(QObject* parent = nullptr);

    const TStringList& Strings() const { return m_lines; }
    TStringList& Strings() { return m_lines; }
    void SetStrings(TStringList lines);
    // Call after changing the lines through Strings().
    void Reload();
    void SetTitles(const QString& key, const QString& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TStringList m_lines;
    QString m_titles[2];
};

// The key/value list editor. The key column keeps its width; whenever the
// list is resized or a column width changes the value column takes the rest
// of the client width, less 2.
class TValueListEditor : public QTableView {
    Q_OBJECT

public:
    explicit TValueListEditor(QWidget* parent = nullptr);

    const TStringList& Strings() const { return m_model->Strings(); }
    void SetStrings(TStringList lines) { m_model->SetStrings(std::move(lines)); }
    void ClearStrings() { m_model->SetStrings({}); }
    TKeyValueModel* Model() const { return m_model; }

    void SetTitleCaptions(const QString& key, const QString& value) { m_model->SetTitles(key, value); }
    void SetShowTitles(bool show);
    void SetColWidths(int key, int value);
    void SetDefaultRowHeight(int height);
    int KeyColWidth() const;
    int ValueColWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitValueColumn();

    TKeyValueModel* m_model;
    bool m_fitting = false;
};
