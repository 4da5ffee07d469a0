#pragma once

#include "platform/datetime.h"

#include <QChar>
#include <QString>
#include <QStringList>

class TMTable;
class TTableRec;

// The characteristic lines an order proposes for one employee, held in an
// in-memory table with one row per line (RecNo, HdrID, Spr, Fmt, HdrFmt,
// SysNo, Name, RecCode, IntVal, NumVal, StrVal, DateVal, YMDDate, RefName,
// RefUsrCode, BegDate), shown in three columns (name, date, value), edited
// as text and turned into the statements that write the values.
class TPrzEditRows {
public:
    // 1 new values, 2 changed values, 3 values to stop (shown as "Да"/"Нет").
    enum TMode : int { kInsert = 1, kChange = 2, kStop = 3 };

    explicit TPrzEditRows(int mode);
    virtual ~TPrzEditRows();
    TPrzEditRows(const TPrzEditRows&) = delete;
    TPrzEditRows& operator=(const TPrzEditRows&) = delete;

    int Mode() const { return mode_; }
    // The rows; the owner may give its own table, else one of the object's
    // own serves.
    TMTable* Table = nullptr;

    // Fills the table with the template's characteristic lines that fit the
    // employee in this mode: the new ones (the employee holds no value of
    // them up to the end of the current calculation month) for mode 1, the
    // held ones for modes 2 and 3; each dated with the order's BegDate.
    // Nothing for template 0.
    void LoadTemplateLines(int templateId, TTableRec& employee, TTableRec& order);
    // The statements of the template lines (empty for template 0).
    QString TemplateLinesSql(int templateId, int employeeKey, TDateTime calcMonth, TDateTime orderDate) const;

    // Appends one INSERT of ZpValPrz for every row that holds a value: a
    // number not 0, a date or length of service with its date, a text not
    // blank, a reference entry; a yes/no always ("Нет" too).
    void AddValueInserts(QStringList& lines, int orderCode) const;
    // Appends, for every row marked "Да", an INSERT of ZpValPrz without a
    // value dated the row's BegDate: the characteristic ends from that day.
    void AddStopInserts(QStringList& lines, int orderCode) const;

    int RowCount() const;
    int Fmt(int row) const;
    // What the cell shows: 0 the name, 1 the date, 2 the value by format.
    QString CellText(int row, int column) const;
    // Whether a character may be typed into the value cell holding text: a
    // number takes digits, one "," (never ".") and one "-"; a length of
    // service and a reference entry take nothing typed; others take all.
    bool AcceptsChar(int row, const QString& text, QChar ch) const;
    // Stores the typed text of column 1 or 2; throws Exception with
    // "Ошибка сохранения значения." for a value that does not read (the row
    // keeps its value), the conversion error for a bad date of column 1.
    void StoreText(int row, int column, const QString& text);
    // The yes/no value turned over; false for rows of other formats.
    bool ToggleYesNo(int row);
    // The reference entry chosen for a row of format 5.
    void SetReference(int row, int code, const QString& name, int usrCode);
    // The length of service a row of format 4 was given on the value card.
    void SetService(int row, TDateTime dateVal, TDateTime begDate, TDateTime ymdDate);

    // The value of a row's field.
    QVariant Value(int row, const QString& field) const;

private:
    void SetValues(int row, const std::initializer_list<std::pair<const char*, QVariant>>& values);

    int mode_;
    TMTable* own_;
};
