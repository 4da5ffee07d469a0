#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QMenu;
class QAction;
class EQueryException;
class TLwVirtualDatabase;
class TSqlHighlighter;
class TBracketMatcher;

// The SQL error window: the message of a database error, the statement, and a
// report (system information, message, statement, the focused controls) that
// the user saves as text or hands over as a mail.
class TFormSQLcall : public QDialog {
    Q_OBJECT
public:
    explicit TFormSQLcall(QWidget* parent = nullptr);

    // Fills the window from the error; the database is found by the error's
    // database name (the current one for an empty name) and may be absent.
    void Fill(const EQueryException& e, QWidget* focused = nullptr);

    // The report text, line by line as saved and mailed.
    QString BuildReport() const;
    // The program's caption for the report and the mail subject.
    static QString GetProgramCaption();

    void BtnSaveClick();
    void BtnMailClick();
    void nFindClick();
    void nFindAgainClick();
    // Shows the caret's place: "Строка 2, столбец 5".
    void UpdateCoor();
    // Reads the editor's highlighting (section "SQLHLSets") and font (section
    // "SQLEdit", prefix "Font") from the user's settings; the first showing
    // does it. Nothing changes while the user settings are not installed.
    void LoadEditorSettings();

    TSqlHighlighter* Highlighter() const { return highlighter_; }
    TBracketMatcher* BracketMatcher() const { return brackets_; }

    // Opens a mailto: link (QDesktopServices by default); tests replace it.
    static std::function<bool(const QUrl&)>& MailOpener();
    // The address error reports go to.
    static QString SupportAddress();
    // The file name last chosen in the save dialog, proposed again.
    static QString& LastReportFileName();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddControlStack(QStringList& lines) const;

    QLabel* lCaption_;
    QPlainTextEdit* mError_;
    QPlainTextEdit* eSql_;
    QLabel* lCoor_;
    QPushButton* btnSave_;
    QPushButton* btnMail_;
    QPushButton* btnCancel_;
    QMenu* menu_;
    TSqlHighlighter* highlighter_;
    TBracketMatcher* brackets_;
    bool shown_ = false;
    TLwVirtualDatabase* database_ = nullptr;
    QPointer<QWidget> focused_;
    QString searchText_;
};

// Makes ShowQueryError show database errors in this window (modal).
void InstallSqlErrorWindow();
