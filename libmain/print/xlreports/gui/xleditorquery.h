#pragma once

#include "libmain/print/xlreports/gui/xleditorbase.h"

class TXLObject;
class TXLQueryItem;

// The page "Запросы": the report's data sources as a tree of masters and
// details, and the properties of the selected one. Works on the object's
// collection in place; the card writes it.
class TFormXLQuery : public TCustomXLLstForm {
    Q_OBJECT
public:
    explicit TFormXLQuery(TXLObject& object, QWidget* parent = nullptr);

    TXLQueryItem* Current() const { return current_; }
    QAction* BtnNew() const { return btnNew_; }
    QAction* BtnDel() const { return btnDel_; }
    void BtnNewClick() override;
    void BtnDelClick() override;

    QString GetCellText(int column, int row) const override;
    TXLEditStyle GetEditStyle(int row) const override;
    void SetEditText(int row, const QString& text) override;
    QStringList GetEditList(int row) const override;
    bool GetCellReadOnly(int row) const override;
    bool EditAcceptKey(int row, QChar key) const override;
    void EditButtonPress(int row) override;
    void EditChange(int row, const QString& text) override;
    bool EditSelectNext(int row) override;
    void NodeChanged(TXLTreeNode* node) override;
    bool CanDrop(TXLTreeNode* source, TXLTreeNode* target) const override;
    void DropNode(TXLTreeNode* source, TXLTreeNode* target, bool ctrl) override;

protected:
    void BuildTree() override;

private:
    void EditSql();

    TXLObject& object_;
    TXLQueryItem* current_ = nullptr;
    QAction* btnNew_;
    QAction* btnDel_;
};
