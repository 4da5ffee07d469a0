#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// What a workbook template is filled with: named data sources, each a
// sequence of rows, and named values.
class TXlsxTemplateData {
public:
    virtual ~TXlsxTemplateData() = default;
    // Opens the source for the current rows of its masters (a detail source
    // is read again for every row of its master) and gives its row count.
    virtual int OpenRows(const QString& alias) = 0;
    // Makes row (from 0) the source's current row.
    virtual void SetRow(const QString& alias, int row) = 0;
    // The value of a field of the source's current row; false when the
    // source has no such field.
    virtual bool FieldValue(const QString& alias, const QString& field, QVariant& value) = 0;
    // A named value (a report parameter); false when there is none.
    virtual bool ParamValue(const QString& name, QVariant& value) = 0;
};

// A data source as the template sees it: its rows fill the named range
// RangeName, repeated once per row.
struct TXlsxBand {
    QString Alias;
    QString RangeName;
};

// A sheet of a workbook, in the workbook's order.
struct TXlsxSheetState {
    QString Name;
    // Neither hidden nor very hidden.
    bool Visible = true;
};

// A workbook template (.xlsx or .xlsm) filled by our own reading of its
// parts: a named range of whole rows is a band written once per row of its
// data source; a named range inside another band's rows is a detail band,
// written for every row of the enclosing band; "{Alias.Field}" in a cell
// takes the field of the source's current row, "{Name}" a named value. A
// cell that holds one tag and nothing else takes the value's type (number,
// yes/no, date as a serial day number formatted by the cell's own style);
// any other text has its tags replaced. A tag nobody knows is left as it is.
// Rows, merged cells, named ranges and formulas below a band move down with
// it; a formula range that ends on a band's last row grows with the band.
// Macros of the template are kept in the output and never run.
class TXlsxTemplate {
public:
    // Throws Exception with a Russian message for a template in the binary
    // format of old spreadsheet programs, or bytes that are no workbook.
    explicit TXlsxTemplate(const QByteArray& bytes);

    // The template holds a macro project (the output must then be .xlsm).
    bool HasMacros() const { return hasMacros_; }
    // The names of the workbook's defined names ("Emp_Range").
    QStringList DefinedNames() const { return definedNames_.keys(); }

    // Writes the filled workbook to path. Bands whose range the workbook
    // does not define are skipped. Throws Exception when the file cannot
    // be written or a band's range is not whole rows of one sheet.
    void Fill(const QList<TXlsxBand>& bands, TXlsxTemplateData& data, const QString& path);

    // Puts the named values into the page headers and footers of every
    // sheet: "{Name}" there becomes the value's text (an "&" doubled, as
    // the header codes want it); a tag nobody knows stays. Call before
    // Fill. True when a tag was replaced.
    bool FillPageHeaders(TXlsxTemplateData& data);

    static bool IsBinaryWorkbook(const QByteArray& bytes);

    // A value as a tag writes it among other text, as accountants read it:
    // money "1 500,50" (a no-break space between thousands, two decimals),
    // other numbers with the decimal comma, a day "05.12.2020" and a moment
    // "05.12.2020 14:30", yes/no "Да"/"Нет"; empty and NULL give nothing.
    static QString ValueText(const QVariant& value);

    // The workbook's sheets in order.
    QList<TXlsxSheetState> Sheets() const;
    // Hides the sheets of those numbers (from 1); the workbook then opens on
    // the first sheet still shown. Hidden sheets stay hidden.
    void HideSheets(const QSet<int>& hidden);
    // Writes the workbook as it stands. Throws Exception when the file
    // cannot be written.
    void Write(const QString& path);

private:
    struct Entry {
        QString Name;
        QByteArray Data;
    };
    QList<Entry> entries_;
    QMap<QString, QString> definedNames_; // name → formula ("Лист1!$A$2:$D$3")
    bool hasMacros_ = false;

    QByteArray* Part(const QString& name);
};
