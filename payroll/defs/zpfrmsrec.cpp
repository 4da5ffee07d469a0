/*
 * Supports editing of stored formulas: the record's setup, a syntax check with the caret position
 * for an error, and the test that no other formula has the same selectors.
 */
#include "payroll/defs/zpfrmsrec.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpsysparsedata.h"
#include "payroll/refs/checkuniq.h"

TFrmsRec::TFrmsRec(const QString& databaseName)
    : TLogRecCustom(databaseName.isEmpty() ? GetCurDatabaseName() : databaseName, QStringLiteral("ZpFrms"),
                    QStringLiteral("ID"))
{
    UserIdColumn = QStringLiteral("UsrCode");
    DateColumn = QStringLiteral("ChgDate");
}

QString NewFormulaBody()
{
    return QStringLiteral("{\r\nРез=;\r\n}");
}

TFormulaCheck CheckFormulaSyntax(const QString& text)
{
    // The parser holds a pointer to data, so data is declared first and outlives it.
    TZpSysParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    // Must be set before ExecuteText, so that the text is checked without calling functions; value
    // is then of no use.
    parser.CheckOnly = true;
    double value = 0;
    TFormulaCheck check;
    if (parser.ExecuteText(text, value))
        return check;
    check.Ok = false;
    check.Message = parser.ErrorText;
    check.Pos = parser.ErrorPos;
    check.Line = parser.ErrorLine;
    return check;
}

int FormulaErrorCaret(const QString& text, int errorPos)
{
    // In a text of 10 characters, an error at offset 4 puts the caret at 5, and one at offset 15
    // puts it at 10.
    return qBound(0, errorPos + 1, int(text.size()));
}

QString FormulaSelectorFields()
{
    return QStringLiteral("Podr;Kat;ClcID;GrpCode;NuCode;cType;VidOpl");
}

void NormaliseFormulaSelectors(TTableRec& rec)
{
    for (const QString& name : {QStringLiteral("Podr"), QStringLiteral("Kat"), QStringLiteral("ClcID"),
                                QStringLiteral("GrpCode"), QStringLiteral("VidOpl")}) {
        TFldRec* field = rec.FieldByName(name);
        if (field->IsNull())
            field->SetAsInteger(0);
    }
}

bool FormulaSelectorsUnique(TTableRec& rec)
{
    // This changes the record itself, and must come before the check so that an empty selector is
    // compared as 0.
    NormaliseFormulaSelectors(rec);
    return CheckUnique(rec, QStringLiteral("ID"), FormulaSelectorFields());
}

QString DuplicateFormulaMessage()
{
    return QStringLiteral(
        "Уже есть формула для такой комбинации признаков\r\n(подразделение,категория,расчет,группа).");
}
