#pragma once

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/data/datasource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class TLwDataSource;

// How the in-place editor of a column offers choices: automatic (a list
// when the column has a pick list), always an ellipsis button (the grid's
// editButtonClicked), or a plain edit.
enum class TColumnButtonStyle { Auto, Ellipsis, None };

// A column of the data grid.
class TLwDBGridColumn : public TLwGridColumn {
public:
    QString fieldName;
    QString caption;
    int width = 64;
    int defaultWidth = 64;
    bool visible = true;
    // None: as the field's kind (numbers to the right).
    Qt::Alignment alignment;
    TColor textColor = clWindowText;
    TColor color = clWindow;
    // The dataset field it shows; -1 while there is none.
    int field = -1;
    // In-place editing: a column may be read-only in an editable grid, and
    // offer the values of its pick list.
    bool readOnly = false;
    // Long text wraps onto more lines within the row (the grid view's
    // columns).
    bool wordWrap = false;
    // The cell is a check box, ticked where the field holds a mark (any
    // text but blanks, or a non-zero number); its text is not shown.
    bool checkBox = false;
    QStringList pickList;
    TColumnButtonStyle buttonStyle = TColumnButtonStyle::Auto;
};

// The table model of the data grid: one model column per grid column, rows
// read in place from the data source's dataset (nothing is copied, so a
// list of any length costs what its query costs). A grid without columns of
// its own shows every field of the dataset ("default columns").
class TLwDBGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TLwDBGridModel(QObject* parent = nullptr);

    TLwDataSource* DataSource() const { return source_; }
    void SetDataSource(TLwDataSource* source);
    TLwDataSet* DataSet() const;
    bool DataActive() const;

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TLwDBGridColumn* Column(int index) const;
    // The alignment a column shows: its own, else as its field's kind.
    Qt::Alignment ColumnAlignment(const TLwDBGridColumn& column) const;
    int IndexOf(const TLwGridColumn* column) const;
    bool DefaultColumns() const { return defaultColumns_; }
    // How the column titles sit in their header sections (left and centred
    // vertically unless a list says otherwise); Qt::TextWordWrap may ride
    // along to wrap long titles.
    Qt::Alignment TitleAlignment() const { return titleAlignment_; }
    void SetTitleAlignment(Qt::Alignment alignment);
    TLwDBGridColumn* AddColumn();
    void ClearColumns();
    void MoveColumn(int from, int to);
    // Column changes inside the bracket reach the view once, at its end.
    void BeginColumnsUpdate() { ++columnsUpdate_; }
    void EndColumnsUpdate();
    bool InColumnsUpdate() const { return columnsUpdate_ > 0; }
    // A column's caption, field or colours changed.
    void ColumnChanged(int index);

    // Cells can be edited in place when this is on, the dataset allows it
    // and the column is not read-only.
    bool Editable() const { return editable_; }
    void SetEditable(bool on) { editable_ = on; }
    bool CanEditCell(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes an edited cell into its row; a value the field refuses is
    // shown to the user and nothing changes.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // Columns were rebuilt or changed: widths and visibility to apply.
    void columnsReset();
    // The rows were read again (opened, closed, changed).
    void rowsReset();

private:
    void ResetRows();
    void ResolveFields();
    void BuildDefaultColumns();
    void ResetColumns();

    QPointer<TLwDataSource> source_;
    std::vector<std::unique_ptr<TLwDBGridColumn>> columns_;
    bool defaultColumns_ = true;
    Qt::Alignment titleAlignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool editable_ = false;
    int columnsUpdate_ = 0;
    bool columnsDirty_ = false;
    QList<QMetaObject::Connection> connections_;
};
