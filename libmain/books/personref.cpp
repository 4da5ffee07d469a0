/*
 * Gives a book of people one way to form a person's name, whether the table keeps it in one column
 * or in three. MapPersonName looks at the record once and sets HasFIO, and the other methods
 * branch on that flag, so it has to run before them. With one column they hand over to
 * TGrpRefClass; with three, SQL texts are built through SqlFullName and a loaded row is joined in
 * GetRecName.
 */
#include "libmain/books/personref.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"

namespace {

QString FieldText(const TTableRec* rec, const QString& column)
{
    // A missing record or column gives an empty text, which GetRecName then leaves out.
    const TFldRec* field = rec ? rec->FindField(column) : nullptr;
    return field ? field->GetAsString().trimmed() : QString();
}

} // namespace

void TPersonRefClass::MapPersonName()
{
    HasFIO = Rec && Rec->FindField(QStringLiteral("FIO"));
    if (HasFIO) {
        MapColumn(QStringLiteral("name"), QStringLiteral("FIO"));
        SetColumnCaption(QStringLiteral("name"), QStringLiteral("Ф.И.О."));
    } else {
        MapColumn(QStringLiteral("name"), QStringLiteral("family"));
        SetColumnCaption(QStringLiteral("name"), QStringLiteral("Фамилия"));
    }
}

QString TPersonRefClass::GetRecName() const
{
    if (HasFIO)
        return TGrpRefClass::GetRecName();
    QStringList parts;
    // The name role stands for family here, so the order is family, Name, Patronymic. "Иванов", an
    // empty Name and "Петрович" give "Иванов Петрович", with one blank.
    for (const QString& text : {RoleText(QStringLiteral("name")), FieldText(Rec.get(), QStringLiteral("Name")),
                                FieldText(Rec.get(), QStringLiteral("Patronymic"))})
        if (!text.trimmed().isEmpty())
            parts.append(text.trimmed());
    return parts.join(u' ');
}

QString TPersonRefClass::GetNameExpr() const
{
    if (HasFIO)
        return TGrpRefClass::GetNameExpr();
    QString text;
    GetDisplayText(QString(), AliasPrefix(), text);
    return text;
}

QString TPersonRefClass::GetNameTitle() const
{
    return HasFIO ? TGrpRefClass::GetNameTitle() : QStringLiteral("Ф.И.О.");
}

void TPersonRefClass::GetDisplayText(const QString& prefix, const QString& aliasPrefix, QString& text) const
{
    if (HasFIO) {
        TGrpRefClass::GetDisplayText(prefix, aliasPrefix, text);
        return;
    }
    // The composed text is returned under the alias Family. A prefix is set before it with a
    // blank, and none is added when it is empty.
    text = (prefix.isEmpty() ? QString() : prefix + u' ') + SqlFullName(aliasPrefix) + QStringLiteral(" Family");
}

void TPersonRefClass::QualifyField(const QString& alias, const QString& column, QString& text) const
{
    // Family stands for the whole composed name, so a reference to it is replaced in any letter
    // case; other columns go to the base class.
    if (!HasFIO && column.compare(QStringLiteral("Family"), Qt::CaseInsensitive) == 0) {
        text = SqlFullName(alias.isEmpty() ? QString() : alias + u'.');
        return;
    }
    TGrpRefClass::QualifyField(alias, column, text);
}

void TPersonRefClass::SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                                 QString& where) const
{
    // A search by shifr stays with the base class if the book has that column; otherwise the text
    // is matched as a name.
    if (HasFIO || (byShifr && HasColumn(QStringLiteral("shifr")))) {
        TGrpRefClass::SearchCond(byShifr, text, withDeleted, singleValue, where);
        return;
    }
    // The base class gets no text, so the typed name is matched only by the condition appended
    // below.
    TGrpRefClass::SearchCond(false, QString(), withDeleted, singleValue, where);
    // "Иванов, Петров" is split at the comma into two masks. For a single value the separator is
    // the null character, which typed text does not contain, so it stays whole.
    const QString sep = singleValue ? QString(QChar(0)) : QStringLiteral(",");
    AppendAnd(where, SqlMaskListCond(QString(), SqlFullName(AliasPrefix()), text, sep, QStringLiteral("%"),
                                     QStringLiteral("%"), false, false, 0));
}
