#pragma once

#include "platform/dbfwriter.h"

#include <QDate>
#include <QDir>
#include <QList>
#include <QStringList>

// The classifier's files of one region (54) for the import's tests: a
// district, a city in the region, a settlement in the district, a street of
// the city and one of the settlement, an object no longer in force, and the
// houses of both streets and of a street the classifier does not hold.
struct KladrFiles {
    // Name, Socr, Code, Index, GNINMB (and Korp for houses).
    QList<QStringList> objects{
        {QStringLiteral("Новосибирская"), QStringLiteral("обл"), QStringLiteral("5400000000000"),
         QStringLiteral("630000"), QStringLiteral("5400")},
        {QStringLiteral("Баганский"), QStringLiteral("р-н"), QStringLiteral("5400100000000"), QStringLiteral("632770"),
         QStringLiteral("5451")},
        {QStringLiteral("Новосибирск"), QStringLiteral("г"), QStringLiteral("5400000100000"), QStringLiteral("630001"),
         QStringLiteral("5406")},
        {QStringLiteral("Вознесенка"), QStringLiteral("с"), QStringLiteral("5400100000200"), QStringLiteral("632771"),
         QStringLiteral("5451")},
        {QStringLiteral("Старое"), QStringLiteral("с"), QStringLiteral("5400100000351"), QStringLiteral("632772"),
         QStringLiteral("5451")},
    };
    QList<QStringList> streets{
        {QStringLiteral("Ленина"), QStringLiteral("ул"), QStringLiteral("54000001000000100"), QStringLiteral("630099"),
         QStringLiteral("5406")},
        {QStringLiteral("Школьная"), QStringLiteral("ул"), QStringLiteral("54001000002000200"),
         QStringLiteral("632771"), QStringLiteral("5451")},
        {QStringLiteral("Снесенная"), QStringLiteral("ул"), QStringLiteral("54000001000000399"),
         QStringLiteral("630099"), QStringLiteral("5406")},
    };
    QList<QStringList> houses{
        {QStringLiteral("1,3,5"), QStringLiteral("ДОМ"), QStringLiteral("5400000100000010001"),
         QStringLiteral("630099"), QStringLiteral("5406"), QStringLiteral("2")},
        {QStringLiteral("Ч(2-20)"), QStringLiteral("ДОМ"), QStringLiteral("5400100000200020001"),
         QStringLiteral("632771"), QStringLiteral("5451"), QString()},
        {QStringLiteral("7"), QStringLiteral("ДОМ"), QStringLiteral("5400000100099990001"), QStringLiteral("630099"),
         QStringLiteral("5406"), QString()},
    };
    TDbfTable::Encoding encoding = TDbfTable::Encoding::Oem866;

    // The fields of the classifier's files, the houses file with Korp.
    static void AddFields(TDbfWriter& writer, bool withKorp)
    {
        writer.AddField(QStringLiteral("NAME"), 'C', 40);
        writer.AddField(QStringLiteral("SOCR"), 'C', 10);
        writer.AddField(QStringLiteral("CODE"), 'C', withKorp ? 19 : 17);
        writer.AddField(QStringLiteral("INDEX"), 'C', 6);
        writer.AddField(QStringLiteral("GNINMB"), 'C', 4);
        if (withKorp)
            writer.AddField(QStringLiteral("KORP"), 'C', 10);
    }
    static void Write(const QString& path, const QList<QStringList>& rows, bool withKorp, TDbfTable::Encoding encoding)
    {
        TDbfWriter writer(encoding);
        AddFields(writer, withKorp);
        for (const QStringList& row : rows)
            writer.AddRecord(row);
        writer.Save(path, QDate(2026, 1, 15));
    }
    // Writes KLADR.DBF (or the name given), STREET.DBF and DOMA.DBF into the folder.
    void WriteInto(const QDir& dir, const QString& mainName = QStringLiteral("KLADR.DBF")) const
    {
        Write(dir.filePath(mainName), objects, false, encoding);
        Write(dir.filePath(QStringLiteral("STREET.DBF")), streets, false, encoding);
        Write(dir.filePath(QStringLiteral("DOMA.DBF")), houses, true, encoding);
    }
};
