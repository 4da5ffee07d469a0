#pragma once

#include "libmain/refs/sprref.h"

// A book of people whose table keeps the name either in one column FIO or
// in the three columns family, Name and Patronymic. With three columns a
// person's name is composed of the parts he has (a missing patronymic or
// first name is left out, never making the whole name empty), and lists,
// look-ups, filters and sorting use that same composed text.
class TPersonRefClass : public TGrpRefClass {
public:
    using TGrpRefClass::TGrpRefClass;

    bool HasFIO = false;

    QString GetRecName() const override;
    QString GetNameExpr() const override;
    QString GetNameTitle() const override;
    void GetDisplayText(const QString& prefix, const QString& aliasPrefix, QString& text) const override;
    void QualifyField(const QString& alias, const QString& column, QString& text) const override;
    // A typed name is matched against the composed name.
    void SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                    QString& where) const override;

protected:
    // Maps the name role to FIO ("Ф.И.О.") where the record has it, else to
    // family ("Фамилия"), and notes which.
    void MapPersonName();
};
