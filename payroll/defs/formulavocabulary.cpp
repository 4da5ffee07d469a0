/*
 * Gathers the names a formula may use from the built-in functions and the dictionaries, and
 * answers questions about the text around the caret. BuildFormulaVocabulary goes through the
 * sources once and fills two things: the vocabulary it returns and, through AddHint, the shared
 * hint catalogue. The catalogue takes items only between BeginRebuild and FinishRebuild, and only
 * when the database marker has moved, so the build must stand between those two calls. The
 * functions at the end work on plain text; FindArgumentHint also needs the argument lists
 * collected in the vocabulary.
 */
#include "payroll/defs/formulavocabulary.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/calc/zpsysparsedata.h"
#include "payroll/calc/zpvariables.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpdeffunctions.h"
#include "payroll/defs/formulatokens.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// Hands out the pointer itself by reference, so that FreeHintData can reset it and the next
// GetHintData can fill it again.
std::unique_ptr<TZpHintData>& HintDataInstance()
{
    static std::unique_ptr<TZpHintData> data;
    return data;
}

// The hint-relevant definitions: characteristics, summation lists, grade
// tables, task-parameter names and global variables.
const QString kTrackedTables = QStringLiteral("('ZpDefPrz','ZpSLst','ZpHTab','NuParams','GlbVars')");

QString ArgumentsOf(const QString& hint)
{
    // A hint "(Дата, Сумма)" becomes "Дата,Сумма", the form FindArgumentHint splits at the commas.
    QString args = hint;
    args.remove(u'(').remove(u')').remove(u' ');
    return args;
}

} // namespace

TZpHintData& GetHintData()
{
    auto& data = HintDataInstance();
    // After FreeHintData a new catalogue starts with ChangeMark -1 and no items, so it is not
    // Ready until a rebuild. References taken before the release are no longer valid.
    if (!data)
        data = std::make_unique<TZpHintData>();
    return *data;
}

void FreeHintData()
{
    HintDataInstance().reset();
}

// On a failed query the old marker, the items and Accepting stay as they were. A marker equal to
// the stored one leaves Accepting false, and AddHint then drops whatever it is given.
bool TZpHintData::BeginRebuild()
{
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT zpSetsMarker") + kTrackedTables});
    if (!TryRunQuery(&query, true))
        return false;
    const qint64 mark = query.ValueAt(0).toLongLong();
    Accepting = mark != ChangeMark;
    if (Accepting)
        items_.clear();
    // The marker is stored before the items arrive; Ready still says false, because Accepting
    // holds until FinishRebuild.
    ChangeMark = mark;
    return true;
}

void TZpHintData::AddHint(int kind, const QString& name, const QString& text, const QString& longName)
{
    // The braces follow the field order of THintItem, where LongName stands before Text; the
    // parameters come the other way round.
    if (Accepting)
        items_.append({kind, name, longName, text});
}

bool TZpHintData::FinishRebuild()
{
    // With nothing accepted the texts are complete already; running the loop again would put a
    // second prefix before the text of a global variable.
    if (!Accepting)
        return Ready();
    // The names of the dictionaries' entries, by kind and shifr.
    QHash<QString, QString> comments;
    TLwQuery query(GetCurDatabaseName());
    // The third column is the HintKind of each table's entries: 4 Characteristic, 5 SumList, 7
    // GradeTable. A change in the order of that enum must be followed here and in the comment()
    // calls below.
    query.SetSql({QStringLiteral("SELECT Shifr, Name, 4 FROM ZpDefPrz"), QStringLiteral("UNION ALL"),
                  QStringLiteral("SELECT Shifr, Name, 5 FROM ZpSLst"), QStringLiteral("UNION ALL"),
                  QStringLiteral("SELECT Shifr, Name, 7 FROM ZpHTab"), QStringLiteral("ORDER BY 1, 3")});
    // When the query fails the hints are still completed, with the category alone and no name
    // after it.
    if (TryRunQuery(&query, true)) {
        for (; !query.Eof(); query.Next()) {
            const QString key = query.ValueAt(2).toString() + u':' + query.ValueAt(0).toString().trimmed().toUpper();
            // A Shifr may come in several rows; the first one read gives the name.
            if (!comments.contains(key))
                comments.insert(key, query.ValueAt(1).toString());
        }
    }
    const auto comment = [&](int kind, const QString& name) {
        // Characteristic "ab" is looked up as "4:AB"; a missing key gives an empty string.
        return comments.value(QString::number(kind) + u':' + name.toUpper());
    };
    TNuParamList& params = NuParamList();
    for (THintItem& item : items_) {
        switch (item.Kind) {
        case HintKind::SystemVariable:
            item.Text = QStringLiteral("Системная переменная");
            break;
        case HintKind::TaskParameter: {
            QString description;
            // The system names come first. The parameter list is searched only while the
            // description is empty, up to the first match with a non-empty Comm.
            for (const TNuSystemName& s : NuSystemNames())
                if (item.Name.compare(QString::fromUtf16(s.Name), Qt::CaseInsensitive) == 0)
                    description = QString::fromUtf16(s.Description);
            for (int i = 0; description.isEmpty() && i < params.Count(); ++i)
                if (params.Items(i).NameInFrml.compare(item.Name, Qt::CaseInsensitive) == 0)
                    description = params.Items(i).Comm;
            item.Text = QStringLiteral("Параметр задания  ") + description;
            break;
        }
        case HintKind::Characteristic:
            item.Text = QStringLiteral("Дополнительный признак   ") + comment(4, item.Name);
            break;
        case HintKind::SumList:
            item.Text = QStringLiteral("Список суммирования   ") + comment(5, item.Name);
            break;
        case HintKind::GradeTable:
            item.Text = QStringLiteral("Разрядная таблица   ") + comment(7, item.Name);
            break;
        case HintKind::GlobalVariable:
            // Text already holds the description given by BuildFormulaVocabulary, so the category
            // is put in front of it rather than replacing it.
            item.Text = QStringLiteral("Глобальная переменная   ") + item.Text;
            break;
        default:
            break;
        }
    }
    // Ends the intake; from here Ready depends on the marker alone.
    Accepting = false;
    return Ready();
}

