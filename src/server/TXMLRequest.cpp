/*
 * Writes the request document and maps element names to members. One table pairs each name with a
 * pointer to a text, integer or Boolean member; GetRequestXML, SetField and FieldNames all walk
 * it, so an added row reaches all three, and the row order is the order of the document. The kind
 * of pointer a row holds decides how its value is written or read.
 */
#include "server/TXMLRequest.h"

#include "common/TextUtils.h"
#include "server/XMLText.h"

#include <variant>
#include <vector>

namespace vmr::server {

namespace {

using TMember = std::variant<QString TXMLRequest::*, int TXMLRequest::*, bool TXMLRequest::*>;

// Holds member pointers, not addresses, so the same rows serve every TXMLRequest object.
struct TElementRow {
    const char* Name;
    TMember Member;
    // Texts written only when not blank; integers and Booleans always.
    bool Always = false;
};

// The member's name is also the element's name, so renaming a member changes the document the
// server receives.
#define VMR_TEXT(name)                                                                                       \
    {                                                                                                        \
#name, &TXMLRequest::name, false                                                                     \
    }
#define VMR_VALUE(name)                                                                                      \
    {                                                                                                        \
#name, &TXMLRequest::name, true                                                                      \
    }

// The elements in the order of the document.
const std::vector<TElementRow>& Elements()
{
    // Built once at the first call and then shared by reference.
    static const std::vector<TElementRow> rows = {
        {"request", &TXMLRequest::request, true},
        {"errstr", &TXMLRequest::errstr, true},
        VMR_TEXT(version),
        VMR_TEXT(build),
        VMR_TEXT(serialno),
        VMR_TEXT(domain),
        VMR_TEXT(loginid),
        VMR_TEXT(scribe),
        VMR_TEXT(password),
        VMR_TEXT(vmrjob),
        VMR_TEXT(workpool),
        VMR_TEXT(compdate),
        VMR_TEXT(comptime),
        VMR_TEXT(site),
        VMR_TEXT(searchstr),
        VMR_TEXT(startkey),
        VMR_TEXT(direction),
        VMR_TEXT(tablename),
        VMR_TEXT(tablefilter),
        VMR_TEXT(expression),
        VMR_TEXT(key),
        VMR_TEXT(filename),
        VMR_TEXT(filemask),
        VMR_TEXT(filepath),
        VMR_VALUE(filesize),
        VMR_VALUE(filecrc),
        VMR_TEXT(hosturl),
        VMR_VALUE(numreports),
        VMR_TEXT(indexname),
        VMR_VALUE(maxrecords),
        VMR_VALUE(nocheckout),
        VMR_TEXT(sitecodeforusers),
        VMR_TEXT(trans_date),
        VMR_TEXT(trans_time),
        VMR_TEXT(addendum),
        VMR_VALUE(tallorahost),
        VMR_TEXT(facility),
        VMR_TEXT(String1),
        VMR_TEXT(String2),
        VMR_TEXT(String3),
        VMR_TEXT(String4),
        VMR_TEXT(String5),
        VMR_TEXT(String6),
        VMR_TEXT(String7),
        VMR_TEXT(String8),
        VMR_TEXT(report_id),
        VMR_VALUE(encrypted),
        VMR_TEXT(beginrange),
        VMR_TEXT(endrange),
        VMR_TEXT(sql),
        VMR_TEXT(sqlconnectionpath),
        VMR_VALUE(ReportVersion),
        VMR_VALUE(boolean1),
        VMR_VALUE(boolean2),
        VMR_VALUE(boolean3),
        VMR_VALUE(boolean4),
        VMR_VALUE(boolean5),
    };
    return rows;
}

#undef VMR_TEXT
#undef VMR_VALUE

const QString LineEnd = QStringLiteral("\r\n");

// Puts value in as it is, so texts must be escaped before; numbers and TRUE or FALSE need no
// escaping.
QString Element(const QString& name, const QString& value)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name
        + QLatin1Char('>');
}

} // namespace

// A fresh object brings back the defaults, and these are not all empty: direction is F, numreports
// and maxrecords are 20.
void TXMLRequest::ClearRequest()
{
    *this = TXMLRequest();
}

// A cleared request still gives request and errstr as empty elements, direction with F, numreports
// with 20 and the Booleans as FALSE, while blank texts such as site are left out.
QString TXMLRequest::GetRequestXML() const
{
    QString xml = QStringLiteral("<velmora_request>") + LineEnd + QStringLiteral("<header>") + LineEnd;
    for (const TElementRow& row : Elements()) {
        const QString name = QLatin1String(row.Name);
        if (const auto* text = std::get_if<QString TXMLRequest::*>(&row.Member)) {
            // text points to the row's member pointer: one star reads that pointer, and ->*
            // applies it to this object.
            const QString& value = this->**text;
            if (row.Always || !common::IsBlank(value))
                xml += Element(name, XMLEscape(value)) + LineEnd;
        } else if (const auto* number = std::get_if<int TXMLRequest::*>(&row.Member)) {
            xml += Element(name, QString::number(this->**number)) + LineEnd;
        } else {
            // A true Boolean is followed by a blank before the line end.
            const bool value = this->*std::get<bool TXMLRequest::*>(row.Member);
            xml += value ? Element(name, QStringLiteral("TRUE")) + QLatin1Char(' ') + LineEnd
                         : Element(name, QStringLiteral("FALSE")) + LineEnd;
        }
    }
    xml += QStringLiteral("</header>") + LineEnd + QStringLiteral("</velmora_request>") + LineEnd;
    return xml;
}

// Changes the matching member alone, and leaves it as it was when an integer cannot be read.
bool TXMLRequest::SetField(const QString& name, const QString& value)
{
    for (const TElementRow& row : Elements()) {
        if (name != QLatin1String(row.Name))
            continue;
        if (const auto* text = std::get_if<QString TXMLRequest::*>(&row.Member)) {
            this->** text = value;
        } else if (const auto* number = std::get_if<int TXMLRequest::*>(&row.Member)) {
            bool ok = false;
            // " 12 " gives 12, while "0x10", "1.5" and "2147483648", one above the int range, are
            // refused.
            const int parsed = value.trimmed().toInt(&ok, 10);
            if (!ok)
                return false;
            this->** number = parsed;
        } else {
            // Unknown text is no failure here: it sets the Boolean to false and SetField still
            // returns true.
            this->*std::get<bool TXMLRequest::*>(row.Member) = IsTrueText(value);
        }
        return true;
    }
    return false;
}

// The names come in document order, spelled as SetField expects them.
QStringList TXMLRequest::FieldNames()
{
    QStringList names;
    for (const TElementRow& row : Elements())
        names.append(QLatin1String(row.Name));
    return names;
}

} // namespace vmr::server
