#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TLwFormIni;

// The base of the small OK/cancel dialogs: the dialog's own controls go into
// Body(), and a bottom panel PanelBtn holds BtnOk ("Сохранить", closes with
// OK) and BtnCancel ("Отказ", closes with Cancel). The dialog's size is kept
// in the per-user settings (TLwFormIni), restored when it is first shown.
class TEditForm : public QDialog {
    Q_OBJECT

public:
    explicit TEditForm(QWidget* parent = nullptr);

    QWidget* Body() const { return body_; }
    QWidget* PanelBtn() const { return panelBtn_; }
    QHBoxLayout* PanelBtnLayout() const { return panelLayout_; }
    QPushButton* BtnOk() const { return btnOk_; }
    QPushButton* BtnCancel() const { return btnCancel_; }
    TLwFormIni* FormIni() const { return formIni_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Every way out (OK, Cancel, Esc, the close box) saves the size.
    void done(int result) override;
    virtual void BtnOkClick();
    virtual void BtnCancelClick();

private:
    QWidget* body_;
    QWidget* panelBtn_;
    QHBoxLayout* panelLayout_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    TLwFormIni* formIni_;
};
