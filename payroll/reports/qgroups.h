#pragma once

#include "libmain/util/fieldtype.h"
#include "platform/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IniFile;
class TLwQuery;

// A field line that lacks its title or field.
class EGroupsError : public Exception {
public:
    using Exception::Exception;
};

// One attribute or summed column of a grouped report.
struct TQGrpField {
    QString Alias;     // column of the work table and of the result; empty: FieldName
    QString FieldName; // column (or expression) of the base table
    QString Title;     // caption of the result column
    bool Visible = true;
    QString DisplayFormat;
    int DefaultWidth = 0; // display width in characters, 0: none
    bool IsCurrency = false;

    QString ResultName() const { return Alias.isEmpty() ? FieldName : Alias; }
};

struct TQGrouped : TQGrpField {
    // A line of SQL (a join) put after FROM of the statements that read the
    // base table while the attribute is visible.
    QString SelectAlias;
    // Groups and shows its values, but gets no subtotal rows.
    bool SelectOnly = false;
    // The value is taken as it is; otherwise it is cast to text.
    bool IsString = true;
    // Found by the probe of Prepare; string when the column is not found.
    TFieldType DataType = ftString;
};

struct TQSummed : TQGrpField {};

// One column the spread made: the summed item's alias, "_" and a number.
struct TQSumDetail {
    int SumIndex = 0; // among the visible summed items
    QString Name;
    QString Title; // the spread value as text
};

// An ordered collection of attributes or summed columns. The visible items
// in collection order are what a report uses.
template <class Item>
class TQFieldList {
public:
    int Count() const { return int(items_.size()); }
    Item& operator[](int i) { return items_[i]; }
    const Item& operator[](int i) const { return items_[i]; }
    Item& Add(const Item& item = Item())
    {
        items_.append(item);
        return items_.last();
    }
    void Clear() { items_.clear(); }
    // Case ignored; nullptr when none.
    Item* FindByFieldName(const QString& name);
    Item* FindByAlias(const QString& name);
    int VisibleCount() const;
    // The n-th visible item (from 0), or nullptr.
    const Item* VisibleItem(int n) const;
    Item* VisibleItem(int n);
    QList<const Item*> Visible() const;
    // Moves the item at from to position to.
    void Move(int from, int to) { items_.move(from, to); }
    // Visible items first, then the others, each part in its order.
    void VisibleFirst();
    // Every property of every item, as an in-memory copy (the editor's undo
    // snapshot) and back.
    QByteArray SaveToStream() const;
    void LoadFromStream(const QByteArray& data);
    const QList<Item>& Items() const { return items_; }

protected:
    QList<Item> items_;
};

class TGroupedFields : public TQFieldList<TQGrouped> {
public:
    // Rebuilds the collection from lines "title;field[;alias][;selalias][;width]";
    // throws EGroupsError and keeps the items on a bad line.
    void LoadSpecs(const QStringList& lines);
};

class TSummedFields : public TQFieldList<TQSummed> {
public:
    // Rebuilds the collection from lines "title;field;alias[;format]";
    // throws EGroupsError and keeps the items on a bad line.
    void LoadSpecs(const QStringList& lines);
    void ShowAll();
};

// A column of the finished report as a grid shows it.
struct TQResultColumn {
    QString Name;  // result-set column
    QString Title; // caption
    int Width = 0; // characters, 0: the grid's choice
    QString DisplayFormat;
    bool IsGrouped = false;
    int SumIndex = -1; // visible summed item a summed or spread column belongs to
    bool IsSpread = false;
};

// Turns a base table of the connection (one row per fact: text attributes,
// numeric columns) into a grouped report with subtotals and a grand total,
// all by SQL on the server: detail rows grouped by the visible attributes,
// the last attribute optionally spread into columns, a subtotal after the
// last row of every group of more than one row, repeated values blanked, a
// grand total. The result rows come ordered by tmp_id; grouped columns read
// "Всего по <value>" on subtotal rows and "ИТОГО" on the grand total
// through the display-text handlers that AfterOpen installs.
//
// The work table tmpgrpsel is a temporary table of the connection: Prepare
// drops one left over, and drops its own when a step fails, so a failed run
// never blocks the next.
class TQGroups {
public:
    TQGroups();
    virtual ~TQGroups();

