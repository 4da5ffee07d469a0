#pragma once

#include "libmain/print/xlreportpoints.h"
#include "libmain/print/xlreports/gui/xleditorbase.h"
#include "libmain/print/xlreports/xledit.h"

#include <QList>

class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TXLObject;

// An entry point of the workstation as the points page edits it: the
// reports bound at it and, for the edited report, its settings there.
struct TEditPoint {
    QString PointID;
    QString Caption;
    QString Comment;
    bool UseForm = false;
    QList<TXLPointParam> Params;
    QList<TXLPointReport> Reports;
    int Copies = 1;
    bool Separated = false;
    bool Linked = false;

    TXLPointReport* Attachment(int reportID);
};

// The page "Точки вызова" ("Точки входа"): the entry points of this
// workstation the edited report is bound to ("Точки привязки") and those it
// is not ("Доступные точки"), or every point with its reports as a tree;
// binding, unbinding and the copies and own spreadsheet program per binding.
// Changes stay in the page's own copy until the card saves (SavePoints).
class TFormXLPoint : public TCustomXLLstForm {
    Q_OBJECT
public:
    TFormXLPoint(TXLObject& object, int reportID, const QString& reportName, QWidget* parent = nullptr);
    ~TFormXLPoint() override;

    QTabWidget* Pages() const { return pages_; }
    QTreeWidget* GridSel() const { return gridSel_; }
    QTreeWidget* GridList() const { return gridList_; }
    QToolButton* BtnSel() const { return btnSel_; }
    QToolButton* BtnList() const { return btnList_; }
    QAction* BtnLink() const { return btnLink_; }
    QAction* BtnUnLink() const { return btnUnLink_; }
    const QList<TEditPoint>& Points() const { return points_; }
    TEditPoint* CurrentPoint() const { return current_; }
    bool Modified() const { return modified_; }

    // The point of that ID becomes current (its item selected in its list).
    void SelectPoint(const QString& pointID);
    void BtnLinkClick();
    // ask: the tool bar's question before unbinding.
    void BtnUnLinkClick(bool ask = true);
    void BtnSelClick();
    void BtnListClick();
    // Replaces the report's bindings at this workstation (inside the card's
    // transaction).
    void SavePoints(const QString& databaseName);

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
    void NodeChanged(TXLTreeNode* node) override;
    void SelectCurrentNode() override;

protected:
    void BuildTree() override;
    void TreeKey(int key) override;

private:
    TEditPoint* FindPoint(const QString& pointID);
    void ShowPoint(TEditPoint* point);
    // The row of the value, by whether the point is bound.
    int RowKind(int row) const;
    void SetSeparated(bool on);
    void PageChange(int index);
    void ListClicked(QTreeWidget* list);
    void SelectInList(QTreeWidget* list, const QString& pointID);

    TXLObject& object_;
    int reportID_;
    QString reportName_;
    QList<TEditPoint> points_;
    TEditPoint* current_ = nullptr;
    QString selectName_;
    bool modified_ = false;
    bool listing_ = false;
    QTabWidget* pages_;
    QTreeWidget* gridSel_;
    QTreeWidget* gridList_;
    QToolButton* btnSel_;
    QToolButton* btnList_;
    QAction* btnLink_;
    QAction* btnUnLink_;
};
