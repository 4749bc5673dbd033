/*
 * Reads the server's answer into fields. ParseResponse looks up the header values by name,
 * whatever their order, then walks the files list element by element, because its entries repeat
 * the same names. message tells how the parse went, while errormsg is the server's own text. The
 * kTexts table drives both ParseResponse and Fields, so a header text added there is read and
 * listed alike.
 */
#include "server/TXMLResponse.h"

#include "server/XMLText.h"

#include <algorithm>

namespace vmr::server {

namespace {

struct TTextRow {
    const char* Name;
    QString TXMLResponse::*Member;
};

// The text elements of the header, in the answer's order.
constexpr std::array<TTextRow, 18> kTexts = {{
    {"errormsg", &TXMLResponse::errormsg},
    {"key", &TXMLResponse::key},
    {"date", &TXMLResponse::date},
    {"site", &TXMLResponse::site},
    {"vmrjob", &TXMLResponse::vmrjob},
    {"string1", &TXMLResponse::string1},
    {"string2", &TXMLResponse::string2},
    {"string3", &TXMLResponse::string3},
    {"string4", &TXMLResponse::string4},
    {"String5", &TXMLResponse::String5},
    {"String6", &TXMLResponse::String6},
    {"String7", &TXMLResponse::String7},
    {"String8", &TXMLResponse::String8},
    {"serialno", &TXMLResponse::serialno},
    {"remversion", &TXMLResponse::remversion},
    {"rembuild", &TXMLResponse::rembuild},
    {"remfolder", &TXMLResponse::remfolder},
    {"installurl", &TXMLResponse::installurl},
}};

// The cut follows the unescaping, so an escaped character counts as one of the 255.
QString FileText(const QString& name, const QString& content)
{
    return XMLGetText(name, content, QString()).left(TXMLResponse::MaxFileText);
}

} // namespace

// This also empties message and the file entries, and puts status back to OK.
void TXMLResponse::ClearResponse()
{
    *this = TXMLResponse();
}

bool TXMLResponse::ParseResponse(const QString& text)
{
    const QString header = XMLElementText(QStringLiteral("header"), text);
    // An empty header counts as a missing one. Apart from message the fields keep their values
    // here, since clearing comes after this test.
    if (header.isEmpty()) {
        message = QStringLiteral("Response HEADER tag not found");
        return false;
    }
    ClearResponse();
    request = XMLGetText(QStringLiteral("request"), header, QStringLiteral("request"));
    // Upper case lets any spelling of "error" match the test below; an absent element leaves
    // status empty, not OK.
    status = XMLGetText(QStringLiteral("status"), header, QString()).toUpper();
    error = XMLGetBool(QStringLiteral("error"), header, false);
    for (const TTextRow& row : kTexts)
        this->*row.Member = XMLGetText(QLatin1String(row.Name), header, QString());
    integer1 = XMLGetInt(QStringLiteral("integer1"), header, 0);
    integer2 = XMLGetInt(QStringLiteral("integer2"), header, 0);
    filecount = XMLGetInt(QStringLiteral("filecount"), header, 0);
    if (status == QLatin1String("ERROR"))
        error = true;

    const QString filesText = XMLElementText(QStringLiteral("files"), text);
    if (filesText.isEmpty())
        return true;
    // The list can never hold more entries than it has room for.
    numfiles = std::clamp(XMLGetInt(QStringLiteral("numfiles"), filesText, 0), 0, MaxFiles);
    if (numfiles == 0)
        return true;
    // The first element of the list is read only to get past it, as the entries start in its Rest;
    // its name is not checked.
    TElement element = XMLParseElement(filesText);
    message = element.Status;
    QString rest = element.Rest;
    for (int i = 1; i <= numfiles; ++i) {
        element = XMLParseElement(rest);
        message = element.Status;
        // The slot keeps valid false. rest does not move, so later rounds meet the same text, and
        // the result is still true with the reason in message.
        if (element.Status != QLatin1String("OK"))
            continue;
        // The parser gives names in upper case, so a tag in small letters passes too; the lookups
        // below need the exact case.
        if (element.TagName != QLatin1String("FILE")) {
            message = QStringLiteral("Invalid tag found: ") + element.TagName;
            return false;
        }
        rest = element.Rest;
        TFileEntry& entry = files.at(std::size_t(i - 1));
        // Searching only this entry's content keeps a name it lacks from being found in the next
        // entry.
        const QString& content = element.Content;
        entry.valid = true;
        entry.filename = FileText(QStringLiteral("filename"), content);
        entry.path = FileText(QStringLiteral("path"), content);
        entry.size = XMLGetInt(QStringLiteral("size"), content, 0);
        entry.url = FileText(QStringLiteral("url"), content);
        entry.encrypted = XMLGetBool(QStringLiteral("encrypted"), content, false);
        entry.zipped = XMLGetBool(QStringLiteral("zipped"), content, false);
        entry.site = FileText(QStringLiteral("site"), content);
        entry.reportkey = FileText(QStringLiteral("reportkey"), content);
        entry.trans_date = FileText(QStringLiteral("trans_date"), content);
    }
    return true;
}

// Leaves out message and the file entries; numfiles is the count after clamping.
QList<QPair<QString, QString>> TXMLResponse::Fields() const
{
    QList<QPair<QString, QString>> fields = {
        {QStringLiteral("request"), request},
        {QStringLiteral("status"), status},
        {QStringLiteral("error"), error ? QStringLiteral("TRUE") : QStringLiteral("FALSE")},
    };
    for (const TTextRow& row : kTexts)
        fields.append({QLatin1String(row.Name), this->*row.Member});
    fields.append({QStringLiteral("integer1"), QString::number(integer1)});
    fields.append({QStringLiteral("integer2"), QString::number(integer2)});
    fields.append({QStringLiteral("filecount"), QString::number(filecount)});
    fields.append({QStringLiteral("numfiles"), QString::number(numfiles)});
    return fields;
}

} // namespace vmr::server
