/*
 * Builds an older 2-NDFL document in memory and writes it to disk, as input for tests that need
 * such a file. The builder's constructor sets the root attributes, each Add appends one
 * certificate shaped by an ImportCertSpec, and Write puts the document's bytes into a folder. All
 * of them work on the one document the builder holds, so certificates stand in the file in the
 * order of the Add calls, and a later Write includes what was added since the previous one. Root
 * gives direct access to the document for changes the spec cannot express.
 */
#pragma once

#include "davoruz/xml/govxmlwriter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// A certificate of an older 2-NDFL file (format 4.00001), complete unless
// told otherwise: sections named in Omit are left out, attributes in Attrs
// ("Element.Attribute" → text) replace or add values.
struct ImportCertSpec {
    QString Family = QStringLiteral("Петрова");
    QString Name = QStringLiteral("Анна");
    QString Patronymic = QStringLiteral("Сергеевна");
    QString Inn = QStringLiteral("770512345678");
    QString BirthDay = QStringLiteral("15.04.1980");
    // Leaving out a parent also leaves out its children: without "ПолучДох" there is no ФИО,
    // УдЛичн or АдрМЖРФ either. Справка itself cannot be left out this way.
    QSet<QString> Omit;
    // "ПолучДох.Статус" → "2" replaces the default "1"; an attribute with no default is simply
    // added. The element's name is part of the key because names such as КодВычет occur in more
    // than one element.
    QHash<QString, QString> Attrs;
};

// Serves both as the default ИдФайл and, with ".xml", as the default file name, so the two agree
// unless a test passes another one to either side.
inline const QString kImportBaseName =
    QStringLiteral("ДОХОД_2НДФЛ_7701_7701234567770101001_20160215_0A1B2C3D-0000-4000-8000-00000000CAFE");

class ImportFileBuilder {
public:
    // A different idFile changes the attribute only; the name on disk is chosen separately in
    // Write.
    explicit ImportFileBuilder(const QString& idFile = kImportBaseName) : doc_(QStringLiteral("НДФЛ2"))
    {
        doc_.Root()
            .Attr(QStringLiteral("ИдФайл"), idFile)
            .Attr(QStringLiteral("ВерсПрог"), QStringLiteral("Другая программа 2.1"))
            .Attr(QStringLiteral("ВерсФорм"), QStringLiteral("4.00001"));
    }
    TXmlElement& Root() { return doc_.Root(); }