    TGroupedFields GrpFields;
    TSummedFields SumFields;
    QString BaseTable; // a temporary table of the caller's connection
    bool DisplayNulls = false;
    bool ShowSums = true;
    bool ClearSameGroup = true;
    bool IsGo = false;
    bool CanAutoRead = false;
    bool SpreadAllowed = false;
    bool SumDetailed = false;
    bool AutoRead = false;

    QString ReportId() const { return reportId_; }
    // Clears the layout name.
    void SetReportId(const QString& id);
    QString LayoutName() const { return layoutName_; }
    IniFile* LayoutStore() const { return layoutStore_; }
    void SetLayoutStore(IniFile* store) { layoutStore_ = store; }

    // Found by the last Prepare.
    const QList<TQSumDetail>& SumDetails() const { return sumDetails_; }
    QList<TQSumDetail>& SumDetails() { return sumDetails_; }

    bool SpreadActive() const;
    // Row attributes: the visible attributes, less the spread one.
    int RowLevelCount() const;
    // The spread attribute, or nullptr.
    const TQGrouped* SpreadField() const;

    // Probes the base table, creates and fills the work table (spread
    // included) at once, and leaves the rest of the script in the query's
    // SQL text: batches split at "GO", the last one returning the report.
    // The query's own text, if any, runs first. Throws EQueryException.
    void Prepare(TLwQuery& query);
    // Binds display formats and the captions of the result; in AutoRead
    // mode saves the layout. Nothing when the query is closed.
    void AfterOpen(TLwQuery& query);
    // The columns of the result as the grid shows them (service columns
    // left out), in result order, with the captions AfterOpen gives.
    QList<TQResultColumn> ResultColumns() const;
    // "caption;field;width" lines of ResultColumns for a list window.
    QStringList ColumnDefs() const;

    // Text of a grouped column on the row the query stands on: "Всего по "
    // before a subtotal's caption, "ИТОГО" on the grand total.
    virtual void GroupGetText(const TLwQuery& query, const QString& fieldName, QString& text) const;

    // "grouped:summed:without subtotals", comma-separated field names.
    QString GetLayoutText() const;
    void ApplyLayout(const QString& text);
    // Section "QGroups_" + ReportId, key the name ("*" when empty). Need a
    // layout store and a report id.
    void SaveLayout(const QString& name);
    bool LoadLayout(const QString& name);
    QStringList LayoutNames() const;

    std::function<void(TQGroups&)> OnAfterReadLayout;
    std::function<void(TQGroups&)> OnAfterSaveLayout;

    static const QString kWorkTable; // "tmpgrpsel"

private:
    friend class TGroupsSql;
    QString reportId_;
    QString layoutName_;
    IniFile* layoutStore_ = nullptr;
    QList<TQSumDetail> sumDetails_;
};

// The SQL of one run of a TQGroups; made per run.
class TGroupsSql {
public:
    explicit TGroupsSql(TQGroups& groups);
    virtual ~TGroupsSql() = default;

    virtual void AddSelectJoins(QStringList& lines) const;
    virtual QString SumColumnList() const;
    virtual QString SumExprList() const;
    virtual QString TotalColumnList() const;
    virtual QString TotalExprList() const;
    virtual QString SumExpr(const QString& name) const;
    virtual QString OrderByList() const;
    virtual QString OrderByExpr(const TQGrouped& item) const;
    virtual QString ColumnTitle(const QVariant& value) const;
    virtual QString QuoteColumnValue(const QString& text) const;
    virtual bool AcceptColumnValue(const QString& text) const;
    virtual bool KeepSubtotalLevel(const TQGrouped& item) const;
    // Runs the work table's creation, the detail rows and the spread on
    // the query's connection, and writes the rest into lines.
    virtual void BuildScript(TLwQuery& query, QStringList& lines);
    // The attribute's value as selected: the column, or its text.
    QString ValueExpr(const TQGrouped& item) const;

protected:
    QStringList SumColumns() const;
    QString NullSafe(const TQGrouped& item, const QString& expr) const;

    TQGroups& groups_;
    QList<const TQGrouped*> grouped_;
    QList<const TQSummed*> summed_;
    int levels_ = 0;
    bool spread_ = false;
};
