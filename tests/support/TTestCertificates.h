#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vmr::testing {

// A certificate authority and server certificates made with openssl at run time in a
// temporary folder: each Pem has its key beside it (name.pem, name.key).
class TTestCertificates {
public:
    TTestCertificates();

    bool IsValid() const { return FValid; }
    const QString& Error() const { return FError; }

    // The authority that signed Signed, Expired and WrongName.
    QString CAFile() const { return Path(QStringLiteral("ca.pem")); }
    // For 127.0.0.1 and localhost.
    static constexpr const char* Signed = "srv";
    // Self-signed for 127.0.0.1: unknown to every authority.
    static constexpr const char* Unknown = "bad";
    // For 127.0.0.1, valid for no time at all.
    static constexpr const char* Expired = "expired";
    // Signed by the authority, for another host name only.
    static constexpr const char* WrongName = "wrongname";

    QString Pem(const char* name) const { return Path(QLatin1String(name) + QStringLiteral(".pem")); }
    QString Key(const char* name) const { return Path(QLatin1String(name) + QStringLiteral(".key")); }
    QString Path(const QString& file) const { return FFolder.filePath(file); }

private:
    bool Run(const QStringList& arguments);

    QTemporaryDir FFolder;
    bool FValid = false;
    QString FError;
};

} // namespace vmr::testing
