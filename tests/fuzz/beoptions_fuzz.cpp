/*
 * Mutates the text of stored bank-file options, applies each mutated version to a fresh TBEOptions
 * and builds a text registry from three fixed employee lines. Options with a separator longer than
 * one character are turned away before anything is built. For the rest, line lengths are bounded
 * and the sum is checked on lines that have been encoded and decoded again.
 */
#include "payroll/sheets/registryfiles/beoptions.h"
#include "payroll/sheets/registryfiles/textregistry.h"
#include "tests/fuzz/mutator.h"

namespace {

// The stored bank-file options as the settings table gives them back, one
// entry a line: "Name=visible;width;start;order" for the columns, then the
// two separators and the total text.
QByteArray StoredOptions()
{
    return "RecNo=true;6;1;0\nTabNum=false;10;7;1\nFIO=true;33;17;2\nAccount=true;16;50;3\nBankSum=true;14;66;4\n"
           "DecimalSeparator=,\nThousandSeparator= \nTotalStr=ИТОГО\n";
}

TEST(FuzzShort, stored_bank_file_options_are_refused_or_write_a_file_whose_sum_reads_back)
{
    QList<TRegistryLine> lines;
    for (int i = 0; i < 3; ++i) {
        TRegistryLine line;
        line.TabNum = QString::number(100 + i);
        line.FIO = QStringLiteral("Иванов Иван Иванович");
        // The middle line has no account, so an empty column value is built too; the others get 20
        // digits, e.g. 40817810000000000002 for i = 2.
        line.Account = i == 1 ? QString() : QStringLiteral("40817810%1").arg(i, 12, 10, QLatin1Char('0'));
        // The sums differ by one rouble a line: 1234567.89, 1234568.89 and 1234569.89, together
        // 3703706.67.
        line.BankSum = Currency::Parse(QStringLiteral("1234567.89")) + Currency::FromInt(i);
        lines << line;
    }
    TFuzzRun run({StoredOptions()}, {"true", "false", "TRUE", ";", "\n", "=", "999", "1000", "9999", "10000"});
    run.Run(TFuzzRun::Runs(5000), [&](const QByteArray& input) {
        TBEOptions options;
        for (const QString& entry : QString::fromUtf8(input).split(u'\n')) {
            // Only the first "=" splits an entry, so a value may itself contain "="; without one,
            // eq is -1 and the entry is skipped below.
            const qsizetype eq = entry.indexOf(u'=');
            const QString name = entry.left(eq);
            const QString value = entry.mid(eq + 1);
            if (eq < 0)
                continue;
            if (name == QLatin1String("DecimalSeparator"))
                options.DecimalSeparator = value;
            else if (name == QLatin1String("ThousandSeparator"))
                options.ThousandSeparator = value;
            else if (name == QLatin1String("TotalStr"))
                options.TotalStr = value;
            else if (options.IndexOf(name) >= 0)
                TBEOptions::ApplyStoredColumn(options.Column(name), value);
        }
        // What Load refuses besides the columns.
        if (options.DecimalSeparator.size() > 1 || options.ThousandSeparator.size() > 1)
            return false;
        const TBuiltRegistry built = BuildTextLines(options, lines);
        // The limit includes the total text's own size because a mutation can lengthen that text.
        for (const QString& line : built.Lines)
            EXPECT_LE(line.size(), 5 * (kBEMaxStart + kBEMaxWidth + 2) + options.TotalStr.size() + 64);
        CheckTextFileSum(options, DecodeLines(EncodeLines(built.Lines, true), true), built.Total);
        return true;
    });
}

} // namespace
