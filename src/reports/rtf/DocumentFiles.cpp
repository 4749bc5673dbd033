/*
 * Loads and saves report documents as RTF, HTML or plain text. Loading takes the format from the
 * options string, checks it against the first bytes unless HTML or text was named, and then either
 * replaces the document or inserts at a cursor. Saving builds all the bytes in memory before the
 * target is opened. RTF is left to its own reader and writer; HTML and text go through
 * QTextDocument and carry the body only, without headers and footers.
 */
#include "DocumentFiles.h"

#include "common/Exception.h"
#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace vmr::reports {

namespace {

QByteArrayView SkipLeadingSpace(QByteArrayView data)
{
    // The byte-order mark has to go first, since it would hide both the white space and the
    // opening characters behind it.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i);
}

QString DecodeText(const QByteArray& data)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    // Text in code page 1252 with accented letters is rarely valid UTF-8: a lone E9 byte before a
    // space fails and is then read as "é". Plain ASCII reads the same either way.
    if (!utf8.hasError())
        return text;
    return DecodeCodePage(1252, data);
}

QString DecodeHtml(const QByteArray& data)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
    // A byte-order mark or the page's own charset decides; the fallback is for a charset Qt has no
    // decoder for.
    if (decoder.isValid())
        return decoder(data);
    return DecodeText(data);
}

} // namespace

TDocumentFormat DetectFormat(QByteArrayView head)
{
    const QByteArrayView data = SkipLeadingSpace(head);
    if (data.startsWith("{\\rtf"))
        return TDocumentFormat::RTF;
    // A leading "<" alone is not enough: one of the marks must follow within 1024 bytes, otherwise
    // the data counts as text. Empty data is text as well.
    if (data.startsWith("<")) {
        const QByteArray lower = data.first(std::min<qsizetype>(1024, data.size())).toByteArray().toLower();
        for (const char* mark :
            {"<html", "<!doctype html", "<body", "<p", "<div", "<table", "<head", "<meta", "<br"})
            if (lower.contains(mark))
                return TDocumentFormat::HTML;
    }
    return TDocumentFormat::Text;
}

TDocumentFormat FormatOfFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return TDocumentFormat::HTML;
    if (suffix == QLatin1String("txt"))
        return TDocumentFormat::Text;
    // Any other suffix, or none, means RTF.
    return TDocumentFormat::RTF;
}

TReadReport LoadDocument(
    QIODevice& device, TReportDocument& document, const QString& options, QTextCursor* insertAt)
{
    // The format name is what precedes the first dash, in any case. An empty or unknown name is
    // treated as RTF.
    const QString name = options.trimmed().section(QLatin1Char('-'), 0, 0).trimmed().toUpper();
    TDocumentFormat format = TDocumentFormat::RTF;
    if (name == QLatin1String("HTML") || name == QLatin1String("HTM"))
        format = TDocumentFormat::HTML;
    else if (name == QLatin1String("TXT") || name == QLatin1String("ANSI") || name == QLatin1String("TEXT"))
        format = TDocumentFormat::Text;
    // peek leaves the bytes in the device, so the reader or readAll below still starts at the
    // beginning.
    const QByteArray head = device.peek(4096);
    TReadReport report;
    if (name == QLatin1String("AUTO") || format == TDocumentFormat::RTF) {
        const TDocumentFormat detected = DetectFormat(head);
        // The report notes a mismatch only when RTF was expected; with AUTO any format is fine,
        // and empty input is no mismatch.
        if (format == TDocumentFormat::RTF && detected != TDocumentFormat::RTF
            && name != QLatin1String("AUTO") && !head.isEmpty())
            report.Note(QStringLiteral("not RTF: read as %1")
                            .arg(detected == TDocumentFormat::HTML ? QStringLiteral("HTML")
                                                                   : QStringLiteral("plain text")));
        format = detected;
    }
    if (format == TDocumentFormat::RTF) {
        TRTFReader reader(TReadOptions::Parse(options));
        if (insertAt)
            return reader.Insert(device, document, *insertAt);
        return reader.Read(device, document);
    }
    const QByteArray data = device.readAll();
    if (insertAt) {
        if (format == TDocumentFormat::HTML)
            insertAt->insertFragment(QTextDocumentFragment::fromHtml(DecodeHtml(data)));
        else
            insertAt->insertText(DecodeText(data));
        // An insertion is an edit, unlike a full load, which ends with the flag cleared.
        document.SetModified(true);
        return report;
    }
    document.Clear();
    if (format == TDocumentFormat::HTML)
        document.Body().setHtml(DecodeHtml(data));
    else
        document.Body().setPlainText(DecodeText(data));
    // QTextDocument has a margin of its own by default, which would shift the text inside the page
    // margins.
    document.Body().setDocumentMargin(0);
    // Comes last, because filling the document and setting its margin can mark it as changed.
    document.SetModified(false);
    return report;
}

TReadReport LoadDocumentFile(
    const QString& path, TReportDocument& document, const QString& options, bool clearFirst)
{
    QFile file(path);
    // Fails before the document is touched, so its old content survives.
    if (!file.open(QIODevice::ReadOnly))
        throw common::Exception(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    if (clearFirst)
        return LoadDocument(file, document, options);
    // Without clearFirst the file is added at the end of the body.
    QTextCursor cursor(&document.Body());
    cursor.movePosition(QTextCursor::End);
    return LoadDocument(file, document, options, &cursor);
}

void SaveDocumentFile(
    const QString& path, const TReportDocument& document, TDocumentFormat format, TWriteObjectMode mode)
{
    QByteArray data;
    switch (format) {
    case TDocumentFormat::RTF:
        // mode has an effect for RTF only.
        data = TRTFWriter(mode).Write(document);
        break;
    case TDocumentFormat::HTML:
        data = document.Body().toHtml().toUtf8();
        break;
    case TDocumentFormat::Text:
        data = VisibleText(document.Body()).toUtf8();
        break;
    }
    QSaveFile file(path);
    // The order matters: commit replaces the old file only after every byte was written, and a
    // QSaveFile that is not committed leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw common::Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QString VisibleText(const QTextDocument& text)
{
    QString out;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.boolProperty(Prop::Hidden) || format.boolProperty(Prop::FieldPlaceholder))
                continue;
            QString part = fragment.text();
            // Pictures and other inline objects stand in the text as this one character, which
            // means nothing in plain text.
            part.remove(QChar::ObjectReplacementCharacter);
            part.replace(QChar::LineSeparator, QLatin1Char('\n'));
            out += part;
        }
        // Every block ends in a line feed, the last one too: paragraphs "a" and "b" give "a\nb\n",
        // and a fully hidden paragraph still leaves an empty line.
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace vmr::reports