    void Add(const ImportCertSpec& spec)
    {
        // Adds one element with its default attributes under the parent and applies the spec to
        // it. The result is null when the element is omitted, so a caller that hangs children on
        // it must test the pointer first.
        const auto element = [&spec](TXmlElement& parent, const QString& name,
                                     QList<QPair<QString, QString>> attrs) -> TXmlElement* {
            if (spec.Omit.contains(name))
                return nullptr;
            TXmlElement& e = parent.Add(name);
            // A default that the spec overrides is skipped here, so that only the loop below sets
            // it.
            for (const auto& [attr, value] : attrs)
                if (!spec.Attrs.contains(name + u'.' + attr))
                    e.Attr(attr, value);
            // The dot in the prefix keeps a name from matching a longer one that begins the same
            // way, and the +1 skips it: "ФИО.Имя" gives "Имя". QHash has no fixed order, so
            // several overrides of one element may be set in any order.
            for (auto it = spec.Attrs.cbegin(); it != spec.Attrs.cend(); ++it)
                if (it.key().startsWith(name + u'.'))
                    e.Attr(it.key().mid(name.size() + 1), it.value());
            return &e;
        };
        TXmlElement& cert = doc_.Root().Add(QStringLiteral("Справка"));
        element(cert, QStringLiteral("ОбщСвИЧ"),
                {{QStringLiteral("НомСпр"), QStringLiteral("17")},
                 {QStringLiteral("ДатаСпр"), QStringLiteral("10.02.2016")},
                 {QStringLiteral("ИФНСНА"), QStringLiteral("7701")},
                 {QStringLiteral("ГодДох"), QStringLiteral("2015")}});
        if (TXmlElement* source = element(cert, QStringLiteral("ИстДох"), {}))
            element(*source, QStringLiteral("СвНАЮЛ"),
                    {{QStringLiteral("ИННЮЛ"), QStringLiteral("7709876543")},
                     {QStringLiteral("КПП"), QStringLiteral("770901001")},
                     {QStringLiteral("НаимОрг"), QStringLiteral("ООО \"Прежний работодатель\"")},
                     {QStringLiteral("ОКТМО"), QStringLiteral("45382000")}});
        if (TXmlElement* person = element(cert, QStringLiteral("ПолучДох"),
                                          {{QStringLiteral("ИННФЛ"), spec.Inn},
                                           {QStringLiteral("Статус"), QStringLiteral("1")},
                                           {QStringLiteral("ДатаРожд"), spec.BirthDay},
                                           {QStringLiteral("Гражданство"), QStringLiteral("643")}})) {
            element(*person, QStringLiteral("ФИО"),
                    {{QStringLiteral("Фамилия"), spec.Family},
                     {QStringLiteral("Имя"), spec.Name},
                     {QStringLiteral("Отчество"), spec.Patronymic}});
            element(*person, QStringLiteral("УдЛичн"),
                    {{QStringLiteral("КодУдЛичн"), QStringLiteral("21")},
                     {QStringLiteral("СерНомДок"), QStringLiteral("45 07 123456")}});
            element(*person, QStringLiteral("АдрМЖРФ"),
                    {{QStringLiteral("Индекс"), QStringLiteral("125009")},
                     {QStringLiteral("КодРегион"), QStringLiteral("77")},
                     {QStringLiteral("Город"), QStringLiteral("Москва")},
                     {QStringLiteral("Улица"), QStringLiteral("Тверская")},
                     {QStringLiteral("Дом"), QStringLiteral("7")}});
        }
        TXmlElement* income =
            element(cert, QStringLiteral("СвДохСтав"), {{QStringLiteral("Ставка"), QStringLiteral("13")}});
        // Everything below hangs on СвДохСтав, so omitting it ends the certificate here.
        if (!income)
            return;
        // This first income line bypasses the helper, so the spec never touches it: omitting
        // "ДохВыч" drops only the second line, and "ДохВыч.СумДоход" changes only the 5000.00.
        income->Add(QStringLiteral("ДохВыч"))
            .Attr(QStringLiteral("НомМес"), QStringLiteral("1"))
            .Attr(QStringLiteral("КодДоход"), QStringLiteral("2000"))
            .Attr(QStringLiteral("СумДоход"), QStringLiteral("30000.00"));
        element(*income, QStringLiteral("ДохВыч"),
                {{QStringLiteral("НомМес"), QStringLiteral("2")},
                 {QStringLiteral("КодДоход"), QStringLiteral("2760")},
                 {QStringLiteral("СумДоход"), QStringLiteral("5000.00")},
                 {QStringLiteral("КодВычет"), QStringLiteral("503")},
                 {QStringLiteral("СумВычет"), QStringLiteral("4000.00")}});
        if (TXmlElement* standard =
                element(*income, QStringLiteral("СтандВыч"), {{QStringLiteral("СумСтНалВыч"), QStringLiteral("2800")}}))
            element(*standard, QStringLiteral("ПравоВыч"),
                    {{QStringLiteral("КодВычет"), QStringLiteral("126")},
                     {QStringLiteral("СумВычет"), QStringLiteral("2800.00")}});
        // The defaults agree with the lines above: 30000 + 5000 = 35000 of income, less 4000 and
        // 2800 gives 28200, and 13% of that is 3666. Attributes overridden by a spec are not
        // recalculated.
        element(*income, QStringLiteral("СГДНалПер"),
                {{QStringLiteral("СГДСумм"), QStringLiteral("35000.00")},
                 {QStringLiteral("ОблСумм"), QStringLiteral("28200.00")},
                 {QStringLiteral("НИОблСумм"), QStringLiteral("3666")},
                 {QStringLiteral("НУОблСумм"), QStringLiteral("3666")}});
    }

    // Written into dir under name (the base name and ".xml" by default).
    QString Write(const QDir& dir, const QString& name = kImportBaseName + QStringLiteral(".xml")) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // WriteOnly truncates, so writing to the same name again replaces the file. The QFile
        // closes when the function returns, before the caller can use the path.
        if (file.open(QIODevice::WriteOnly))
            file.write(doc_.Bytes());
        return path;
    }

private:
    TGovXmlDocument doc_;
};
