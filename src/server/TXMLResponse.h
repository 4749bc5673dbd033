#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <array>

namespace vmr::server {

// One entry of an answer's files list; texts are cut to MaxFileText characters.
struct TFileEntry {
    QString filename;
    QString path;
    qint32 size = 0;
    QString url;
    bool encrypted = false;
    bool zipped = false;
    bool valid = false; // filled from the answer
    QString site;
    QString reportkey;
    QString trans_date;
};

// The answer of the product's web server, read back from its document.
class TXMLResponse {
public:
    static constexpr int MaxFiles = 500;
    static constexpr int MaxFileText = 255;

    void ClearResponse();
    // Reads the answer; false with message set when its header is missing or the files
    // list holds something other than FILE elements. Never raises.
    bool ParseResponse(const QString& text);

    // Entry i of the files list, numbered from 1 to MaxFiles.
    const TFileEntry& File(int i) const { return files.at(std::size_t(i - 1)); }

    // Every field that is an element of the answer, as name and text, in the answer's order.
    QList<QPair<QString, QString>> Fields() const;

    QString message; // what the parse found, not an element
    QString request = QStringLiteral("request");
    QString status = QStringLiteral("OK");
    bool error = false;
    QString errormsg, key, date, site, vmrjob;
    QString string1, string2, string3, string4, String5, String6, String7, String8;
    int integer1 = 0;
    int integer2 = 0;
    QString serialno, remversion, rembuild, remfolder, installurl;
    int filecount = 0;
    int numfiles = 0;
    std::array<TFileEntry, MaxFiles> files;
};

} // namespace vmr::server
