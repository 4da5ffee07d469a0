#pragma once

#include "libmain/print/xlreports/xlfunctions.h"
#include "libmain/print/xlreports/xlsxtemplate.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class TLwQuery;
class TTableRec;
class TXLObject;
class TXLParamItem;
class TXLPointParamData;

// The template workbook of a report's header row as last read; an empty
// workbook (made in folder and removed) when the row holds none, or for
// no row (null).
QByteArray XLTemplateBytes(TTableRec* hdr, const QString& folder);

// One run of a user's spreadsheet report: the parameters checked and taken
// from the filter, the script before, the data sources opened (a detail
// source read again for every row of its master), the template filled, the
// script after (always, whatever happened). The template and the output
// live in a temporary folder of the run's own, so two users never meet.
class TXLReportRun : public TXlsxTemplateData {
public:
    // The definition must be loaded (header read, collections loaded).
    TXLReportRun(TXLObject& object, const TXLPointParamData* pointParams);
    ~TXLReportRun() override;

    // The report's name as a file name: blanks and "\" and "/" become "_",
    // ".xlsx" (".xlsm" with macros) follows.
    static QString TemplateFileName(const QString& reportName, bool macros = false);
    // The names of the ":Name" parameters of a data source's SQL, in order,
    // each once (":" after a word character or a second ":" are no names).
    static QStringList SqlParamNames(const QString& sql);
    // Every ":Name" of names, as a whole word without regard to case, is
    // replaced by the literal value gives, or by NULL when it finds none.
    static QString SubstituteParams(const QString& sql, const QStringList& names,
                                    const std::function<bool(const QString& name, QString& literal)>& value);
    // The number of copies typed: empty, not a number or below 1 gives 1.
    static int CopiesFromText(const QString& text);

    // Parameters whose name an entry point parameter has take their value
    // from the entry point; they are neither asked for nor checked.
    bool IsPointParam(const TXLParamItem& param) const;
    // The parameters the user fills in: no filter field, no entry point name.
    std::vector<TXLParamItem*> AskedParams() const;
    // "Параметр "<Name>" не должен быть пустым" for the first required
    // asked parameter without a value; empty when all are given.
    QString CheckParams() const;
    // Parameters bound to a filter field take the field's value.
    void TakeFilterValues();

    // The report's statements run with the runner's rights: a definition
    // another user changed since the runner last agreed to run it is run
    // only when he says so (asked once per change). False when he says no.
    bool ConfirmDefinition();
    // Builds the workbook into path, or beside it with ".xlsm" when the
    // template holds macros; answers the file written. Throws Exception or
    // EQueryException after the script after has run.
    QString Build(const QString& path);
    // The output file of a run in the run's folder ("Отчет.xlsx").
    QString OutputPath() const;
    // What the run wants the user to know (macros that were not run).
    QStringList Notes;

    int OpenRows(const QString& alias) override;
    void SetRow(const QString& alias, int row) override;
    bool FieldValue(const QString& alias, const QString& field, QVariant& value) override;
    bool ParamValue(const QString& name, QVariant& value) override;

private:
    struct TSource;
    TSource* Find(const QString& alias) const;
    void CheckMasters() const;
    void RunScript(const QString& column);
    QByteArray TemplateBytes();

    TXLObject& object_;
    const TXLPointParamData* pointParams_;
    TXLTagResolver resolver_;
    std::vector<std::unique_ptr<TSource>> sources_;
    QTemporaryDir dir_;
};
