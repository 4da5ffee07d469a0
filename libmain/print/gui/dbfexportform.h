#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Экспорт в DBF": asks the name of a DBF file to write (save mode, the
// start) or to read (load mode), and a "Windows формат" switch the caller
// interprets. The dialog neither reads nor writes the file. OK in load mode
// refuses a missing file; in save mode it asks before an existing file is
// overwritten.
// Component names: EFileName, BtnBrowse, CbWinFormat, BtnOk, BtnCancel.
class TFormDbfExport : public QDialog {
    Q_OBJECT

public:
    explicit TFormDbfExport(QWidget* parent = nullptr);

    // The OK button says "Загрузить" in load mode, "Сохранить" in save mode.
    void SetLoadMode(bool load);
    bool LoadMode() const { return loadMode_; }
    QString FileName() const;
    void SetFileName(const QString& name);
    bool WinFormat() const;
    void SetWinFormat(bool on);

    void accept() override;

private:
    void Browse();

    QLineEdit* eFileName_;
    QCheckBox* cbWinFormat_;
    QPushButton* btnOk_;
    bool loadMode_ = false;
};
