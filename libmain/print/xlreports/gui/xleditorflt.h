#pragma once

#include "libmain/print/xlreports/gui/xleditorbase.h"

#include <functional>
#include <vector>

class QMenu;
class TDBFlt;
class TFltField;
class TXLFltItem;
class TXLObject;

// The page "Фильтр": the report's filter fields, of the 18 standard kinds
// (or registered in the workstation), nested in groups, with the rows of
// their kind; the root holds the extra condition of the whole filter.
// "Показать фильтр" shows the filter as the report's user will see it and
// changes nothing of it.
class TFormXLFlt : public TCustomXLLstForm {
    Q_OBJECT
public:
    explicit TFormXLFlt(TXLObject& object, QWidget* parent = nullptr);
    ~TFormXLFlt() override;

    // The card's extra condition (the header's FixFltWhere).
    QString* FixFltWhere = nullptr;

    TXLFltItem* Current() const { return current_; }
    QMenu* StdMenu() const { return stdMenu_; }
    QMenu* RegMenu() const { return regMenu_; }
    QAction* BtnDel() const { return btnDel_; }
    QAction* BtnFilter() const { return btnFilter_; }
    // A field of the kind after the selected node, as its menu item does.
    void AddStdField(int kind);
    void AddRegField(const QString& section, const QString& name);
    void BtnDelClick() override;
    void BtnFilterClick();
    // Shows the filter window on the filter; its state is put back after.
    virtual void ShowFilterPreview(TDBFlt& filter);
    // The list of a string or list field from its item's list query.
    void FillListFromQuery(TFltField* field);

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
    void TreeKey(int key) override;

private:
    // One property row of the selected item.
    struct TRow {
        QString Caption;
        // 'R' read-only, 'T' typed, 'D' digits, 'W' a name, 'L' Нет/Да,
        // 'B' a button, 'S' the list field's type.
        char Kind = 'R';
        std::function<QString()> Get{};
        std::function<void(const QString&)> Set{};
        std::function<bool()> Flag{};
        std::function<void(bool)> SetFlag{};
        std::function<void()> Press{};
    };
    void BuildRows();
    void AddField(TXLFltItem* item, const std::function<TFltField*(TFltField* group, int position)>& make);
    const TRow* Row(int row) const;
    void SaveValueLists();
    void RestoreValueLists();

    TXLObject& object_;
    TXLFltItem* current_ = nullptr;
    bool root_ = false;
    std::vector<TRow> rows_;
    QMenu* stdMenu_;
    QMenu* regMenu_;
    QAction* btnDel_;
    QAction* btnFilter_;
    struct TSavedList {
        TXLFltItem* Item;
        QStringList Lines;
    };
    std::vector<TSavedList> saved_;
};
