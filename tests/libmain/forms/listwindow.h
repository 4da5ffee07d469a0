/*
 * Supplies a small working list window over table doc, with its card, for tests that need real
 * windows without the framework's own grid. DocList runs its query through the base class,
 * RowsModel shows the resulting dataset in a plain table view, and the tool buttons pass their
 * tags on as operations. An operation that succeeds is followed by reading the list again. The
 * grid's current row and the dataset's are kept equal in both directions, and DocCard edits the
 * record's name through NameEdit.
 */
#pragma once

#include "libmain/comp/fldcontrols.h"
#include "libmain/data/datasource.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "platform/exception.h"
#include "tests/support/typetext.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

// A plain table model over a dataset, enough for the tests to see what a list
// shows (the framework's grid has its own).
class RowsModel : public QAbstractTableModel {
public:
    // The four signals share one handler that resets the whole model. A reset also clears the
    // view's current index, which is why DocList sets it again after an opening.
    explicit RowsModel(TLwDataSource* source, QObject* parent) : QAbstractTableModel(parent), source_(source)
    {
        for (auto signal : {&TLwDataSource::opened, &TLwDataSource::closed, &TLwDataSource::dataChanged,
                            &TLwDataSource::dataSetReplaced})
            connect(source, signal, this, [this] {
                beginResetModel();
                endResetModel();
            });
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A table has no child rows, so a valid parent gives 0, as does a source without a
        // dataset.
        return parent.isValid() || !source_->DataSet() ? 0 : source_->DataSet()->RowCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !source_->DataSet() ? 0 : source_->DataSet()->FieldCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Alignment, font and other roles get an empty value, so the view falls back on its
        // defaults.
        if (role != Qt::DisplayRole || !source_->DataSet())
            return QVariant();
        return source_->DataSet()->RowText(index.row(), index.column());
    }

private:
    // Not owned; it is read on each call, so it has to live as long as the model is in use.
    TLwDataSource* source_;
};

// The name editor of the test card: shows the record's "name" and writes it
// back when the card checks its controls.
class NameEdit : public QLineEdit, public IRecBoundControl {
public:
    explicit NameEdit(QWidget* parent) : QLineEdit(parent) { setObjectName(QStringLiteral("EdName")); }
    // Null unbinds the editor and leaves its text as it was.
    void BindTableRec(TTableRec* rec) override
    {
        rec_ = rec;
        if (rec_)
            setText(rec_->FieldByName(QStringLiteral("name"))->GetAsString());
    }
    // Copies the text into the bound record and accepts it in any case, so this control never
    // holds up a save. Without a record it does nothing.
    bool ValidateField() override
    {
        if (rec_)
            rec_->FieldByName(QStringLiteral("name"))->SetAsString(text());
        return true;
    }

private:
    TTableRec* rec_ = nullptr;
};

// The smallest card that can edit a document: one name editor in the card's body, public so that a
// test can type into it.
class DocCard : public TChildFormAvto {
    Q_OBJECT
public:
    explicit DocCard(QWidget* parent) : TChildFormAvto(parent)
    {
        setObjectName(QStringLiteral("DocCard"));
        setWindowTitle(QStringLiteral("Документ"));
        auto* layout = new QVBoxLayout(Body());
        edit = new NameEdit(Body());
        layout->addWidget(edit);
    }
    NameEdit* edit;
};

