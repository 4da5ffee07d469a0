#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// A text (usually SQL kept in the database) with parameters written as
// "<#Name args>"; expanding it replaces every tag, from "<" to ">", by the
// value its owner supplies. The arguments follow the name, separated by
// single blanks (two blanks in a row give an empty argument). There is no
// escape: "<#" always starts a tag, and a tag without ">" runs to the end.
class TCustomTemplateText {
public:
    TCustomTemplateText() = default;
    virtual ~TCustomTemplateText() = default;

    // A file in code page 1251 that holds the template; when set it wins
    // over TextDoc.
    QString TextFile;
    QStringList TextDoc;

    // Expands TextFile, or else the lines of TextDoc; empty when neither
    // holds anything. A file that cannot be read raises an error naming it.
    QString Execute();
    QString ExpandStream(QIODevice& stream);
    QString ExpandText(const QString& text);

protected:
    // The value of a tag: here the tag written back without its arguments.
    virtual QString GetParamTag(const QString& name, const QStringList& params);
};

// The template of a window: OnText supplies the values; without a handler
// every tag expands to nothing.
class TTemplateText : public TCustomTemplateText {
public:
    using TTextEvent =
        std::function<void(TTemplateText& sender, const QString& name, QString& value, const QStringList& params)>;
    TTextEvent OnText;

    // A file name that differs (in any case) clears TextDoc.
    void SetTextFile(const QString& fileName);
    // Copies the lines and clears TextFile.
    void SetTextDoc(const QStringList& lines);

protected:
    QString GetParamTag(const QString& name, const QStringList& params) override;
};
