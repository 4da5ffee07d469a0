#pragma once

#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"
#include "libmain/rights/actionset.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class TFldRec;
class TFldsRec;
class TLwDataSet;
class TTableRec;

// The in-memory table of the record spy: once locked, every insert and
// delete stops silently (EAbort), so the rows stay one per field.
class TMTable_ : public TMTable {
public:
    TMTable_();
    bool Locked() const { return locked_; }
    void SetLocked(bool on) { locked_ = on; }

private:
    bool locked_ = false;
};

// The record spy: one row per field of a dataset (its current row) or of a
// record, with the value and the field's attributes (columns NN, FieldName,
// Value, DisplayLabel, Visible for datasets, ReadOnly, IsNull, ClassName,
// Size). The values are read-only unless the program runs in maintenance
// mode on a table record; then Value and IsNull can be edited and the pop-up
// menu offers "Сохранить запись", "Добавить запись" and "Удалить запись",
// which close the window with that operation as its only one.
class TGridRecEdit : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridRecEdit(QWidget* parent = nullptr);
    ~TGridRecEdit() override;

    TMTable_* MTable() const { return mtable_.get(); }
    // The source shown (one of the two; not owned).
    TLwDataSet* SourceDataSet() const { return sourceDataSet_; }
    TFldsRec* SourceRec() const { return sourceRec_; }
    // Fills the table from the source and names the window after it. False
    // for a closed dataset or a record without fields (nothing is shown).
    bool SetSource(TLwDataSet* dataSet);
    bool SetSource(TFldsRec* rec);

    // Values can be edited and the record commands are offered.
    bool Editable() const { return editable_; }
    // Makes the values editable and adds the record commands (a table
    // record in maintenance mode whose document lock the program holds).
    void EnableEditing();
    // The window's operations become the single code and the window closes.
    void CloseAndSetActions(int code);

    // The menu "Утилиты": the CREATE TABLE ("Запрос создания таблицы") and
    // INSERT ("Запрос создания записи") scripts of the source, shown in the
    // script viewer; "Ошибка создания скрипта" when the source gives none.
    QMenu* UtilsMenu() const { return utilsMenu_; }
    // kind 1: CREATE TABLE, 2: INSERT; false when the source gives none.
    bool BuildScript(int kind, QStringList& lines) const;
    void ShowScript(int kind);

private:
    void AfterFill();

    std::unique_ptr<TMTable_> mtable_;
    TLwDataSet* sourceDataSet_ = nullptr;
    TFldsRec* sourceRec_ = nullptr;
    bool editable_ = false;
    QMenu* utilsMenu_ = nullptr;
};

// Shows a script of the record spy (caption, lines); the read-only text
// window unless another viewer is installed (tests install one). Returns the
// previous viewer; nullptr restores the text window.
using TSpyScriptViewer = std::function<void(const QString& caption, const QStringList& lines)>;
TSpyScriptViewer SetSpyScriptViewer(TSpyScriptViewer viewer);

// The program runs in maintenance mode: the user of the current connection
// is an administrator of the database and the program was started with the
// hidden maintenance switch.
bool IsMaintenanceMode();

// The record spy over a dataset's current row, or over a record; nothing for
// a closed dataset or a record without fields. Runs modally. In maintenance
// mode a table record can be changed, added or deleted: the record's
// document lock is taken while the window is open (a document that another
// session holds is shown read-only), and the chosen command writes the
// edited values back (WriteSpyRows).
void ShowRecordSpy(TLwDataSet* dataSet);
void ShowRecordSpy(TFldsRec* rec);

// The value as the spy shows it: dates as dd.mm.yyyy (from the year 1901
// on), a time part when there is one as hh:mm:ss, with .zzz when it has
// milliseconds; other fields their text.
QString FormatSpyDateTime(const TDateTime& value);
QString FormatSpyValue(const TLwDataSet& dataSet, int column);
QString FormatSpyValue(const TFldRec& field);
// The reverse of FormatSpyDateTime (a date, a time, or both); throws
// Exception for a text that is neither.
TDateTime ParseSpyDateTime(const QString& text);

// Writes the spy's rows back into the record: with operation 1 or 2 in ops
// every changed value is taken (an empty value makes the field null, or the
// empty text for a string field whose IsNull says "Нет"; identity fields are
// skipped) and the record is inserted (1) or updated (2); else with 3 it is
// deleted. A row naming a field the record lacks, or a value the field
// refuses, is reported and nothing at all is changed or written. Answers
// whether the record's statement ran.
bool WriteSpyRows(TTableRec& rec, TMTable& rows, const TActionSet& ops);