QString TZpHintData::FindHint(const QString& word) const
{
    for (const THintItem& item : items_) {
        // An empty word would match the first item without a long name, so the caller has to rule
        // it out, as ShowWordHint does.
        const bool byName = item.Name.compare(word, Qt::CaseInsensitive) == 0;
        if (!byName && item.LongName.compare(word, Qt::CaseInsensitive) != 0)
            continue;
        if (item.Kind != HintKind::Procedure)
            return item.Text;
        // The long name is added in brackets only when the word matched the short one.
        return QStringLiteral("Процедура ")
               + (byName && !item.LongName.isEmpty() ? QStringLiteral(" (") + item.LongName + u')' : QString())
               + QStringLiteral("  ") + item.Text;
    }
    return QString();
}

TFormulaVocabulary BuildFormulaVocabulary(TZpSysParseData& data, TZpHintData& hints)
{
    TFormulaVocabulary v;
    // This procedure is entered by hand, without an argument list.
    v.ProcWords << QStringLiteral("Печать");
    v.Items.append({QStringLiteral("Процедура"), QStringLiteral("Печать"), QStringLiteral("Печать результата"),
                    QStringLiteral("Печать")});
    hints.AddHint(HintKind::Procedure, QStringLiteral("Печать"), QStringLiteral(" Печать результата"));
    const TZpDefFunctions& functions = DefFunctions();
    for (int i = 0; i < functions.Count(); ++i) {
        const TZpDefFunction& f = functions.Items(i);
        // Each name gets its own word, completion line and argument list, while the hint below is
        // one item carrying both names. The inserted text is the name with its arguments: with the
        // Hint "(Дата,Сумма)" a function F is inserted as "F(Дата,Сумма)".
        for (const QString& name : {f.ShortName, f.LongName}) {
            if (name.isEmpty())
                continue;
            v.ProcWords << name;
            v.Items.append({QStringLiteral("Процедура"), name, f.Hint, name + f.Hint});
            v.Arguments.append({name.toUpper(), ArgumentsOf(f.Hint)});
        }
        hints.AddHint(HintKind::Procedure, f.ShortName, f.Description, f.LongName);
    }

    TGlbVarList globals;
    globals.Load(data.GlobalVariableSource());
    for (int i = 0; i < globals.Count(); ++i) {
        const TGlbVariable& g = globals.Items(i);
        v.VarWords << g.Name;
        const QString description = (g.IsSystem ? QStringLiteral("(системная) ") : QString()) + g.Description;
        hints.AddHint(HintKind::GlobalVariable, g.Name, description);
        v.Items.append({QStringLiteral("Глобальная переменная"), g.Name, description, g.Name});
    }
    v.VarWords << QString::fromUtf16(kResultName);
    // The text is left empty here and set by FinishRebuild, as for the parameters,
    // characteristics, lists and tables below.
    hints.AddHint(HintKind::SystemVariable, QString::fromUtf16(kResultName), QString());
    v.Items.append({QStringLiteral("Системная переменная"), QString::fromUtf16(kResultName),
                    QStringLiteral("Результат расчета формулы"), QString::fromUtf16(kResultName)});
    QStringList names;
    std::vector<int> nameValues;
    NuParamList().GetNames(names, nameValues);
    for (const QString& name : names) {
        v.VarWords << name;
        hints.AddHint(HintKind::TaskParameter, name, QString());
        v.Items.append({QStringLiteral("Параметр задания"), name, QString(), name});
    }

    TZpSysData& sys = data.SysData();
    for (int i = 0; i < sys.Characteristics().Count(); ++i) {
        const TZpPrzItem* p = sys.Characteristics().Items(i);
        v.ExtWords << p->Shifr;
        hints.AddHint(HintKind::Characteristic, p->Shifr, QString());
        v.Items.append({QStringLiteral("Дополнительный признак"), p->Shifr, p->Name, p->Shifr});
    }
    // Lists and tables come in every version; each name once.
    QSet<QString> seen;
    const auto firstTime = [&seen](int kind, const QString& name) {
        // The kind is part of the key, so a list and a table of the same name both get in; letter
        // case makes no difference.
        const QString key = QString::number(kind) + u':' + name.toUpper();
        if (name.isEmpty() || seen.contains(key))
            return false;
        seen.insert(key);
        return true;
    };
    for (int i = 0; i < sys.SumLists().Count(); ++i) {
        const TZpSumList* list = sys.SumLists().Items(i);
        if (!firstTime(HintKind::SumList, list->Shifr))
            continue;
        v.ExtWords << list->Shifr;
        hints.AddHint(HintKind::SumList, list->Shifr, QString());
        v.Items.append({QStringLiteral("Список суммирования"), list->Shifr, list->Name, list->Shifr});
    }
    for (int i = 0; i < sys.GradeTables().Count(); ++i) {
        const QString shifr = sys.GradeTables().Items(i)->Shifr;
        if (!firstTime(HintKind::GradeTable, shifr))
            continue;
        v.ExtWords << shifr;
        hints.AddHint(HintKind::GradeTable, shifr, QString());
        v.Items.append({QStringLiteral("Разрядная таблица"), shifr, QString(), shifr});
    }
    return v;
}

