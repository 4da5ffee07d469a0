#pragma once

#include "libmain/filter/fltfield.h"

#include <QFlags>

enum TFltStrOption {
    fsoUpCase = 0x1,    // compare in upper case
    fsoLoCase = 0x2,    // compare in lower case
    fsoSubLStr = 0x4,   // the value is the beginning of the text
    fsoSubRStr = 0x8,   // the value is the end of the text
    fsoSubMStr = 0x10,  // the value occurs anywhere in the text
    fsoAstAsLike = 0x20 // kept for the field properties window
};
Q_DECLARE_FLAGS(TFltStrOptions, TFltStrOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFltStrOptions)

// A text field: the rows whose column matches the typed text, or any of its
// pieces between separators. A "*" at either end of a piece widens the match
// on that side; the match ignores case.
class TFltString : public TFltField {
public:
    explicit TFltString(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltString"); }

    // Length limit of the value editor.
    int MaxLength = 0;
    bool WithSeparator = true;

    TFltStrOptions Options() const { return options_; }
    // Stores the set normalised: upper case wins over lower case, a left
    // substring over the other two, a right substring over the middle one.
    void SetOptions(TFltStrOptions options);
    QString Separator() const { return separator_; }
    void SetSeparator(const QString& separator) { separator_ = separator; }
    // Separator when WithSeparator is on, else empty.
    QString GetSeparator() const;
    QString Value() const { return value_; }

    QString GetRowText(int row) const override;
    void SetRowText(int row, const QString& text) override;
    QString GetCondition() override;
    bool IsValidChar(int row, QChar ch) const override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;

private:
    QString OneValueCond(const QString& column, const QString& text) const;

    TFltStrOptions options_ = TFltStrOptions(fsoUpCase) | fsoSubLStr;
    QString separator_ = QStringLiteral(",");
    QString value_;
};
