#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class TGradeTable;

// A list of accrual and deduction codes, as a summation list or a list
// written in a formula.
struct TNuList {
    std::vector<int> Codes;
    // The codes written in the formula itself (as numbers or _N), not
    // brought in by a summation list.
    std::vector<int> Written;
};

// Argument type codes of built-in functions.
namespace ZpArg {
enum : char { String = '2', Number = '3', Date = '4', GradeTable = '5', CodeList = '6' };
}

// One argument as a handler receives it: the field its type code names is set.
struct TCallArg {
    double Number = 0;
    QString Text;
    const TNuList* List = nullptr;
    const TGradeTable* Table = nullptr;
};

// The arguments of one call, in the order of the function's argument codes.
struct TZpCallArgs {
    const TCallArg* Items = nullptr;
    int Count = 0;
    const TCallArg& operator[](int index) const { return Items[index]; }
};

// A handler stores the function's value in Result (which comes in as 0).
// Any exception it throws becomes a calculation message and the value 0,
// except EZpSyntaxError, which stops the formula.
using TZpFunctionHandler = std::function<bool(const TZpCallArgs& args, double& result)>;

class TZpDefFunction {
public:
    QString ShortName;
    // One type code per argument; empty for a function written without brackets.
    QString ArgTypes;
    TZpFunctionHandler OnCall;
    // A second name that may be used instead; often empty.
    QString LongName;
    QString Description;
    // The argument list as the formula editor shows it.
    QString Hint;
};

// The table of the built-in functions: built once, in a fixed order, and
// kept for the program's life; only the handlers change.
class TZpDefFunctions {
public:
    TZpDefFunctions();

    int Count() const { return int(items_.size()); }
    TZpDefFunction& Items(int index) { return items_[size_t(index)]; }
    const TZpDefFunction& Items(int index) const { return items_[size_t(index)]; }
    // The first function in table order whose short or long name equals
    // Word in any letter case; -1 when none.
    int IndexOf(QStringView word) const;
    TZpDefFunction* FindFunction(QStringView word);
    // Sets the handler of every function whose short name (any letter case)
    // Handlers knows; the others keep theirs.
    void Bind(const std::function<TZpFunctionHandler(const QString& shortName)>& handlers);
    void ClearHandlers();

private:
    std::vector<TZpDefFunction> items_;
    // Each name folded as a comparison in any letter case folds it, with the
    // first function in table order that has it: a formula's every word is
    // looked up here while the formula is read.
    QHash<QString, int> byName_;
};

// The one table of the program.
TZpDefFunctions& DefFunctions();
