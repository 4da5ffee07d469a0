#pragma once

#include "libmain/arm/virtualarm.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/refs/refreglist.h"
#include "tests/libmain/refs/refsupport.h"

// Selection fields over a grouped book registered under a number (the rows
// of GroupBookFilterRows), with the rows of a test table pointing into it;
// the registration is taken back afterwards.
class SelectBookTest : public RefsTest {
protected:
    static constexpr int kBook = 9201;

    void SetUp() override
    {
        RefsTest::SetUp();
        admin.Exec(GroupBookTable());
        admin.Exec(GroupBookFilterRows());
        RefRegList().Register(kBook, QStringLiteral("Goods"), QStringLiteral("Товары"));
        RefRegList().SetRefClass(RefClassOf<TTestGroupBook>(), kBook);
        arm.SetCurrent();
    }
    void TearDown() override
    {
        a->RefList->Clear();
        RefRegList().Unregister(kBook);
        RefsTest::TearDown();
    }

    // A field on the column of the book, the book allowing several choices.
    TFltSelect* Field(TDBFlt& in, const char* column, bool multi)
    {
        TFltSelect* field = AddFltSelect(&in, nullptr, 0, QString(), multi, kBook, QString::fromLatin1(column),
                                         QString(), QStringLiteral("Товар"), QString());
        if (field->Ref())
            field->Ref()->MultiSelect = true;
        return field;
    }
    // The Ids of the table's rows that the field's condition selects.
    QList<int> IdsOf(const QString& table, TFltField* field)
    {
        RunQueryLines(qa.get(), true,
                      {QStringLiteral("SELECT Id FROM ") + table + QStringLiteral(" WHERE ") + field->GetSql()
                       + QStringLiteral(" ORDER BY Id")});
        QList<int> ids;
        for (qa->First(); !qa->Eof(); qa->Next())
            ids << qa->FieldByName(QStringLiteral("Id")).AsInteger();
        return ids;
    }

    TVirtualArm arm{QStringList{QStringLiteral("wagebook")}};
};
