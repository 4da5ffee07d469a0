#pragma once

#include "libmain/containers/datacollection.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TDBFlt;
class TFltField;
class TFldsRec;
class TLwDataSet;
class TXLHdrRec;

// The names the SQL texts of a report call as "<#Name args>" (in function
// number order) and the names that add calculated columns to a data source.
const QStringList& XLTemplateFunctionNames();
const QStringList& XLDataSetFunctionNames();

// An item of a report definition: a data source, a filter field or a
// parameter, kept in Ord order (the key is Ord with ten digits).
class TXLTreeItem : public TDataItem {
public:
    // The SQL of a data source, the options of a filter field.
    QStringList Lines;
    QString Name;
    int ID = 0;
    int ParentID = 0;
    // The ID the row received when it was last saved; 0 before.
    int NewID = 0;
    int Ord = 0;

    void SetOrd(int ord);

protected:
    // ID, ParentID, Ord and Name from the first four fields of a row.
    void ReadTreeFields(const QVariantList& fields);
};

// A data source: Name is its alias, Lines its SELECT.
class TXLQueryItem : public TXLTreeItem {
public:
    QString RangeName;
    QString MasterAlias;
    QString MacroBefore;
    QString MacroAfter;
    bool Disabled = false;

    void ReadFields(const QVariantList& fields) override;
};

// A filter field: Lines holds its options ("Key=Value" lines); Field is the
// live filter field built for it (owned by the collection's filter),
// nullptr for a kind outside 0..17 or an unknown registered field.
class TXLFltItem : public TXLTreeItem {
public:
    QString Title;
    QString FieldName;
    int FltType = 0;
    bool ToSql = true;
    bool Required = false;
    QString RegSection;
    QString RegName;
    QStringList DropDownSQL;
    TFltField* Field = nullptr;

    void ReadFields(const QVariantList& fields) override;
};

// A parameter; ID equals Ord. Value holds the current value: a TDateTime
// for a date, a double, an int, a bool or a string.
class TXLParamItem : public TXLTreeItem {
public:
    enum : int { ptString = 0, ptDate = 1, ptInteger = 2, ptFloat = 3, ptBoolean = 4 };

    int ParType = ptString;
    QString DefValue;
    QString FltName;
    bool Required = false;
    QVariant Value;

    void ReadFields(const QVariantList& fields) override;
    // Value from DefValue by ParType: a date "DD.MM.YYYY" (0 when it is not
    // one), an integer (0 when not a number), a float with "." (0 when not a
    // number), a boolean true only for "1", a text as it is.
    void ValueFromDefault();
    // An empty value of the parameter's type: "", date 0, 0, 0.0, false.
    QVariant EmptyValue() const;
    // Whether a required parameter lacks its value; a boolean never does.
    bool IsEmptyValue() const;

    QString AsString() const;
    TDateTime AsDate() const;
    double AsFloat() const;
    int AsInteger() const;
    bool AsBoolean() const;
    void SetAsString(const QString& v) { Value = v; }
    void SetAsDate(TDateTime v) { Value = QVariant::fromValue(v); }
    void SetAsFloat(double v) { Value = v; }
    void SetAsInteger(int v) { Value = v; }
    void SetAsBoolean(bool v) { Value = v; }
};

// The rows of one table of a report definition. Load reads them; Save
// replaces them as a whole inside the caller's transaction and throws the
// database's error (TXLObject::SaveDefinition is the one entry).
class TXLTreeData : public TDataCollection {
public:
    explicit TXLTreeData(TItemClass itemClass);

    int HdrCode = 0;

    TXLTreeItem* Item(int index) const { return static_cast<TXLTreeItem*>(GetItem(index)); }
    // An item whose ID is one more than the largest (1 when empty), placed last.
    virtual TXLTreeItem* AddNew();
    TXLTreeItem* FindByID(int id) const;
    TXLTreeItem* FindByOrd(int ord) const;
    // Case ignored.
    TXLTreeItem* FindByName(const QString& name) const;
    // base, base1, base2, ... whichever FindByName does not find first.
    QString UniqueName(const QString& base) const;
    // A template or dataset function name, case ignored.
    static bool IsReservedName(const QString& name);

    virtual void Save();
    void PrepareQuery() override;

protected:
    virtual QString TableName() const = 0;
    // The items in Ord order (gaps skipped), as they are written.
    std::vector<TXLTreeItem*> InOrder() const;
};

class TXLQueryData : public TXLTreeData {
public:
    TXLQueryData();
    TXLQueryItem* Item(int index) const { return static_cast<TXLQueryItem*>(GetItem(index)); }
    void Save() override;

protected:
    QString TableName() const override { return QStringLiteral("XLReportQry"); }
};

// The filter fields and the live filter they form. The filter's field check
// is the required-field check: "Поле "<Title>" должно быть включено".
class TXLFltData : public TXLTreeData {
public:
    TXLFltData();
    ~TXLFltData() override;
    TXLFltItem* Item(int index) const { return static_cast<TXLFltItem*>(GetItem(index)); }

