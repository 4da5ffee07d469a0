#pragma once

#include "libmain/print/xlreports/gui/xleditorbase.h"

class TXLObject;
class TXLParamItem;

// The page "Параметры": the values a report asks before it runs, their
// types, defaults, whether they are required, and the filter field a
// parameter takes its value from. A bound parameter only keeps its name and
// binding.
class TFormXLParam : public TCustomXLLstForm {
    Q_OBJECT
public:
    explicit TFormXLParam(TXLObject& object, QWidget* parent = nullptr);

    TXLParamItem* Current() const { return current_; }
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
    bool GetEditCanModify(int row) const override;
    void EditChange(int row, const QString& text) override;
    bool EditSelectNext(int row) override;
    QString GetEditMask(int row) const override;
    void NodeChanged(TXLTreeNode* node) override;
    void DropNode(TXLTreeNode* source, TXLTreeNode* target, bool ctrl) override;

protected:
    void BuildTree() override;

private:
    // A binding to a filter field that is gone is dropped.
    void CheckBinding() const;
    void SetType(int type);

    TXLObject& object_;
    TXLParamItem* current_ = nullptr;
    QAction* btnNew_;
    QAction* btnDel_;
};
