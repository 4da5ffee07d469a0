/*
 * Lets the user tick the catalogue rows that belong to a configuration group. SetGroup runs one
 * statement twice, first to fill a table from key to Shifr and then for the list itself, because
 * FormatItem needs that table for the captions. SetupGroupForm turns the ticks back into a sorted
 * list of keys.
 */
#include "davoruz/core/gui/recconfigform.h"

#include "davoruz/core/inccatalogue.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

#include <QBoxLayout>
#include <QLabel>

TRecCfgForm::TRecCfgForm(QWidget* parent) : TSelLstForm(parent), groupName_(new QLabel(this))
{
    setObjectName(QStringLiteral("RecCfgForm"));
    setWindowTitle(QStringLiteral("Настройка"));
    KeyFieldName = QStringLiteral("IncKey");
    NameFieldName = QStringLiteral("Name");
    auto* title = new QLabel(QStringLiteral("ОТМЕТЬТЕ КОДЫ ДЛЯ СУММИРОВАНИЯ"), this);
    title->setObjectName(QStringLiteral("LTitle"));
    groupName_->setObjectName(QStringLiteral("LName"));
    groupName_->setWordWrap(true);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        box->insertWidget(0, title);
        box->insertWidget(1, groupName_);
    }
}

void TRecCfgForm::FormatItem(int code, const QString& name, QString& caption)
{
    // "123" is padded to seven places and a blank follows, so names start in the ninth; a longer
    // code is not cut. A key missing from the table gives blanks.
    caption = shifrs_.value(code).leftJustified(7) + u' ' + name;
}

void TRecCfgForm::SetGroup(const TIncCfgRec& group)
{
    groupName_->setText(QStringLiteral("Название: ") + TIncConfig::GroupCaption(group.Shifr));
    // Rows without a Kind count as kind 0.
    const QStringList sql{QStringLiteral("SELECT IncKey,Shifr,Name"), QStringLiteral("FROM IncTypes"),
                          QStringLiteral("WHERE COALESCE(Kind,0)=") + SqlInt(TIncConfig::MemberKind(group.Shifr)),
                          QStringLiteral("ORDER BY Shifr")};
    TLwQuery codes;
    codes.SetSql(sql);
    if (TryRunQuery(&codes, true)) {
        for (codes.First(); !codes.Eof(); codes.Next())
            shifrs_.insert(codes.Field(0).AsInteger(), codes.Field(1).AsString().trimmed());
        codes.Close();
    }
    QStringList ticked;
    for (int code : group.Codes)
        ticked.append(QString::number(code));
    Query().ClearSql();
    Query().SetSql(sql);
    SetSubType(QStringLiteral("IncCfg"));
    // Ticks travel as keys joined by commas, such as "3,17,20", the form SetupGroupForm splits
    // again.
    SetSelectedText(ticked.join(u','));
}

bool SetupGroupForm(TIncCfgRec& group, QWidget* parent)
{
    TRecCfgForm form(parent);
    form.SetGroup(group);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    QList<int> codes;
    // Empty parts are skipped, so no ticks give an empty list and not a single 0.
    for (const QString& code : form.SelectedText().split(u',', Qt::SkipEmptyParts))
        codes.append(code.trimmed().toInt());
    std::sort(codes.begin(), codes.end());
    group.Codes = codes;
    return true;
}
