#include "TWPTextWriter.h"

#include "common/Exception.h"

#include <QSaveFile>

namespace vmr::reports {

QByteArray TWPTextWriter::Write(const TReportDocument& document)
{
    return WriteBody(document);
}

void TWPTextWriter::WriteFile(const TReportDocument& document, const QString& fileName)
{
    const QByteArray bytes = Write(document);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw common::Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

} // namespace vmr::reports
