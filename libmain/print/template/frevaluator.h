#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The expression language of the report templates.
//
// Values are texts, integers, floating point numbers, booleans and dates
// (TDateTime). An expression is built of literals ('text' with '' for a
// quote, 12, 1.5), names (report variables, "Dataset.Field" of the
// template's datasets, true and false), the operators + - * / div mod,
// = <> < > <= >=, and or not, parentheses and calls of the registered
// function libraries. A script is statements separated by ";": an
// assignment "Name := expression" sets a report variable, anything else is
// evaluated and its value dropped.
//
// A function receives its arguments as they are written, unevaluated; it
// evaluates what it needs through the evaluator (so a function may take a
// variable name itself, as SWAP does). Errors (an unknown name, a text that
// does not convert, bad syntax) throw Exception with the reason in Russian.

class TFrEvaluator;

// A set of functions the templates call by name (case ignored). The position
// of a name in the list is the number the library gets its calls under.
class TFrFunctionLibrary {
public:
    virtual ~TFrFunctionLibrary() = default;

    struct TFunctionDesc {
        QString Category;
        // The signature, "/" and one sentence, for the list of functions.
        QString Description;
    };

    const QStringList& List() const { return list_; }
    const QList<TFunctionDesc>& Descriptions() const { return descs_; }
    // The function's number; -1 when the library has no such name.
    int IndexOf(const QString& name) const;

    // The call: result is set to integer 0 first.
    virtual void DoFunction(int index, const QStringList& args, QVariant& result, TFrEvaluator& ev) = 0;

protected:
    void AddFunction(const QString& name, const QString& category, const QString& description);

private:
    QStringList list_;
    QList<TFunctionDesc> descs_;
};

// The libraries every evaluator calls, in order of registration. The
// program's own two are registered on first use.
const std::vector<TFrFunctionLibrary*>& FrRegisteredLibraries();
void FrRegisterLibrary(TFrFunctionLibrary* library); // not owned
void FrUnregisterLibrary(TFrFunctionLibrary* library);

class TFrEvaluator {
public:
    TFrEvaluator();
    ~TFrEvaluator();

    // Report variables, names without regard to case.
    bool HasVariable(const QString& name) const;
    QVariant Variable(const QString& name) const;
    void SetVariable(const QString& name, const QVariant& value);
    void ClearVariables();

    // Looks a name that is not a variable up among the datasets: true when
    // found.
    std::function<bool(const QString& name, QVariant& value)> FieldResolver;

    QVariant Evaluate(const QString& expression);
    // Statements separated by ";".
    void RunScript(const QString& script);

    // Conversions of values as the functions need them; a text that does not
    // convert throws Exception.
    static QString ToStr(const QVariant& v);
    static qint64 ToInt(const QVariant& v);
    static double ToFloat(const QVariant& v);
    static TDateTime ToDate(const QVariant& v);
    static bool ToBool(const QVariant& v);
    static bool IsDate(const QVariant& v);

    // Texts as the regional settings write them: "05.03.2024", "14:30:05".
    static QString ShortDateText(TDateTime d);
    static QString LongTimeText(TDateTime d);
    // A date (with its time of day when not zero) in the short format; false
    // when the text is no date.
    static bool TryParseDate(const QString& text, TDateTime& d);

private:
    class TParser;
    QMap<QString, QVariant> vars_; // by lower-case name
};
