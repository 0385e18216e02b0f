/*
 * Lays out a report's register table: a bold heading row with a line below, then one band per
 * register, with columns starting at 16, 88 and 288 in both.
 */
#include "comm/Reportwriter.h"

#include <QChar>

void TReportWriter::AddRegisterHeads()
{
    AddText(16, 56, QStringLiteral("Modbus register"), TStyle::Bold, 57);
    AddText(88, 72, QStringLiteral("Datatype"), TStyle::Bold);
    AddText(288, 72, QStringLiteral("Content"), TStyle::Bold);
    AddLine(16, 88, 705);
}

void TReportWriter::AddRegisterRows(const QStringList& references, const QStringList& types, const QStringList& texts)
{
    // The references decide the number of rows; value(i) yields an empty text where types or texts
    // are shorter.
    for (int i = 0; i < references.size(); ++i) {
        NewBand(20);
        AddText(16, 0, references[i], TStyle::Normal, 57);
        AddText(88, 0, types.value(i), TStyle::Normal, 193);
        AddText(288, 0, texts.value(i), TStyle::Normal, 433);
    }
}

QString TReportWriter::GroupMark(bool member)
{
    return member ? QString(QChar(0x2612)) : QString(QChar(0x2610));   // crossed box, empty box
}