    TDBFlt& Filter() const { return *filter_; }
    // The item whose live field is field; nullptr when none.
    TXLFltItem* FindByField(const TFltField* field) const;

    // The filter's ident becomes HdrCode; the previous fields are freed.
    // False on any error (shown).
    bool Load() override;
    TDataItem* AddItem() override;
    void Save() override;

    // The item's field from its kind or its registered definition, under
    // the parent's field when the parent has one, with the options applied.
    void BuildField(TXLFltItem& item);
    // Options text into the live field; false when the field refuses it.
    static bool DecodeOptions(TXLFltItem& item);
    // The live field's settings into Lines (and FieldName, Title, ToSql).
    static void EncodeOptions(TXLFltItem& item);

protected:
    QString TableName() const override { return QStringLiteral("XLReportFlt"); }

private:
    std::unique_ptr<TDBFlt> filter_;
};

class TXLParamData : public TXLTreeData {
public:
    TXLParamData();
    TXLParamItem* Item(int index) const { return static_cast<TXLParamItem*>(GetItem(index)); }
    void Save() override;

protected:
    QString TableName() const override { return QStringLiteral("XLReportPar"); }
};

// A parameter that a window hands to the reports of an entry point.
class TXLPointParamItem {
public:
    enum : int { pkValue = 0, pkRecord = 1, pkDataSet = 2 };

    int Kind = pkValue;
    QString Name;
    QString Description;
    const TFldsRec* Rec = nullptr;
    const TLwDataSet* DataSet = nullptr;
    QVariant Value;
    // A text value that is a list of numbers ("1, 2, 3") goes into SQL
    // without quotes, for IN lists; any other text is still quoted.
    bool AsText = false;

    // The value of the record's or dataset's field subName, or of a value
    // parameter; found false when there is none.
    QVariant SubValue(const QString& subName, bool& found) const;
    // Copies Name, Kind and Description.
    void Assign(const TXLPointParamItem& source);
    // The value in SQL for the sub-name after "Name.": a field of the record
    // or of the dataset's current row as a literal (empty when there is no
    // such field); a value parameter's Value as a literal.
    QString SqlValue(const QString& subName) const;
};

class TXLPointParamData {
public:
    TXLPointParamItem& Add();
    int Count() const { return int(items_.size()); }
    TXLPointParamItem& GetItem(int index) const { return *items_[size_t(index)]; }
    TXLPointParamItem* FindByName(const QString& name) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TXLPointParamItem>> items_;
};

// The report being defined or run: its header and its three collections,
// and the run settings an entry point leaves for the run window.
class TXLObject {
public:
    TXLObject();
    virtual ~TXLObject();
    TXLObject(const TXLObject&) = delete;
    TXLObject& operator=(const TXLObject&) = delete;

    int HdrCode() const { return hdrCode_; }
    void SetHdrCode(int id);

    // Created on first use, on the current database.
    TXLHdrRec& Hdr();
    // A text column of the header as last read; empty before a read or
    // when the table lacks the column.
    QString HdrText(const QString& column) const;
    TXLQueryData Queries;
    TXLFltData Filters;
    TXLParamData Params;
    QString LastDir;

    bool PrintFlag = false;
    bool DialogFlag = false;
    bool Separated = false;
    int Copies = 1;
    QString PointName;
    QString PointCaption;

    // Queries, then Filters, then Params; false at the first that fails.
    bool LoadDefinition();
    // Replaces the report's data sources, filter fields and parameters in
    // one transaction (it joins the caller's when one is open), the header
    // row locked meanwhile: either every row is written or none. A report
    // another session is saving at that moment is refused. False after the
    // error has been shown.
    bool SaveDefinition();

    // Writes the report's files into folder (xlexchange.h), the folder's
    // earlier files of the five tables removed first, so a folder used
    // again holds this report only. An empty or missing folder is asked for
    // ("Выбор каталога", starting at LastDir). False after the reason was
    // shown, or when the choice was cancelled.
    bool ExportReport(int id, const QString& folder);
    // Reads a report from folder (asked for as by ExportReport) in one
    // transaction: the header replaces report replaceId, or is added (a
    // report of the same name and workstation asks "Дублирование отчетов":
    // Да replaces the newest of them, Нет adds another, Отказ stops), with
    // the current workstation; the data sources, filter fields and
    // parameters replace the report's; the entry point bindings of the
    // points this program registers are written for this workstation, each
    // point once. The report's ID, 0 when nothing was imported (the reason
    // shown); exportedId gets the ID the header had where it was exported.
    int ImportReport(int replaceId, const QString& folder, int* exportedId = nullptr);

private:
    int hdrCode_ = 0;
    std::unique_ptr<TXLHdrRec> hdr_;
};

// The program's one object, created on first use.
TXLObject& GetXLObject();
