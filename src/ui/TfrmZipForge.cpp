#include "ui/TfrmZipForge.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

namespace vmr::ui {

namespace {

QProgressBar* NewGauge(QWidget* parent)
{
    auto* gauge = new QProgressBar(parent);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    return gauge;
}

int Rounded(double percent)
{
    return int(std::lround(qBound(0.0, percent, 100.0)));
}

} // namespace

TfrmZipForge::TfrmZipForge(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZipForge"));
    setWindowTitle(QStringLiteral("Archive Progress"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File"), this));
    txtFileName = new QLabel(QStringLiteral("[ ]"), this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->setStyleSheet(QStringLiteral("color: navy"));
    fileRow->addWidget(txtFileName, 1);

    GaugeFile = NewGauge(this);
    GaugeFile->setObjectName(QStringLiteral("GaugeFile"));
    GaugeOverall = NewGauge(this);
    GaugeOverall->setObjectName(QStringLiteral("GaugeOverall"));
    btnCancel = new QPushButton(QStringLiteral("Cancel Request"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmZipForge::btnCancelClick);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(GaugeFile);
    layout->addWidget(new QLabel(QStringLiteral("Overall Progress"), this));
    layout->addWidget(GaugeOverall);
    layout->addStretch(1);
    layout->addLayout(buttonRow);
    resize(392, 171);

    FFileGauge = GaugeFile;
    FOverallGauge = GaugeOverall;
}

void TfrmZipForge::OpenZip(const QString& archivePath, const QString& targetFolder, bool showProgress,
    QProgressBar* fileGauge, QProgressBar* overallGauge)
{
    FFileGauge = fileGauge ? fileGauge : GaugeFile;
    FOverallGauge = overallGauge ? overallGauge : GaugeOverall;
    TArchiveExtractor::OpenZip(archivePath, targetFolder, showProgress);
}

bool TfrmZipForge::ArchiverFileProgress(const QString& entryName, double percent)
{
    if (!TArchiveExtractor::ArchiverFileProgress(entryName, percent))
        return false;
    if (FShowProgress) {
        static const QRegularExpression lastSeparator(QStringLiteral("^.*[/\\\\:]"));
        FFileGauge->setValue(Rounded(percent));
        txtFileName->setText(QString(entryName).remove(lastSeparator));
        QCoreApplication::processEvents();
    }
    return true;
}

void TfrmZipForge::ArchiverOverallProgress(double percent)
{
    if (FShowProgress) {
        FOverallGauge->setValue(Rounded(percent));
        QCoreApplication::processEvents();
    }
}

void TfrmZipForge::btnCancelClick()
{
    RequestCancel();
}

void TfrmZipForge::ExtractionStarted()
{
    if (FShowProgress)
        show();
}

void TfrmZipForge::ExtractionFinished()
{
    hide();
}

} // namespace vmr::ui