QStringList FormulaLocalVariables(const QString& text)
{
    QStringList words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        // The skip stops at the line break, which the next turn steps over. A single "/" falls to
        // the last branch.
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'{') {
            break;
        } else if (IsFormulaIdentChar(c)) {
            const int start = i;
            while (i < n && IsFormulaIdentChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            if (word.toUpper() == u"НАЧАЛО")
                break;
            // Only words that start with a letter or "_" are taken; a number such as 25 is read
            // whole and dropped. Repeated words are kept.
            if (IsFormulaLetter(word[0]) || word[0] == u'_')
                words << word;
        } else {
            ++i;
        }
    }
    return words;
}

QString FormulaWordAt(const QString& text, int offset)
{
    // The offset is a caret position between characters, so a word touching it on either side is
    // found: in "а+бв" offset 1 gives "а" and offset 2 gives "бв".
    int start = std::clamp(offset, 0, int(text.size()));
    int end = start;
    while (start > 0 && IsFormulaIdentChar(text[start - 1]))
        --start;
    while (end < text.size() && IsFormulaIdentChar(text[end]))
        ++end;
    return text.mid(start, end - start);
}

TArgumentHint FindArgumentHint(const QString& text, int caret, const TFormulaVocabulary& vocabulary,
                               const std::function<bool(const QString&)>& isCharacteristic)
{
    TArgumentHint hint;
    int commas = 0;
    int depth = 0;
    // Reads back from the character before the caret. In "F(а, G(б), " the brackets of G are
    // skipped by depth, two commas are counted at depth 0, and the result is F with Current 2.
    for (int i = std::min(caret, int(text.size())) - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == u')') {
            ++depth;
        } else if (c == u'(' && depth > 0) {
            --depth;
        } else if (c == u',' && depth == 0) {
            ++commas;
        } else if (c == u'(') {
            // The name before the bracket; an unknown one is passed by and
            // the search goes on further back.
            int end = i;
            while (end > 0 && text[end - 1].isSpace())
                --end;
            int start = end;
            while (start > 0 && IsFormulaIdentChar(text[start - 1]))
                --start;
            const QString name = text.mid(start, end - start).toUpper();
            for (const auto& [function, args] : vocabulary.Arguments) {
                if (function == name) {
                    hint.Found = true;
                    hint.Function = text.mid(start, end - start);
                    // An empty argument list gives no parts, rather than one empty part.
                    hint.Args = args.split(u',', Qt::SkipEmptyParts);
                    hint.Current = commas;
                    return hint;
                }
            }
            // The callback may be left unset; the name reaches it in upper case.
            if (!name.isEmpty() && isCharacteristic && isCharacteristic(name)) {
                hint.Found = true;
                hint.Function = text.mid(start, end - start);
                hint.Args = {QStringLiteral("Дата")};
                hint.Current = commas;
                return hint;
            }
            // The commas so far belonged to the bracket just passed. In "F(а, (б, " the comma
            // after "б" is forgotten and the one after "а" gives Current 1.
            commas = 0;
        }
    }
    return hint;
}
