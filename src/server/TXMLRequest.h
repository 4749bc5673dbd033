#pragma once

#include <QString>
#include <QStringList>

namespace vmr::server {

// The request document posted to the product's web server. Each field is one element of
// the document and carries the element's name.
class TXMLRequest {
public:
    void ClearRequest();
    // The document: one element or tag a line, each line ended by CR LF.
    QString GetRequestXML() const;

    // Sets the element of that name (exact letter case) from text: integers in decimal,
    // Booleans as IsTrueText reads them. False when no element has that name or an
    // integer is not a number.
    bool SetField(const QString& name, const QString& value);
    static QStringList FieldNames();

    QString request, errstr, version, build, serialno, domain, loginid, scribe, password;
    QString vmrjob, workpool, compdate, comptime, site, searchstr, startkey;
    QString direction = QStringLiteral("F");
    QString tablename, tablefilter, expression, key, filename, filemask, filepath;
    int filesize = 0;
    int filecrc = 0;
    QString hosturl;
    int numreports = 20;
    QString indexname;
    int maxrecords = 20;
    bool nocheckout = false;
    QString sitecodeforusers, trans_date, trans_time, addendum;
    bool tallorahost = false;
    QString facility;
    QString String1, String2, String3, String4, String5, String6, String7, String8;
    QString report_id;
    bool encrypted = false;
    QString beginrange, endrange, sql, sqlconnectionpath;
    int ReportVersion = 0;
    bool boolean1 = false;
    bool boolean2 = false;
    bool boolean3 = false;
    bool boolean4 = false;
    bool boolean5 = false;
};

} // namespace vmr::server
