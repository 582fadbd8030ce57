// The record of the drive's values from the chart's menu: every value the window decodes
// (the telemetry frames, the frequency, speed and current read-outs) into a CSV file with
// its time, until it is stopped, the port closes or the window ends.

#include "app/dialogs.h"
#include "app/error_display.h"
#include "app/layout_controls.h"
#include "app/saved_file.h"
#include "app/tform1.h"

#include <QAction>
#include <QChartView>

void TForm1::setupValueRecording() {
    m_recordStart = addMenuEntry(Chart1, tr("Записывать в файл…"));
    m_recordStop = addMenuEntry(Chart1, tr("Остановить запись"));
    m_recordStop->setEnabled(false);
    connect(m_recordStart, &QAction::triggered, this,
            [this] { runHandler([this] { startRecording(); }); });
    connect(m_recordStop, &QAction::triggered, this,
            [this] { runHandler([this] { stopRecording(); }); });
}

void TForm1::startRecording() {
    const auto target = Dialogs::current().chooseSaveFile(
        tr("Записывать в файл"),
        recordFileName(QStringLiteral("vantrel-values-"), QStringLiteral(".csv")),
        {tr("Данные CSV (*.csv)")});
    if (!target)
        return;
    if (const std::optional<QString> failure = m_valueRecord.start(target->path)) {
        showErrorDisplay(tr("Не удалось записать %1: %2").arg(target->path, *failure));
        return;
    }
    m_recordStart->setEnabled(false);
    m_recordStop->setEnabled(true);
}

void TForm1::stopRecording() {
    m_valueRecord.stop();
    m_recordStart->setEnabled(true);
    m_recordStop->setEnabled(false);
}

void TForm1::recordValues(const QString& source, const ValueRecord::Values& values) {
    if (!m_valueRecord.recording())
        return;
    m_valueRecord.add(QDateTime::currentDateTime(), source, values);
    if (const std::optional<QString> failure = m_valueRecord.takeFailure()) {
        stopRecording();
        // Told once the running handler is over, so that nothing of it changes.
        const QString message = tr("Запись остановлена: не удалось записать %1: %2")
                                    .arg(m_valueRecord.path(), *failure);
        QMetaObject::invokeMethod(
            this, [message] { showErrorDisplay(message); }, Qt::QueuedConnection);
    }
}
