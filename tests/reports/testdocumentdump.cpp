#include "reports/model/DocumentDump.h"
#include "reports/rtf/DocumentFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vmr::reports;

namespace {

const QString gFolder = QStringLiteral(VELMORA_TEST_DATA "/reports/dump/");

} // namespace

// Each report of tests/data/reports/dump reads into the model its .dump file shows, as
// `velmora info --dump` prints it, so that a change of the reader shows as a diff there.
// VELMORA_UPDATE_DUMPS=1 writes the files anew.
class TestDocumentDump : public QObject {
    Q_OBJECT

private slots:
    void readsAsDumped_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList reports
            = QDir(gFolder).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
        QVERIFY(reports.size() >= 5);
        for (const QString& report : reports)
            QTest::newRow(qPrintable(report)) << report;
    }

    void readsAsDumped()
    {
        QFETCH(QString, name);
        TReportDocument document;
        LoadDocumentFile(gFolder + name, document, QStringLiteral("AUTO"));
        const QByteArray dump = DumpDocument(document).toUtf8();
        QFile golden(gFolder + QFileInfo(name).completeBaseName() + QStringLiteral(".dump"));
        if (qEnvironmentVariableIntValue("VELMORA_UPDATE_DUMPS") == 1) {
            QVERIFY(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            golden.write(dump);
            return;
        }
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        const QList<QByteArray> expected = golden.readAll().split('\n');
        const QList<QByteArray> actual = dump.split('\n');
        for (qsizetype line = 0; line < std::max(expected.size(), actual.size()); ++line) {
            const QByteArray want = expected.value(line, "<end>");
            const QByteArray got = actual.value(line, "<end>");
            QVERIFY2(want == got,
                qPrintable(QStringLiteral("line %1: expected \"%2\", read \"%3\"")
                               .arg(line + 1)
                               .arg(QString::fromUtf8(want), QString::fromUtf8(got))));
        }
    }
};

QTEST_MAIN(TestDocumentDump)
#include "testdocumentdump.moc"
