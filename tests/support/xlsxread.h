#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// A workbook as an independent reader (openpyxl) sees its first sheet:
// "cells" by coordinate ("A1") with "v" the value, "t" the reader's type
// ("n" number, "s" text, "d" date), "f" the number format, "b" the sides
// with a line ("LTRB" order), "h" the horizontal alignment, "wrap", "size"
// the font size; "merged" the merged ranges; "heights" of rows set by
// number; "landscape"; "margins" in inches (left, right, top, bottom);
// "titles" the print-title rows; "sheets" the names of all sheets; "widths" of columns set, by
// letter. "error" holds the reader's complaint when it could not read the file.
inline QJsonObject ReadXlsx(const QString& path)
{
    static const QString script = QStringLiteral(
        "import json, sys, datetime, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb.worksheets[0]\n"
        "cells = {}\n"
        "for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "        if not hasattr(c, 'column_letter'):\n"
        "            continue\n"
        "        b = c.border\n"
        "        sides = ''.join(n for n, s in (('L', b.left), ('T', b.top), ('R', b.right), ('B', b.bottom))\n"
        "                        if s is not None and s.style)\n"
        "        v = c.value\n"
        "        if isinstance(v, (datetime.date, datetime.datetime)):\n"
        "            v = v.isoformat()\n"
        "        if v is None and not sides and c.number_format == 'General':\n"
        "            continue\n"
        "        cells[c.coordinate] = {'v': v, 't': c.data_type, 'f': c.number_format, 'b': sides,\n"
        "                               'h': c.alignment.horizontal or '', 'wrap': bool(c.alignment.wrap_text),\n"
        "                               'size': c.font.sz}\n"
        "heights = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height}\n"
        "widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}\n"
        "m = ws.page_margins\n"
        "print(json.dumps({'cells': cells, 'merged': sorted(str(r) for r in ws.merged_cells.ranges),\n"
        "                  'heights': heights, 'landscape': ws.page_setup.orientation == 'landscape',\n"
        "                  'margins': [m.left, m.right, m.top, m.bottom], 'titles': ws.print_title_rows or '',\n"
        "                  'sheets': wb.sheetnames, 'widths': widths},\n"
        "                 ensure_ascii=False))\n");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!process.waitForFinished(60000))
        return QJsonObject{{QStringLiteral("error"), QStringLiteral("the reader did not finish")}};
    const QByteArray out = process.readAllStandardOutput();
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    if (process.exitCode() != 0 || !doc.isObject())
        return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(process.readAllStandardError() + out)}};
    return doc.object();
}

// One cell of ReadXlsx's answer.
inline QJsonObject XlsxCell(const QJsonObject& book, const QString& coordinate)
{
    return book.value(QStringLiteral("cells")).toObject().value(coordinate).toObject();
}
