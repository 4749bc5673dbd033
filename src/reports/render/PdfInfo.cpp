/*
 * Builds the bytes that give a finished PDF a new information dictionary when appended to it. The
 * last trailer supplies the object count, the catalogue reference and the offset of the old
 * cross-reference table; the update then holds one object, a one-entry table and a trailer leading
 * back to the old table. Its offsets count from the start of pdf, so it fits only directly behind
 * exactly those bytes.
 */
#include "PdfInfo.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vmr::reports {

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, written as hexadecimal.
QByteArray PdfText(const QString& text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        // High byte first, one UTF-16 unit at a time, so a surrogate pair keeps its order. "A"
        // comes out as <feff0041>.
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex() + '>';
}

} // namespace

QByteArray PdfInfoUpdate(
    const QByteArray& pdf, const QString& producer, const QString& author, const QString& title)
{
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (startXref < 0 || trailer < 0 || trailer > startXref)
        return QByteArray();
    const QString tail = QString::fromLatin1(pdf.mid(trailer, startXref - trailer));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(tail);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(tail);
    const auto previous = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)"))
                              .match(QString::fromLatin1(pdf.mid(startXref, 64)));
    if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch())
        return QByteArray();

    // /Size is one above the highest object number, so it is itself the next free one: with /Size
    // 42 the new object is 42 and the new /Size 43.
    const QByteArray number = size.captured(1).toLatin1();
    QByteArray update = "\n";
    const qsizetype objectAt = pdf.size() + update.size();
    update += number + " 0 obj\n<<\n/Producer " + PdfText(producer) + "\n/Author " + PdfText(author)
        + "\n/Creator " + PdfText(author) + "\n/Title " + PdfText(title) + "\n/CreationDate (D:"
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1()
        + "Z)\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size() + update.size();
    // A table entry must be exactly 20 bytes, hence the ten padded digits and the space before the
    // line end.
    update
        += "xref\n" + number + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(number.toLongLong() + 1) + "\n/Root "
        + root.captured(1).toLatin1() + "\n/Info " + number + " 0 R\n/Prev " + previous.captured(1).toLatin1()
        + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return update;
}

} // namespace vmr::reports
