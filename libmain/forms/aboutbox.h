#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "О программе ...": the program's title, version, legal notice and
// comments, the computer's memory, the workstation's key in the database
// settings and the support address. A click on the title renames the main
// window.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* LName() const { return lName_; }
    QLabel* LVersion() const { return lVersion_; }
    QLabel* LCopyright() const { return lCopyright_; }
    QLabel* LComments() const { return lComments_; }
    QLabel* LPhysMem() const { return lPhysMem_; }
    QLabel* LUsePerc() const { return lUsePerc_; }
    QLabel* LId() const { return lId_; }
    QLabel* LMail() const { return lMail_; }
    QPushButton* BtnOk() const { return btnOk_; }

    // Fills the window: memory, version texts, title, workstation key.
    void FillInfo();
    virtual void UpdateMemoryInfo();
    // The one-line input "Заголовок главной формы"; OK gives the main window
    // the new caption.
    void RenameMainForm();
    void MailClick();

    // The title cut into lines that fit the width in the font: at the last of
    // " -/.,\:;?!~&*=+)" that fits, else a character earlier; the rest goes
    // on, trimmed on the left.
    static QStringList BreakTitle(const QString& title, const QFontMetrics& metrics, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* lName_;
    QLabel* image_;
    QLabel* lVersion_;
    QLabel* lCopyright_;
    QLabel* lComments_;
    QLabel* lMem_;
    QLabel* lPhysMem_;
    QLabel* lUse_;
    QLabel* lUsePerc_;
    QLabel* lId_;
    QLabel* lMail_;
    QPushButton* btnOk_;
    bool renamable_ = false;
};

// Shows the about box modally over the main window.
void ShowAboutBox(QWidget* mainForm);
