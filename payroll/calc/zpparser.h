#pragma once

#include "payroll/calc/zpvariables.h"

#include "platform/exception.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

class TParseData;
namespace ZpVm {
struct Program;
}
// A formula read once, to be evaluated many times by the parser that read it.
using TCompiledFormula = ZpVm::Program;

// A syntax error of a formula; it stops the formula.
class EZpSyntaxError : public Exception {
public:
    using Exception::Exception;
};

// The calculation was cancelled while a formula ran: it passes out of
// Execute to whoever started the calculation; no function call turns it
// into a message.
class EZpCancelled : public Exception {
public:
    EZpCancelled() : Exception(QStringLiteral("Расчет прерван")) {}
};

// Reads and evaluates payroll formulas. A formula is read once into a
// compiled form, kept by its text, and evaluated from it; the values,
// messages and errors are those of reading the text statement by statement
// and evaluating each as it is read.
//
// Values are doubles; every expression is rounded to 15 significant digits
// and a magnitude below 0.000001 is 0. A syntax error stops the formula
// (Execute returns false with ErrorText, ErrorPos, ErrorLine, ErrorColumn);
// an error while computing gives 0 and a message, and the formula goes on.
class TZpParser {
public:
    // The loop runs one evaluation may make in all (nested loops and the
    // formulas functions evaluate on the way included); beyond it the
    // formula stops instead of hanging the calculation.
    static constexpr int kMaxRepeatCount = 1000000;
    // Brackets, calls and blocks may nest this deep; one level more is a
    // syntax error where it opens.
    static constexpr int kMaxNesting = 256;
    // A cancel hook is asked after this many loop runs.
    static constexpr int kCancelCheckInterval = 4096;

    TZpParser();
    ~TZpParser();
    TZpParser(const TZpParser&) = delete;
    TZpParser& operator=(const TZpParser&) = delete;

    // Links the parser and the parse data both ways (null unlinks).
    void SetParseData(TParseData* data);
    TParseData* ParseData() const { return parseData_; }

    // Reads (or takes the compiled form of) and evaluates the formula; true
    // with Value = РЕЗ on success, false on a syntax error with Value = 0.
    bool ExecuteText(const QString& text, double& value);
    bool Execute(const QString& text, double& value) { return ExecuteText(text, value); }

    // The compiled form of a formula for the current names and mode; the
    // parser keeps it until the names change.
    std::shared_ptr<const TCompiledFormula> Compile(const QString& text);
    bool Run(const TCompiledFormula& formula, double& value);
    // Forgets every compiled formula (names of the dictionaries changed).
    void ClearCompiled();
    // Takes the formulas the other parser has compiled, instead of reading
    // them again: a compiled formula is never changed once read, and refers
    // to the globals by their place in the list and to the dictionaries'
    // items themselves. So only when both parse data resolve names alike,
    // the globals have the same names in the same order and the other's
    // formulas are of its names as they are now; false (nothing taken)
    // otherwise. Neither parser may be running a formula meanwhile.
    bool AdoptCompiled(const TZpParser& other);

    // Adds a calculation message, prefixed with the employee and code being
    // calculated; dropped when no message list is set.
    void AddMessage(const QString& text);
    [[noreturn]] void RaiseSyntaxError(const QString& text);

    TGlbVarList& Globals() { return globals_; }

    // Check-only: functions are not called, expressions give 0, every
    // branch and loop body is read once.
    bool CheckOnly = false;
    QString ErrorText;
    int ErrorPos = 0;
    // 1-based line and column of the error as the formula editor shows them.
    int ErrorLine = 0;
    int ErrorColumn = 0;
    // A detail that a built-in function leaves for its error message.
    QString CallDetail;
    // Asked now and then while loops run (and before every evaluation): true
    // stops the evaluation with EZpCancelled. The calculator sets it so that
    // the user's cancel is heard inside long formulas.
    std::function<bool()> CancelRequested;
    // Every message added while this parser worked.
    QStringList Messages;

private:
    friend class TParseData;
    friend class TFormulaRunner;
    void SetError(const QString& text, int pos, int line, int column);

    TParseData* parseData_ = nullptr;
    std::unique_ptr<TParseData> ownData_;
    TGlbVarList globals_;
    QHash<QString, std::shared_ptr<const TCompiledFormula>> compiled_[2];
    // The compiled formulas by the address of their text, beside compiled_:
    // a formula's text comes shared from the definitions each time it runs,
    // and its address finds it without hashing the whole text. The text
    // kept here holds its buffer, so the address cannot pass to another
    // text while the entry lives; a text without a buffer of its own (a
    // literal, raw data) goes by compiled_ alone.
    struct TCompiledText {
        QString Text;
        std::shared_ptr<const TCompiledFormula> Program;
    };
    std::unordered_map<const QChar*, TCompiledText> byAddress_[2];
    int compiledNames_ = -1;
    // Evaluations running now (a function may evaluate a formula) and the
    // loop runs the outermost one has made.
    int runDepth_ = 0;
    qint64 iterations_ = 0;
    int compiledGlobals_ = -1;
    const TParseData* compiledData_ = nullptr;
};
