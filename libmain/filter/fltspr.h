#pragma once

#include "libmain/filter/fltlook.h"

class TFltSelect;
class TFltString;

// A ready-made group over one reference book: a shifr field, a name field
// and a single selection field, named after the group with "_Shifr",
// "_Name" and "_Code" (renaming the group renames them), all off at first.
class TFltSpr : public TFltLook {
public:
    explicit TFltSpr(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltSpr"); }

    TFltString* ShifrField() const { return shifr_; }
    TFltString* NameField() const { return name_; }
    TFltSelect* CodeField() const { return code_; }

    // The book of the selection field; setting it also takes the book's
    // multiple choice.
    int SysNo() const;
    void SetSysNo(int number);
    QString CodeFieldName() const;
    void SetCodeFieldName(const QString& name);
    QString NameFieldName() const;
    void SetNameFieldName(const QString& name);

private:
    void NameSubFields(const QString& name);

    TFltString* shifr_;
    TFltString* name_;
    TFltSelect* code_;
};
