#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
struct TMessageItem;

// A system message in a window of its own ("Сообщение"): the sender's
// workstation, the sender, the date and time, the subject and the text. In
// compose mode the same window is the editor of a message to send: the
// subject with its history and the text with the user's saved texts.
class TFormPopupMessage : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxText = 2000;
    static constexpr int kMaxSubjects = 32;

    explicit TFormPopupMessage(QWidget* parent = nullptr);

    // View mode: fills the lines with the item and marks it shown; nullptr
    // clears them.
    void ShowMessageItem(TMessageItem* item);
    // Compose mode: the information lines as given, the subject editable with
    // its history, the saved texts offered; "Послать" checks the message.
    void SetComposeMode(const QString& arm, const QString& sender, const QString& time);
    // Without border and buttons, to sit in the message monitor's pane.
    void SetEmbedded();

    QString Subject() const;
    QString Text() const;
    void SetSubject(const QString& subject);
    void SetText(const QString& text);

    // The subject history: Text first (an equal entry, case ignored, taken
    // out before), at most kMaxSubjects entries.
    static QStringList AddToHistory(QStringList history, const QString& text);
    // Saves the text (its line breaks as blanks) as the newest saved text,
    // an equal one (case ignored) taken out before.
    static void RememberText(const QString& text);
    static QStringList SavedTexts();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SendClick();
    void LoadClick();

    bool compose_ = false;
    QLabel* lArm_;
    QLabel* lSender_;
    QLabel* lTime_;
    QLabel* lSubj_;
    QComboBox* eSubj_;
    QPlainTextEdit* eMess_;
    QLabel* lShowType_;
    QComboBox* eShowType_;
    QToolButton* btnSave_;
    QToolButton* btnLoad_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QWidget* buttons_;
};

// Shows the item in a popup window of its own (kept on top with display
// kind 1); the window frees itself when closed.
TFormPopupMessage* ShowPopupMessage(TMessageItem* item);
