#pragma once

#include "libmain/records/stamprec.h"

#include <QString>

// The record of table ZpFrms, keyed by ID, on the given connection (empty:
// the current database). With Stamping on, a write stamps ChgDate and
// UsrCode.
class TFrmsRec : public TLogRecCustom {
public:
    explicit TFrmsRec(const QString& databaseName = QString());
};

// The text a new formula opens with.
QString NewFormulaBody();

// Where a formula's check stopped: Ok, or the parser's message with the
// 0-based offset and the 1-based line of the error.
struct TFormulaCheck {
    bool Ok = true;
    QString Message;
    int Pos = 0;
    int Line = 0;
};

// Reads the whole formula as a calculation would, against the program's
// dictionaries, without calling any function.
TFormulaCheck CheckFormulaSyntax(const QString& text);

// The caret just past the error, or the end of the text when the error lies
// beyond it.
int FormulaErrorCaret(const QString& text, int errorPos);

// The selectors that pick a formula for an employee: through the card a code
// has one formula per combination, whatever its dates.
QString FormulaSelectorFields();
// Treats an empty selector as 0 ("all"), so that the check of the
// combination and the calculator see empty and 0 alike.
void NormaliseFormulaSelectors(TTableRec& rec);
// False when another formula of the code has the record's combination.
bool FormulaSelectorsUnique(TTableRec& rec);
QString DuplicateFormulaMessage();
