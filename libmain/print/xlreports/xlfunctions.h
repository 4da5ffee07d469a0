#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class TFltField;
class TXLObject;
class TXLPointParamData;

// Replaces every tag "<#Name a0 a1 ...>" of text by what resolve gives: the
// tag runs from "<#" to the next ">" (to the end of the text without one),
// its words are separated by blanks; a "<" without "#" is copied.
QString ExpandXLTags(const QString& text,
                     const std::function<QString(const QString& name, const QStringList& args)>& resolve);

// A calculated column a data source's SQL asks for with a dataset function
// tag: the tag leaves the SQL and the column TargetField is computed for
// every row from the column SourceField.
struct TXLDataSetFuncItem {
    QString FuncName;
    QString SourceField;
    QString TargetField;
    // Further arguments: for Период_прописью all of them, a0 first; for the
    // others those from a2 on.
    QStringList Args;
};

class TXLDataSetFuncData {
public:
    // The value of a column of the current row; an invalid QVariant when
    // the row has no such column.
    using TRowValue = std::function<QVariant(const QString& column)>;

    // Registers a dataset function tag: a known name with at least two
    // arguments whose target is not yet another function's; Период_прописью
    // wants three. False when nothing was registered.
    bool AddFunction(const QString& name, const QStringList& args);
    const std::vector<TXLDataSetFuncItem>& Items() const { return items_; }
    // The function that computes the column; nullptr when none.
    const TXLDataSetFuncItem* FindTarget(const QString& column) const;
    // The text of the function for the row.
    static QString Compute(const TXLDataSetFuncItem& item, const TRowValue& row);
    void Clear() { items_.clear(); }

private:
    std::vector<TXLDataSetFuncItem> items_;
};

// Gives the tags of a report's SQL texts their values: the entry point's
// parameters, the report's parameters and filter fields, and the template
// functions. Every value a user typed or chose goes into the SQL as a
// literal of its type: a text filter field's text is quoted like any other.
class TXLTagResolver {
public:
    TXLTagResolver(TXLObject& object, const TXLPointParamData* pointParams);

    // The dataset functions of the data source whose SQL is being expanded;
    // nullptr elsewhere (such tags then become empty).
    TXLDataSetFuncData* Functions = nullptr;

    QString Expand(const QString& text);
    QString Resolve(const QString& name, const QStringList& args);

    // "WHERE " and the filter's condition, the header's fixed condition and
    // the extra words joined by " AND "; empty when all are empty.
    QString FilterWhere(const QStringList& extra);
    // A filter field's value as an SQL literal: bound -1 the first value, 0
    // the lower and 1 the upper bound of a range. Empty when it has none.
    static QString FieldValue(TFltField* field, int bound);

private:
    TFltField* LiveField(const QString& name) const;
    bool IsFieldOn(const QString& name) const;
    // The value of an entry point or report parameter as in SQL; found
    // tells whether either exists.
    QString ParamSqlValue(const QString& name, bool* found = nullptr) const;
    QString TemplateFunction(int number, const QStringList& args);

    TXLObject& object_;
    const TXLPointParamData* pointParams_;
};
