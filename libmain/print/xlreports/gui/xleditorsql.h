#pragma once

#include "libmain/sqlexec/gui/formsqlexec.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCompleter;
class QStandardItemModel;
class TXLObject;

// One entry of the script editor's completion: what kind of name it is
// ("Функция", "Фильтр", "Параметр", "Пар." + the point), the text inserted
// and its description.
struct TXLCompletionEntry {
    QString Kind;
    QString Insert;
    QString Description;
};

// The 27 template and dataset functions the script editor offers, in order.
const QList<TXLCompletionEntry>& XLFixedCompletions();
// The fixed entries, then the report's filter fields, its parameters not
// bound to a filter field and the parameters of every entry point.
QList<TXLCompletionEntry> XLCompletions(const TXLObject& object);

// The editor of one SQL text of a report definition: the SQL console
// without running, whose "Сохранить" gives the text back to the caller's
// lines. "#" or Ctrl+Space offers the completion entries; Enter or a blank
// takes the chosen one. Closing modified text asks whether to save it.
class TFormXLSqlEdit : public TformSqlExec {
    Q_OBJECT
public:
    explicit TFormXLSqlEdit(const TXLObject& object, QWidget* parent = nullptr);

    // The lines edited (owned by the caller).
    void SetScript(QStringList* script) { script_ = script; }
    bool Saved() const { return saved_; }
    const QList<TXLCompletionEntry>& Entries() const { return entries_; }
    QCompleter* cpFunc() const { return completer_; }
    // "Сохранить": the editor's lines into the script (emptied when the
    // text is blank).
    void SaveScript();
    void done(int result) override;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenCompletion();
    void InsertCompletion(const QString& text);
    int CompletionStart() const;

    QStringList* script_ = nullptr;
    bool saved_ = false;
    QList<TXLCompletionEntry> entries_;
    QStandardItemModel* model_;
    QCompleter* completer_;
};

// Opens the script editor on the lines; true when they were saved.
bool EditSqlScript(QStringList& script, const TXLObject& object, QWidget* parent = nullptr);
