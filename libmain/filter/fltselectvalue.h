#pragma once

#include "libmain/filter/fltfield.h"

#include <QVariant>

// The type of the values of a value-list field.
enum TVariantType { vtpUndef, vtpInteger, vtpFloat, vtpDate, vtpString };

// One value picked from a fixed list of "caption=value" lines: the rows
// whose column equals the value.
class TFltSelectValue : public TFltField {
public:
    explicit TFltSelectValue(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltSelectValue"); }

    const QStringList& Strings() const { return strings_; }
    // Keeps the lines that are not blank, trimmed; the captions (the part
    // before "=") become the choice list.
    void SetStrings(const QStringList& lines);
    TVariantType SQLType() const { return sqlType_; }
    // The value becomes the empty value of the new type.
    void SetSQLType(TVariantType type);
    QVariant Value() const { return value_; }

    // The caption of the line whose value is the current one, else empty.
    QString GetRowText(int row) const override;
    // A caption of the list picks its value; other texts are ignored, a
    // blank one switches the field off and empties the value.
    void SetRowText(int row, const QString& text) override;
    // Switching on needs a value from the list.
    void SetIsOn(bool on) override;
    QString GetCondition() override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;

private:
    // The value as the lines and the state write it.
    QString ValueText() const;
    // The line whose value part equals the current value, -1 when none.
    int ValueLine() const;
    void ResetValue();

    QStringList strings_;
    TVariantType sqlType_ = vtpInteger;
    QVariant value_;
};