// A list of the rows of table doc (id, part, num, name) with a tool bar of
// the standard operations and a grid, cards of class DocCard.
class DocList : public TFormDataSet {
    Q_OBJECT
public:
    // The window list makes windows with their owner alone.
    explicit DocList(QWidget* parent) : DocList(QStringLiteral("A"), parent) {}
    // Also serves as the default constructor. The database name is kept for the records the cards
    // work on as well as for the list's query.
    explicit DocList(const QString& databaseName = QStringLiteral("A"), QWidget* parent = nullptr)
        : TFormDataSet(parent), databaseName_(databaseName)
    {
        setObjectName(QStringLiteral("DocList"));
        setWindowTitle(QStringLiteral("Документы"));
        qSelect()->SetDatabaseName(databaseName);
        auto* layout = new QVBoxLayout(this);
        bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("ButtonBar"));
        layout->addWidget(bar);
        grid = new QTableView(this);
        grid->setObjectName(QStringLiteral("Grid"));
        model = new RowsModel(DataSource(), this);
        grid->setModel(model);
        layout->addWidget(grid);
        // The buttons need the bar made above. The numbers are tags, turned into operation codes
        // by TagOperation() when a button is triggered.
        btnAdd = Tool(QStringLiteral("BtnAdd"), QStringLiteral("Добавить"), 1001);
        btnChange = Tool(QStringLiteral("BtnChange"), QStringLiteral("Изменить"), 2002);
        btnDelete = Tool(QStringLiteral("BtnDelete"), QStringLiteral("Удалить"), 2003);
        btnView = Tool(QStringLiteral("BtnView"), QStringLiteral("Просмотр"), 2004);
        btnCopy = Tool(QStringLiteral("BtnCopy"), QStringLiteral("Копия"), 2008);
        btnRefresh = Tool(QStringLiteral("BtnRefresh"), QStringLiteral("Обновить"), 9013);
        CollectOperations();
        // All rights are granted, so no operation is held back for want of one.
        TActionSet all;
        all.set();
        SetRights(all);
        CardClass = CardClassOf<DocCard>();
        // The grid's current row is the dataset's.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& index) {
                    // The comparison also breaks the circle: the dataset's scrolled signal sets
                    // the grid's row, which comes back here with the row already equal.
                    if (GetDataSet() && index.isValid() && index.row() != GetDataSet()->CurrentRow())
                        GetDataSet()->SetCurrentRow(index.row());
                });
        connect(DataSource(), &TLwDataSource::scrolled, this, [this] { ShowCurrent(); });
        // Queued, so it runs after the model has reset itself on the same signal; a row set before
        // that would be lost.
        connect(
            DataSource(), &TLwDataSource::opened, this, [this] { ShowCurrent(); }, Qt::QueuedConnection);
    }

    // Makes a fresh record on each call, on the list's own database with id as its key.
    std::unique_ptr<TTableRec> CreateDataRecord() override
    {
        return std::make_unique<TTableRec>(databaseName_, QStringLiteral("doc"), QStringLiteral("id"));
    }
    void PrepareQuery() override
    {
        // The text is set before the base class prepares the query. Sorting by id gives the rows a
        // fixed order that tests can count on.
        qSelect()->SetSqlText(QStringLiteral("SELECT id, part, num, name FROM doc ORDER BY id"));
        TFormDataSet::PrepareQuery();
    }
    void ShowSetup() override { Reopen(); }

    // What a grid window does with an action: run it, then read the list again.
    bool DoAction(int code)
    {
        // A refresh changes no data, so it bypasses Operation(). The key is taken first, while the
        // old current row can still be read.
        if (code == kOpRefresh) {
            SyncKeyFromDataSet();
            Reopen();
            return true;
        }
        try {
            // An operation that was not carried out leaves the list unread and the cursor where it
            // was.
            if (!Operation(code))
                return false;
        } catch (const EAbort&) {
            return false; // the user declined; nothing more is said
        }
        Reopen();
        return true;
    }

    // Answers 0 for an empty list.
    int CurrentId() const { return HasRows() ? GetDataSet()->FieldValue(QStringLiteral("id")).toInt() : 0; }

    // The window is the Qt parent of these objects, so they are deleted with it.
    QToolBar* bar;
    QTableView* grid;
    RowsModel* model;
    QAction* btnAdd;
    QAction* btnChange;
    QAction* btnDelete;
    QAction* btnView;
    QAction* btnCopy;
    QAction* btnRefresh;

private:
    QAction* Tool(const QString& name, const QString& text, int tag)
    {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        SetActionTag(action, tag);
        addAction(action);
        bar->addAction(action);
        // The tag is captured by value, so each button keeps its own number after this call has
        // returned.
        connect(action, &QAction::triggered, this, [this, tag] { DoAction(TagOperation(tag)); });
        return action;
    }
    void ShowCurrent()
    {
        // Without a dataset the row is -1 and nothing happens. The upper bound covers a model that
        // has fewer rows than the dataset's position needs.
        const int row = GetDataSet() ? GetDataSet()->CurrentRow() : -1;
        if (row >= 0 && row < model->rowCount())
            grid->setCurrentIndex(model->index(row, 0));
    }

    QString databaseName_;
};
