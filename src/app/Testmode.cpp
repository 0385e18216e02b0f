#include "app/Testmode.h"

#include "platform/Stringgrid.h"
#include "platform/Textfile.h"
#include "platform/ui/Dialogs.h"

TTestModeGroup TestModeGroupOf(int typeCode) { return ModelCatalogue::Entry(typeCode).TestMode.Group; }

bool TestModeWriteFlag(int typeCode) { return ModelCatalogue::Entry(typeCode).IsNewerMBus(); }

bool IsEibTestBenchType(int typeCode) { return ModelCatalogue::Entry(typeCode).IsEib(); }

bool PollsTestBenchFrame(int typeCode)
{
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(typeCode);
    return model.IsMBus() || model.IsEib();
}

QList<TRefreshRoutine> RefreshRoutinesFor(int typeCode)
{
    const TTestModePoll& poll = ModelCatalogue::Entry(typeCode).TestMode;
    QList<TRefreshRoutine> routines;
    for (TRefreshRoutine routine : {poll.Refresh, poll.ThenRefresh})
        if (routine != TRefreshRoutine::None)
            routines.append(routine);
    return routines;
}

bool RefreshRoutineHonoursUserAction(TRefreshRoutine routine)
{
    return routine != TRefreshRoutine::RefreshKNXMBMASTERValues;
}

QChar CsvSeparatorFor(int typeCode) { return ModelCatalogue::Entry(typeCode).IsNewerMBus() ? QChar(';') : QChar(','); }

QString CsvField(const QString& text)
{
    // A quote inside a field is doubled, so that a caption such as 12" pipe stays one field.
    QString field = text;
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QStringList ValueGridCsvLines(const TStringGrid& grid, QChar separator)
{
    QStringList lines;
    for (int row = 0; row < grid.RowCount(); ++row) {
        QStringList fields;
        for (int col = 0; col < grid.ColCount(); ++col)
            fields.append(CsvField(grid.Cell(col, row)));
        lines.append(fields.join(separator));
    }
    return lines;
}

bool SaveValueGridCsv(const TStringGrid& grid, const QString& fileName, QChar separator, QString* error)
{
    return WriteTextLines(fileName, ValueGridCsvLines(grid, separator), EncodingWindows1252, error);
}

QString AskCsvFileName(QWidget* parent)
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QLatin1String(CsvSaveDialogTitle);
    request.Filter = QStringLiteral("CSV file|*.csv");
    request.DefaultExt = QStringLiteral("csv");
    request.OverwritePrompt = true;
    return ShowFileDialog(parent, request);
}

void ShowCsvSaveErrorBox(QWidget* parent, const QString& fileName)
{
    ShowErrorBox(parent, QLatin1String(CsvSaveErrorText) + fileName, QLatin1String(CsvSaveErrorCaption));
}
